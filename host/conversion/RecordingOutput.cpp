// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "RecordingOutput.h"

#include "png/WriteAll.h"

#include <string.h>

#include <algorithm>

size_t RecordingOutput::HeaderLength() const
{
	return fEnd < sizeof(fHeader) ? (size_t)fEnd : sizeof(fHeader);
}

ssize_t RecordingOutput::Write(const void* buffer, size_t size)
{
	size_t done = 0;
	status_t status = WriteAll(fTarget, buffer, size, &done);
	_Keep(fPosition, buffer, done);
	fPosition += done;
	return _Record(status, done);
}

// Again after a short write: a file leaves the error that cut it short
// (a file-size limit, a full disk) for the next call to tell.
ssize_t RecordingOutput::WriteAt(off_t position, const void* buffer,
	size_t size)
{
	const uint8* bytes = static_cast<const uint8*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t put = fTarget->WriteAt(position + done, bytes + done,
			size - done);
		if (put <= 0) {
			status = put < 0 ? (status_t)put : B_DEVICE_FULL;
			break;
		}
		done += put;
	}
	_Keep(position, buffer, done);
	return _Record(status, done);
}

off_t RecordingOutput::Seek(off_t position, uint32 seekMode)
{
	off_t reached = fTarget->Seek(position, seekMode);
	if (reached >= 0)
		fPosition = reached;
	return reached;
}

// Keeps the first failure; returns what the write returns.
ssize_t RecordingOutput::_Record(status_t status, size_t done)
{
	if (status != B_OK && fWriteStatus == B_OK)
		fWriteStatus = status;
	return done > 0 || status == B_OK ? (ssize_t)done : (ssize_t)status;
}

// Keeps what lands in the header, and how far the stream reaches.
void RecordingOutput::_Keep(off_t at, const void* buffer, size_t size)
{
	if (at < 0 || size == 0)
		return;
	if ((uint64)at < sizeof(fHeader)) {
		size_t take = std::min(size, sizeof(fHeader) - (size_t)at);
		memcpy(fHeader + at, buffer, take);
	}
	fEnd = std::max(fEnd, (uint64)at + size);
}
