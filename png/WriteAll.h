// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WRITE_ALL_H
#define WRITE_ALL_H

// Writing to the kits' streams the way the host needs: all of it, or the
// reason why not.

#include <DataIO.h>

// Writes all size bytes to destination, writing the rest again after a
// short write: a short write hides its reason, the next one gives it (a
// full disk, a file too large). B_OK, or the destination's status code;
// written, when given, counts the bytes taken either way.
status_t WriteAll(BDataIO* destination, const void* buffer, size_t size,
	size_t* written = NULL);

#endif
