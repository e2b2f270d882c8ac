// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#include <fcntl.h>
#include <limits.h>

#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH PATH_MAX

// Open modes of BFile: one access mode, or-ed with any of the flags. They
// are the system's open flags, so O_NONBLOCK may be or-ed in as well: the
// open then waits for nobody (a pipe's writer, a device).
enum {
	B_READ_ONLY = O_RDONLY,
	B_WRITE_ONLY = O_WRONLY,
	B_READ_WRITE = O_RDWR,

	B_FAIL_IF_EXISTS = O_EXCL,
	B_CREATE_FILE = O_CREAT,
	B_ERASE_FILE = O_TRUNC,
	B_OPEN_AT_END = O_APPEND
};

#endif
