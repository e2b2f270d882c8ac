// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <SupportDefs.h>

// Makes the directory and any missing parents, each with the given mode;
// B_OK when it exists afterwards.
status_t create_directory(const char* path, mode_t mode);

#endif
