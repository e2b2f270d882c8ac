// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FRAMES_H
#define FRAMES_H

// Every frame of an animation as a PNG file of its own, through the host's
// playback (player/) rather than an add-on.

#include "RunContext.h"
#include "png/PngSettings.h"

#include <string>

// The name a file's frames take: its leaf without its extension.
std::string FramesName(const std::string& input);

// Plays input (a file) and writes each frame, the whole canvas, as
// directory/NAME-0001.png, NAME-0002.png, ... (four digits, more when
// there are more frames) with the PNG writer, and then NAME.frames.tsv: a
// header line, then a line for each frame, its number, its file's name and
// its duration in milliseconds, separated by tabs. Each file appears only
// when whole. A playback cut short by a decoder fault or a ceiling keeps
// the frames played before it, listed. Returns an empty text when the
// whole animation was written, else one line naming the file; done, when
// given, gets what was written.
std::string ExportFrames(const RunContext& run, const std::string& input,
	const std::string& directory, const PngSettings& settings,
	std::string* done = NULL);

#endif
