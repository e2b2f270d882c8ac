// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIM_TESTS_READERS_H
#define ANIM_TESTS_READERS_H

// Readers of the files the writers make, none of them the writers' own
// code: libwebp's demuxer and Debian's webp tools for WebP, giflib's
// decoder and Pillow for GIF.

#include "Animations.h"

// libwebp's demuxer and decoder in-process (WebPAnimDecoder): every frame
// composited, its end in ms, and the loop count.
ReadBack ReadWebp(const Bytes& file);

// What webpmux -info says of one frame.
struct WebpFrameInfo {
	FrameRect rect;
	uint32_t duration = 0;		// ms
	bool disposeToBackground = false;
	bool blend = false;
	bool lossless = false;
};

// Debian's webp tools: webpmux -info for the frames' rectangles,
// durations, disposal and blending, the background and the loop count;
// with pictures, each frame taken out by webpmux -get and decoded by dwebp,
// composited here as the WebP container says. info, when given, gets the
// frames as webpmux lists them, and background its background colour.
ReadBack ReadWebpWithTools(const Bytes& file, bool pictures,
	std::vector<WebpFrameInfo>* info = NULL, uint32_t* background = NULL);

// How a GIF is laid out, image by image.
struct GifLayout {
	bool globalPalette = false;
	std::vector<FrameRect> rects;
	std::vector<bool> localPalettes;
	std::vector<int> disposals;
	std::vector<int> transparent;	// the index, or -1
};

// giflib's DGifSlurp, the frames composited with their disposal as
// browsers do it ("restore to background" clears to transparent); ends in
// centiseconds. layout, when given, gets how the file is laid out.
ReadBack ReadGif(const Bytes& file, GifLayout* layout = NULL);

// Pillow, through Debian's /usr/bin/python3: the frames, their durations,
// the loop, and each frame composited by Pillow as ReadBack::crcs.
ReadBack ReadGifWithPillow(const Bytes& file);

#endif
