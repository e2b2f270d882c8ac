// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIMATION_FRAME_H
#define ANIMATION_FRAME_H

// One frame of an animation as the animation writers take it (the animated
// PNG here, WebP and GIF in anim/): its whole canvas, where it differs from
// the frame before, and how long it shows, exactly.

#include "BitmapStream.h"

#include <SupportDefs.h>

// A rectangle of the canvas: columns left to right - 1, rows top to
// bottom - 1.
struct FrameRect {
	uint32 left = 0;
	uint32 top = 0;
	uint32 right = 0;
	uint32 bottom = 0;
};

// How long a frame shows: numerator / denominator seconds, exactly as the
// stream gives it (for an MNG, ticks at its ticks per second).
struct FrameDuration {
	uint64 numerator = 0;
	uint64 denominator = 1000;
};

struct AnimationFrame {
	BitmapStream canvas;	// blue, green, red, alpha
	FrameRect changed;		// the whole canvas for the first frame
	FrameDuration duration;
};

// The rectangle of a canvas as a picture of its own, sharing its pixels.
BitmapStream PartOf(const BitmapStream& canvas, const FrameRect& rect);

// Frame durations in whole units of 1 / unitsPerSecond seconds (1000 for
// milliseconds, 100 for GIF's centiseconds) without drift: each frame ends
// at the unit nearest to where it ends exactly, so that what rounding takes
// from one frame is given to the next and the total stays right.
class DurationRounder {
public:
	explicit				DurationRounder(uint64 unitsPerSecond)
								: fUnits(unitsPerSecond) {}

	// The next frame's duration in units.
			uint64			Next(const FrameDuration& duration);

private:
			uint64			fUnits;
	// Where the frames so far end, exactly: fEndNumerator / fEndDenominator
	// seconds, and that in whole units as given out.
			uint64			fEndNumerator = 0;
			uint64			fEndDenominator = 1;
			uint64			fGiven = 0;
};

#endif
