// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef BITMAP_STREAM_H
#define BITMAP_STREAM_H

// Reading the bitmap stream a translator writes: the 32-byte big-endian
// header, then the pixels.

#include <SupportDefs.h>

#include <string>

// The parts of a bitmap stream: its header fields, host order, and where
// its pixels are.
struct BitmapStream {
	int32 width;
	int32 height;
	uint32 rowBytes;
	uint32 colors;
	const uint8* pixels;
};

// Reads the header of a bitmap stream held in memory; false, with a reason,
// when it is not one. pixels is left NULL when the data after the header is
// shorter than the header says, which is an error only with needsPixels.
bool ParseBitmapStream(const void* data, size_t length, BitmapStream* stream,
	std::string* error, bool needsPixels = true);

#endif
