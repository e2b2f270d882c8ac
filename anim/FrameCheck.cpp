// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "FrameCheck.h"

// Tests size, then pixels, then row length, and returns words for the first mismatch only.
std::string FrameProblem(const AnimationFrame& frame, int32 width,
	int32 height, uint32 number)
{
	const BitmapStream& canvas = frame.canvas;
	std::string which = "frame " + std::to_string(number);
	if (canvas.width != width || canvas.height != height) {
		return which + " is " + std::to_string(canvas.width) + " x "
			+ std::to_string(canvas.height) + ", not " + std::to_string(width)
			+ " x " + std::to_string(height);
	}
	if (canvas.pixels == NULL)
		return which + " has no pixels";
	// Four bytes to a pixel, multiplied in 64 bits so that a large width cannot wrap: width 100
	// needs 400.
	if (canvas.rowBytes < 4 * (uint64)width)
		return which + " has rows of " + std::to_string(canvas.rowBytes)
			+ " bytes, fewer than its width needs";
	return "";
}
