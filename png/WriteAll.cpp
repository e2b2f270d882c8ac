// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "WriteAll.h"

status_t WriteAll(BDataIO* destination, const void* buffer, size_t size,
	size_t* written)
{
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t put = destination->Write(static_cast<const char*>(buffer)
			+ done, size - done);
		if (put <= 0) {
			// Nothing taken and no reason given: what a full disk looks like.
			status = put < 0 ? (status_t)put : B_DEVICE_FULL;
			break;
		}
		done += put;
	}
	if (written != NULL)
		*written = done;
	return status;
}
