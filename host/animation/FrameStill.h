// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FRAME_STILL_H
#define FRAME_STILL_H

// One frame of an animation, by its number, as a still picture, through
// the host's playback (player/) rather than an add-on.

#include "RunContext.h"
#include "png/PngSettings.h"

#include <string>

// Plays input up to frame `number` (from 1, as --frames numbers its files)
// and writes that frame, its whole canvas, at output: a PNG (asPng, with
// the PNG writer's settings) or the bitmap stream (B_RGBA32, the frame's
// alpha kept), with the same rules for the output as a still's
// conversion. Returns an empty text on success, else one line naming the
// file: for a frame past the playback's last, the count of its frames (and
// why it ended, when it was cut short). done and detail, when given, get
// what was written and where the frame is in the playback.
std::string ConvertFrame(const RunContext& run, const std::string& input,
	const std::string& output, uint32 number, bool asPng,
	const PngSettings& settings, std::string* done = NULL,
	std::string* detail = NULL);

#endif
