// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <SupportDefs.h>

#include <errno.h>

// Turns a POSIX errno value into the status code the platform layer returns. The mapping loses
// detail, since several errno values share one code: EACCES and EPERM both become
// B_PERMISSION_DENIED. A value without a case of its own becomes B_ERROR.
status_t status_from_errno(int error)
{
	switch (error) {
		case 0: return B_OK;
		case ENOMEM: return B_NO_MEMORY;
		case EIO: return B_IO_ERROR;
		case EACCES:
		case EPERM: return B_PERMISSION_DENIED;
		case EINVAL: return B_BAD_VALUE;
		case EINTR: return B_INTERRUPTED;
		// On Linux EWOULDBLOCK has the same value as EAGAIN, so a second case for it would not
		// compile.
		case EAGAIN: return B_WOULD_BLOCK;
		case EBUSY: return B_BUSY;
		case EEXIST: return B_FILE_EXISTS;
		case ENOENT: return B_ENTRY_NOT_FOUND;
		case ENAMETOOLONG: return B_NAME_TOO_LONG;
		case ENOTDIR: return B_NOT_A_DIRECTORY;
		case ENOTEMPTY: return B_DIRECTORY_NOT_EMPTY;
		case ENOSPC:
		case EDQUOT: return B_DEVICE_FULL;
		case EFBIG: return B_FILE_TOO_LARGE;
		case EROFS: return B_READ_ONLY_DEVICE;
		case EISDIR: return B_IS_A_DIRECTORY;
		case EMFILE:
		case ENFILE: return B_NO_MORE_FDS;
		case EXDEV: return B_CROSS_DEVICE_LINK;
		case ELOOP: return B_LINK_LIMIT;
		case EPIPE: return B_BUSTED_PIPE;
		case ENOTSUP: return B_UNSUPPORTED;
		case ESPIPE: return B_NOT_ALLOWED;
		case ENXIO:
		case ENODEV: return B_DEVICE_NOT_FOUND;
		default: return B_ERROR;
	}
}
