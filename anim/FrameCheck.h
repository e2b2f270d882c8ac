// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FRAME_CHECK_H
#define FRAME_CHECK_H

#include "png/AnimationFrame.h"

#include <string>

// Why the frame cannot be one of an animation of width x height (its
// canvas of another size, without pixels, or rows shorter than its width);
// empty when it can. number counts the frames from 1, for the words.
std::string FrameProblem(const AnimationFrame& frame, int32 width,
	int32 height, uint32 number);

#endif
