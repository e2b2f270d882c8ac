// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#include <limits.h>

#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH PATH_MAX

// Open modes of BFile: one access mode, or-ed with any of the flags.
enum {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,

	B_FAIL_IF_EXISTS = 0x0100,
	B_CREATE_FILE = 0x0200,
	B_ERASE_FILE = 0x0400,
	B_OPEN_AT_END = 0x0800
};

#endif
