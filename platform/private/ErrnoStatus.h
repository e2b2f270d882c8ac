// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _ERRNO_STATUS_H
#define _ERRNO_STATUS_H

// The status code for a C library errno, as the kits' own sources name it.

#include <SupportDefs.h>

#endif
