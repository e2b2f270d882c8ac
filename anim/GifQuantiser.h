// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef GIF_QUANTISER_H
#define GIF_QUANTISER_H

// Colour reduction for the frames of a GIF that hold more than 256
// colours: libimagequant's palette and dithering. Lossy.

#include "GifColours.h"

#include <string>

// Gives a picture of GifColourOf pixels, width x height of them, a palette
// of at most 256 colours and its pixels as indices into it (a local
// IndexedPicture). Transparent pixels all go to one transparent index,
// and no opaque pixel does. libimagequant takes threads threads (0: one
// a core, up to 4). False, with a reason, when it fails.
bool Quantise(const std::vector<uint32>& colours, uint32 width,
	uint32 height, int threads, IndexedPicture* picture, std::string* error);

#endif
