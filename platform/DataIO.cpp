// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <DataIO.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Implements byte streams in layers. The base stream supports nothing; the positioned stream
// builds sequential reads and writes from ReadAt, WriteAt, Position and Seek, which its subclasses
// supply. Two memory streams do so, one over a caller's fixed buffer and one over a heap block
// that grows, and they share the bounds checks for reading and the arithmetic for seeking.
// Failures travel as negative status codes in the same return value as counts and positions, so
// callers test the sign first.
BDataIO::BDataIO()
{
}

BDataIO::~BDataIO()
{
}

ssize_t BDataIO::Read(void*, size_t)
{
	return B_NOT_SUPPORTED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
	return B_NOT_SUPPORTED;
}


BPositionIO::BPositionIO()
{
}

BPositionIO::~BPositionIO()
{
}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return position;
	// The position moves by what was really transferred: a read that gets 3 of 10 bytes advances
	// it by 3, and a failed one leaves it alone.
	ssize_t result = ReadAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return position;
	ssize_t result = WriteAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

status_t BPositionIO::SetSize(off_t)
{
	return B_ERROR;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	// Measured by seeking to the end and back, as the base class can only do.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	off_t position = Position();
	if (position < 0)
		return position;
	// The stream really moves here, so the old position is put back before end is checked, and
	// *size is written only on success.
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return end;
	*size = end;
	return B_OK;
}


// Reads shared by the memory streams: what there is of size bytes from
// position on.
static ssize_t ReadFromMemory(const char* data, size_t length, off_t position,
	void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	// This check keeps the subtraction below from wrapping around, and makes a read at or past the
	// end return 0.
	if ((uint64)position >= length)
		return 0;
	size_t available = length - (size_t)position;
	if (size > available)
		size = available;
	memcpy(buffer, data + position, size);
	return size;
}

// Seek arithmetic shared by the memory streams: the new position, or a
// negative status code when it would be negative or overflow.
static off_t SeekTarget(off_t current, off_t length, off_t position,
	uint32 seekMode)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET: base = 0; break;
		case SEEK_CUR: base = current; break;
		case SEEK_END: base = length; break;
		default: return B_BAD_VALUE;
	}
	off_t target;
	// A target past the end is allowed. With length 10, SEEK_END and -4 give 6, while -11 fails.
	if (__builtin_add_overflow(base, position, &target) || target < 0)
		return B_BAD_VALUE;
	return target;
}


BMemoryIO::BMemoryIO(void* data, size_t length)
	:
	fReadOnly(false),
	fBuffer(static_cast<char*>(data)),
	fLength(length),
	fBufferSize(length),
	fPosition(0)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length)
	:
	fReadOnly(true),
	fBuffer(static_cast<char*>(const_cast<void*>(data))),
	fLength(length),
	fBufferSize(length),
	fPosition(0)
{
}

BMemoryIO::~BMemoryIO()
{
}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return ReadFromMemory(fBuffer, fLength, position, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if ((uint64)position >= fBufferSize)
		return 0;
	// Writing stops at the size of the buffer, not at the current length: at position 6 of an
	// 8-byte buffer, 5 bytes are cut to 2.
	size_t room = fBufferSize - (size_t)position;
	if (size > room)
		size = room;
	memcpy(fBuffer + position, buffer, size);
	if (position + size > fLength)
		fLength = position + size;
	return size;
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(fPosition, fLength, position, seekMode);
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || (uint64)size > fBufferSize)
		return B_BAD_VALUE;
	fLength = size;
	return B_OK;
}


BMallocIO::BMallocIO()
	:
	fBlockSize(256),
	fMallocSize(0),
	fLength(0),
	fData(NULL),
	fPosition(0)
{
}

BMallocIO::~BMallocIO()
{
	free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return ReadFromMemory(fData, fLength, position, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	size_t end;
	if (__builtin_add_overflow((size_t)position, size, &end))
		return B_NO_MEMORY;
	// The length is raised only after the reserve succeeds, so a failure leaves the stream as it
	// was.
	if (end > fLength) {
		status_t status = _Reserve(end);
		if (status != B_OK)
			return status;
		// A write past the end leaves a gap, which reads as zeros.
		if ((size_t)position > fLength)
			memset(fData + fLength, 0, position - fLength);
		fLength = end;
	}
	memcpy(fData + position, buffer, size);
	return size;
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(fPosition, fLength, position, seekMode);
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	status_t status = _Reserve(size);
	if (status != B_OK)
		return status;
	// Bytes gained are zeroed, since the block may still hold data from before an earlier shrink,
	// which does not release memory.
	if ((size_t)size > fLength)
		memset(fData + fLength, 0, size - fLength);
	fLength = size;
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	fBlockSize = blockSize == 0 ? 1 : blockSize;
}

const void* BMallocIO::Buffer() const
{
	// NULL until something is reserved. A later write or SetSize that grows the block may move it,
	// so the pointer must not be kept across them.
	return fData;
}

size_t BMallocIO::BufferLength() const
{
	return fLength;
}

status_t BMallocIO::_Reserve(size_t size)
{
	if (size <= fMallocSize)
		return B_OK;
	// Grow geometrically so that many small writes stay linear in cost.
	size_t wanted = fMallocSize > size / 2 ? fMallocSize * 2 : size;
	if (wanted > SIZE_MAX - fBlockSize)
		return B_NO_MEMORY;
	// Rounded up to whole blocks: with blocks of 256, a first write of 10 bytes reserves 256, and
	// needing 257 then doubles that to 512.
	wanted = (wanted + fBlockSize - 1) / fBlockSize * fBlockSize;
	char* data = static_cast<char*>(realloc(fData, wanted));
	// realloc leaves the old block valid when it fails, so fData is replaced only after this
	// check.
	if (data == NULL)
		return B_NO_MEMORY;
	fData = data;
	fMallocSize = wanted;
	return B_OK;
}
