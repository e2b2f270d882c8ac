// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIM_TESTS_READERS_H
#define ANIM_TESTS_READERS_H

// Readers of the files the writers make, none of them the writers' own
// code: libwebp's demuxer and Debian's webp tools for WebP.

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

#endif
