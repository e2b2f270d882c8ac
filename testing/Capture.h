// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTING_CAPTURE_H
#define TESTING_CAPTURE_H

// A screen capture as emulators write MNG: MHDR's ticks per second are the
// machine's frame rate, every frame lasts one tick (a FRAM at the start sets
// that default), and each frame is a whole PNG or, after the first, a delta
// image of the block that changed. The screen is a still background of
// tiles with a 16 x 16 sprite bouncing over it, whose pattern spells the
// frame's number in bits, so that no two frames are the same.

#include "testing/Streams.h"

#include <stdio.h>

#include <functional>

struct CaptureShape {
	uint32_t frames = 1000;
	uint32_t width = 160;		// at least 16 a side
	uint32_t height = 144;
	uint32_t ticksPerSecond = 60;
	bool deltas = true;			// delta images after the first frame
};

// Hands the capture's bytes to write, piece by piece (the signature and
// MHDR, then each frame's chunks, then MEND), so that a capture of any
// length takes no more memory than a frame; false when write does.
bool WriteCapture(const CaptureShape& shape,
	const std::function<bool(const Bytes& piece)>& write);

// The whole capture in memory.
Bytes CaptureMNG(const CaptureShape& shape);

// The RGB pixels of frame `frame` (from 0), row after row, 3 bytes a
// pixel: what a player must show.
Bytes CaptureScreen(const CaptureShape& shape, uint32_t frame);

#endif
