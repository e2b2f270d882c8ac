// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Streams.h"

#include "Channel.h"
#include "Protocol.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A negative result is the error itself, so callers move their position only when it is zero or
// more. With current at 3, SEEK_CUR by -5 gives B_BAD_VALUE; with end at 100, SEEK_END by -10
// gives 90. A position past the end is let through.
off_t SeekTo(off_t position, uint32 seekMode, off_t current, off_t end)
{
	switch (seekMode) {
		case SEEK_SET: break;
		case SEEK_CUR: position += current; break;
		case SEEK_END: position += end; break;
		default: return B_BAD_VALUE;
	}
	return position < 0 ? (off_t)B_BAD_VALUE : position;
}

}	// namespace


ssize_t DescriptorInput::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0)
		return B_BAD_VALUE;
	ssize_t count;
	do {
		count = pread(fDescriptor, buffer, size, position);
	} while (count < 0 && errno == EINTR);
	return count < 0 ? (ssize_t)B_FROM_POSIX_ERROR(errno) : count;
}

off_t DescriptorInput::Seek(off_t position, uint32 seekMode)
{
	struct stat info;
	// The file's size is asked for only when the seek counts from the end.
	off_t end = seekMode == SEEK_END && fstat(fDescriptor, &info) == 0
		? info.st_size : 0;
	off_t reached = SeekTo(position, seekMode, fPosition, end);
	if (reached >= 0)
		fPosition = reached;
	return reached;
}


off_t PictureOutput::Seek(off_t position, uint32 seekMode)
{
	off_t reached = SeekTo(position, seekMode, fPosition, fEnd);
	if (reached >= 0)
		fPosition = reached;
	return reached;
}


// Emptied as a file is, what is written again only in part reads as zeros
// around it.
status_t MemoryOutput::Clear()
{
	// Without this, a shorter second picture would keep the tail of the first.
	if (ftruncate(fDescriptor, 0) != 0)
		return B_FROM_POSIX_ERROR(errno);
	fPosition = 0;
	fEnd = 0;
	return B_OK;
}

ssize_t MemoryOutput::WriteAt(off_t position, const void* buffer,
	size_t size)
{
	if (position < 0)
		return B_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(buffer);
	size_t done = 0;
	// pwrite may take only part of the bytes, so the rest is offered again from where it stopped.
	while (done < size) {
		ssize_t written = pwrite(fDescriptor, bytes + done, size - done,
			position + done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			break;
		done += written;
	}
	// Writing back over an earlier part must not shrink the picture: after 1000 bytes, 54 written
	// at 0 leave the end at 1000.
	fEnd = std::max(fEnd, (uint64)position + done);
	// Bytes already written count as a short write; only a write that got nowhere is an error.
	if (done == 0 && size > 0)
		return B_IO_ERROR;
	return done;
}


status_t ChannelOutput::Clear()
{
	// The client hears of it first: if the send fails, position and end stay as they were.
	PictureCleared message = { kPictureCleared, 0 };
	if (!SendPacket(kWorkerChannel, &message, sizeof(message)))
		return B_IO_ERROR;
	fPosition = 0;
	fEnd = 0;
	return B_OK;
}

ssize_t ChannelOutput::WriteAt(off_t position, const void* buffer,
	size_t size)
{
	if (position < 0)
		return B_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(buffer);
	size_t done = 0;
	while (done < size) {
		size_t piece = std::min(size - done, kPictureChunk);
		// Each piece carries its own place in the picture: one two and a half chunks long goes out
		// as three packets, at position, one chunk on and two chunks on.
		PictureBytes header = { kPictureBytes, 0, (uint64)position + done };
		if (!SendPacket(kWorkerChannel, &header, sizeof(header), bytes + done,
				piece)) {
			break;
		}
		done += piece;
	}
	fEnd = std::max(fEnd, (uint64)position + done);
	if (done == 0 && size > 0)
		return B_IO_ERROR;
	return done;
}
