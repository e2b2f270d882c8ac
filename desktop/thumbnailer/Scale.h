// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef THUMBNAILER_SCALE_H
#define THUMBNAILER_SCALE_H

// A picture made smaller for its thumbnail.

#include "png/BitmapStream.h"

#include <vector>

struct Dimensions2D {
	uint32 width;
	uint32 height;
};

// The size of the thumbnail of a width x height picture whose longer edge
// may be at most size: the picture's own when it fits, never larger; else
// size on the longer edge and the shorter one in proportion, rounded to
// the nearest pixel and at least one.
Dimensions2D ThumbnailDimensions(uint32 width, uint32 height, uint32 size);

// The picture's blue-green-red-alpha pixels at width x height, no larger
// than the picture on either edge, rows packed (4 x width bytes each).
// Each new pixel is the mean of the picture's pixels under it, each
// weighted by how much of it lies under, taken over alpha-premultiplied
// values: a transparent pixel's colour counts for nothing, a half
// transparent one's for half. Its own size gives the pixels as they are.
// The fourth byte is the alpha whatever the colour space says: the add-on
// declares B_RGB32 for the canvas it paints with alpha, as the kit's
// translators of its time did.
std::vector<uint8> ScaleDown(const BitmapStream& picture, uint32 width,
	uint32 height);

#endif
