// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>

// An image in memory. Its pixel memory is zero-filled when made, rows are
// BytesPerRow() apart (4 × width for the 32-bit colour spaces), and
// InitCheck() is not B_OK when the memory could not be had: when it is
// exhausted, or when the bounds give a size that is empty, absurd or larger
// than an int32 byte count.
class BBitmap {
public:
							BBitmap(BRect bounds, color_space colorSpace,
								bool acceptsViews = false,
								bool needsContiguous = false);
	virtual					~BBitmap();

			status_t		InitCheck() const;
			bool			IsValid() const;

			void*			Bits() const;
			int32			BitsLength() const;
			int32			BytesPerRow() const;
			color_space		ColorSpace() const;
			BRect			Bounds() const;

private:
							BBitmap(const BBitmap&) = delete;
			BBitmap&		operator=(const BBitmap&) = delete;

			BRect			fBounds;
			color_space		fColorSpace;
			uint8*			fBits;
			int32			fBitsLength;
			int32			fBytesPerRow;
			status_t		fStatus;
};

#endif
