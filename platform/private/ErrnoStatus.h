// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _ERRNO_STATUS_H
#define _ERRNO_STATUS_H

// Inside the stand-in kits only: the status code for a C library errno.

#include <SupportDefs.h>

status_t status_from_errno(int error);

#endif
