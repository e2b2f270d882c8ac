// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ChunkGuard.h"

#include <string.h>

namespace {

const uint8 kMNGSignature[8] = { 0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

uint32 ReadUint32(const uint8* bytes)
{
	return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16
		| (uint32)bytes[2] << 8 | bytes[3];
}

}	// namespace


ChunkGuard::ChunkGuard(BPositionIO* source)
	:
	fSource(source),
	fRefused(false),
	fIsMNG(false),
	fPart(kSignature),
	fRemaining(sizeof(kMNGSignature)),
	fFieldLength(0),
	fChunkLength(0),
	fDataLength(0)
{
}

ssize_t ChunkGuard::Read(void* buffer, size_t size)
{
	if (fRefused)
		return B_ILLEGAL_DATA;
	ssize_t result = fSource->Read(buffer, size);
	if (result > 0 && !_Follow(static_cast<const uint8*>(buffer), result)) {
		fRefused = true;
		return B_ILLEGAL_DATA;
	}
	return result;
}

ssize_t ChunkGuard::Write(const void*, size_t)
{
	return B_NOT_ALLOWED;
}

// Only ever read forward, as the decoder reads.
ssize_t ChunkGuard::ReadAt(off_t, void*, size_t)
{
	return B_NOT_ALLOWED;
}

ssize_t ChunkGuard::WriteAt(off_t, const void*, size_t)
{
	return B_NOT_ALLOWED;
}

off_t ChunkGuard::Seek(off_t, uint32)
{
	return B_NOT_ALLOWED;
}

off_t ChunkGuard::Position() const
{
	return fSource->Position();
}

// Walks the bytes through the parts of the stream; false at the end of a
// chunk's data that must not reach the decoder. A chunk's data is passed
// over in one step, only its first bytes kept: the guard costs per chunk,
// not per byte.
bool ChunkGuard::_Follow(const uint8* bytes, size_t count)
{
	size_t i = 0;
	while (i < count) {
		size_t take = fRemaining < count - i ? fRemaining : count - i;
		uint8* keep = fPart == kData ? fData : fField;
		uint32& kept = fPart == kData ? fDataLength : fFieldLength;
		if (kept < kKeptBytes) {
			size_t room = kKeptBytes - kept;
			memcpy(keep + kept, bytes + i, take < room ? take : room);
		}
		kept += take;
		fRemaining -= take;
		i += take;
		if (fRemaining > 0)
			break;

		if (fPart == kData && !_Acceptable())
			return false;
		_Advance();
		// A chunk without data is complete as soon as its type is known.
		if (fPart == kData && fRemaining == 0) {
			if (!_Acceptable())
				return false;
			_Advance();
		}
	}
	return true;
}

// Moves on to the next part once the current one is complete.
void ChunkGuard::_Advance()
{
	switch (fPart) {
		case kSignature:
			fIsMNG = memcmp(fField, kMNGSignature, sizeof(kMNGSignature)) == 0;
			fPart = kLength;
			fRemaining = 4;
			break;
		case kLength:
			fChunkLength = ReadUint32(fField);
			fPart = kType;
			fRemaining = 4;
			break;
		case kType:
			memcpy(fType, fField, sizeof(fType));
			fDataLength = 0;
			fPart = kData;
			fRemaining = fChunkLength;
			break;
		case kData:
			fPart = kCRC;
			fRemaining = 4;
			break;
		case kCRC:
			fPart = kLength;
			fRemaining = 4;
			break;
	}
	fFieldLength = 0;
}

bool ChunkGuard::_Acceptable() const
{
	if (!fIsMNG)
		return true;
	size_t kept = fDataLength < kKeptBytes ? fDataLength : kKeptBytes;

	if (memcmp(fType, "IHDR", 4) == 0 || memcmp(fType, "JHDR", 4) == 0
		|| memcmp(fType, "BASI", 4) == 0) {
		// Too short a header is the decoder's to refuse.
		if (kept < 8)
			return true;
		uint64 pixels = (uint64)ReadUint32(fData) * ReadUint32(fData + 4);
		return pixels != 0 && pixels <= kMaxEmbeddedPixels;
	}
	// A delta image's block, when it has one, is the size of its image.
	if (memcmp(fType, "DHDR", 4) == 0 && kept >= 12) {
		uint64 pixels = (uint64)ReadUint32(fData + 4) * ReadUint32(fData + 8);
		return pixels != 0 && pixels <= kMaxEmbeddedPixels;
	}
	return true;
}
