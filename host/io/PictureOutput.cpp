// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PictureOutput.h"

#include <errno.h>
#include <unistd.h>

// Repeats write until the buffer is out, since a pipe may take only part at once.
ssize_t WriteToDescriptor(int descriptor, const void* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t put = write(descriptor,
			static_cast<const char*>(buffer) + done, size - done);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0) {
			if (done > 0)
				return done;
			// A return of 0 sets no errno, hence the fixed status.
			return put < 0 ? (ssize_t)B_FROM_POSIX_ERROR(errno)
				: (ssize_t)B_IO_ERROR;
		}
		done += put;
	}
	return done;
}
