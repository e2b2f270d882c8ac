// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Bitmap.h>

#include <math.h>
#include <stdlib.h>

static int BitsPerPixel(color_space colorSpace)
{
	switch (colorSpace) {
		case B_RGB32: case B_RGBA32: case B_RGB32_BIG: case B_RGBA32_BIG:
			return 32;
		case B_RGB24: case B_RGB24_BIG:
			return 24;
		case B_RGB16: case B_RGB15: case B_RGBA15:
		case B_RGB16_BIG: case B_RGB15_BIG: case B_RGBA15_BIG:
			return 16;
		case B_CMAP8: case B_GRAY8:
			return 8;
		case B_GRAY1:
			return 1;
		default:
			return 0;
	}
}

// A side of the bitmap in pixels, computed in double so that bounds which
// wrapped around or are not numbers are seen as such; 0 when unusable.
static int64 PixelCount(float low, float high)
{
	double count = ceil((double)high - (double)low) + 1.0;
	if (!(count >= 1.0 && count <= (double)INT32_MAX))
		return 0;
	return (int64)count;
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool, bool)
	:
	fBounds(bounds),
	fColorSpace(colorSpace),
	fBits(NULL),
	fBitsLength(0),
	fBytesPerRow(0),
	fStatus(B_NO_INIT)
{
	int bitsPerPixel = BitsPerPixel(colorSpace);
	int64 width = PixelCount(bounds.left, bounds.right);
	int64 height = PixelCount(bounds.top, bounds.bottom);
	if (bitsPerPixel == 0 || width == 0 || height == 0) {
		fStatus = B_BAD_VALUE;
		return;
	}

	// Rows are padded to a multiple of four bytes.
	int64 bytesPerRow = (width * bitsPerPixel + 31) / 32 * 4;
	if (bytesPerRow > INT32_MAX || bytesPerRow * height > INT32_MAX) {
		fStatus = B_BAD_VALUE;
		return;
	}

	fBits = static_cast<uint8*>(calloc(1, (size_t)(bytesPerRow * height)));
	if (fBits == NULL) {
		fStatus = B_NO_MEMORY;
		return;
	}
	fBytesPerRow = (int32)bytesPerRow;
	fBitsLength = (int32)(bytesPerRow * height);
	fStatus = B_OK;
}

BBitmap::~BBitmap()
{
	free(fBits);
}

status_t BBitmap::InitCheck() const
{
	return fStatus;
}

bool BBitmap::IsValid() const
{
	return fStatus == B_OK;
}

void* BBitmap::Bits() const
{
	return fBits;
}

int32 BBitmap::BitsLength() const
{
	return fBitsLength;
}

int32 BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}

color_space BBitmap::ColorSpace() const
{
	return fColorSpace;
}

BRect BBitmap::Bounds() const
{
	return fBounds;
}
