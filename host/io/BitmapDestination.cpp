// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "BitmapDestination.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>

// Receives a bitmap stream as a translator writes it and hands header and pixels to the consumer
// in a single call. Write collects the header, which may come in pieces, then the pixels, and it
// takes bytes only in order: seeks and positioned writes succeed just at the current position. The
// first failure is kept and returned by each later Write.
BitmapDestination::BitmapDestination(const Consumer& consumer)
	:
	fConsumer(consumer),
	fStatus(B_OK),
	fHeaderLength(0),
	fStream(),
	fDataSize(0),
	fReceived(0),
	fConsumed(false),
	fPosition(0)
{
}

ssize_t BitmapDestination::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	const uint8* bytes = static_cast<const uint8*>(buffer);
	size_t left = size;

	if (!HasHeader()) {
		size_t take = std::min(sizeof(fHeader) - fHeaderLength, left);
		memcpy(fHeader + fHeaderLength, bytes, take);
		fHeaderLength += take;
		bytes += take;
		left -= take;
		if (HasHeader()) {
			if (!ParseBitmapStream(fHeader, sizeof(fHeader), &fStream, &fError,
					false)) {
				return _Fail(B_BAD_DATA);
			}
			// Widened before multiplying, so the product has size_t's range: 16384 bytes by 4096
			// rows is 67108864.
			fDataSize = (size_t)fStream.rowBytes * fStream.height;
		}
	}

	if (HasHeader() && !fConsumed && left > 0) {
		// The whole bitmap in one write goes to the consumer straight from the caller's buffer,
		// sparing a copy.
		if (fReceived == 0 && left >= fDataSize) {
			status_t status = _Consume(bytes);
			if (status != B_OK)
				return _Fail(status);
		} else {
			if (fPixels == NULL) {
				fPixels.reset(new (std::nothrow) uint8[fDataSize]);
				if (fPixels == NULL)
					return _Fail(B_NO_MEMORY);
			}
			// Bytes past the bitmap are left out: with 60 of 100 received, a write of 50 copies
			// 40.
			size_t take = std::min(fDataSize - fReceived, left);
			memcpy(fPixels.get() + fReceived, bytes, take);
			fReceived += take;
			if (fReceived == fDataSize) {
				status_t status = _Consume(fPixels.get());
				fPixels.reset();
				if (status != B_OK)
					return _Fail(status);
			}
		}
	}
	// Counts ignored bytes too, so the position matches what the translator believes it wrote.
	fPosition += size;
	return size;
}

ssize_t BitmapDestination::ReadAt(off_t, void*, size_t)
{
	return B_NOT_ALLOWED;
}

ssize_t BitmapDestination::WriteAt(off_t position, const void* buffer,
	size_t size)
{
	return position == fPosition ? Write(buffer, size)
		: (ssize_t)B_NOT_ALLOWED;
}

off_t BitmapDestination::Seek(off_t position, uint32 seekMode)
{
	// What was written so far is also the end.
	off_t target = seekMode == SEEK_SET ? position : fPosition + position;
	bool known = seekMode == SEEK_SET || seekMode == SEEK_CUR
		|| seekMode == SEEK_END;
	// After 100 bytes, seeking to 100 from the start or to 0 from the end gives 100; other targets
	// are refused.
	return known && target == fPosition ? fPosition : (off_t)B_NOT_ALLOWED;
}

status_t BitmapDestination::_Fail(status_t status)
{
	fStatus = status;
	return status;
}

status_t BitmapDestination::_Consume(const uint8* pixels)
{
	// Set before the call, so a consumer that fails is not called again.
	fConsumed = true;
	fStream.pixels = pixels;
	status_t status = fConsumer(fHeader, fStream);
	// The translator's buffer is gone once its write returns.
	fStream.pixels = NULL;
	return status;
}
