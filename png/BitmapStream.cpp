// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "BitmapStream.h"

#include <ByteOrder.h>
#include <TranslatorFormats.h>

#include <string.h>

// Checks a translator's header field by field and fills the stream only once each check has
// passed, so a false return leaves it as it was. The pixels are not copied: they point into data,
// which must outlive the stream.
bool ParseBitmapStream(const void* data, size_t length, BitmapStream* stream,
	std::string* error, bool needsPixels)
{
	TranslatorBitmap header;
	if (length < sizeof(header)) {
		*error = "the translator wrote no bitmap header";
		return false;
	}
	memcpy(&header, data, sizeof(header));
	if (B_BENDIAN_TO_HOST_INT32(header.magic) != B_TRANSLATOR_BITMAP) {
		*error = "the translator's output is not a bitmap stream";
		return false;
	}

	float right = B_BENDIAN_TO_HOST_FLOAT(header.bounds.right);
	float bottom = B_BENDIAN_TO_HOST_FLOAT(header.bounds.bottom);
	float left = B_BENDIAN_TO_HOST_FLOAT(header.bounds.left);
	float top = B_BENDIAN_TO_HOST_FLOAT(header.bounds.top);
	// Bounds are inclusive: 0 to 639 is 640 wide. In double the + 1 stays exact past 2^24, where a
	// float would drop it.
	double width = (double)right - left + 1;
	double height = (double)bottom - top + 1;
	uint32 rowBytes = B_BENDIAN_TO_HOST_INT32(header.rowBytes);
	uint32 dataSize = B_BENDIAN_TO_HOST_INT32(header.dataSize);
	uint32 colors = B_BENDIAN_TO_HOST_INT32((uint32)header.colors);
	// The negated range also rejects NaN bounds, which fail every comparison. The 64-bit product
	// cannot wrap round to match dataSize.
	if (!(width >= 1 && width <= INT32_MAX && height >= 1
			&& height <= INT32_MAX)
		|| (colors != B_RGB32 && colors != B_RGBA32)
		|| rowBytes < 4 * width
		|| (uint64)rowBytes * (uint64)height != dataSize) {
		*error = "the bitmap header is inconsistent";
		return false;
	}
	bool whole = length - sizeof(header) >= dataSize;
	if (!whole && needsPixels) {
		*error = "the bitmap stream is shorter than its header says";
		return false;
	}

	stream->width = (int32)width;
	stream->height = (int32)height;
	stream->rowBytes = rowBytes;
	stream->colors = colors;
	stream->pixels = whole ? static_cast<const uint8*>(data) + sizeof(header)
		: NULL;
	return true;
}
