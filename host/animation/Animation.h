// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIMATION_H
#define ANIMATION_H

// Every frame of an animation, through the host's own playback (player/)
// rather than an add-on: frames as PNG files, an animated PNG, and what a
// playback finds for --identify -v.

#include "conversion/Conversion.h"

#include <DataIO.h>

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
std::string ExportFrames(const std::string& input,
	const std::string& directory, const PngSettings& settings,
	std::string* done = NULL);

// Converts the conversion's input to an animated PNG (WriteApng) at its
// output, with the same rules for the output as Convert; standard output
// gets nothing before the first playback has gone through the whole
// animation. Returns as Convert does; a playback cut short still gives
// the file of the frames played, and one line saying so.
std::string ConvertAnimation(const Conversion& conversion,
	std::string* done = NULL, std::string* detail = NULL);

// What a playback of source, from its start, finds: "size W x H  frames N
// time T ms  plays endless" (or plays N), followed by "  cut short: WHY"
// when it did not play the whole animation; "playback refused: WHY" when
// it played nothing.
std::string PlaybackSummary(BPositionIO* source);

#endif
