// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIMATED_PNG_H
#define ANIMATED_PNG_H

// An animation played whole by the host's playback (player/), written as
// one animated PNG (png/ApngWriter).

#include "RunContext.h"
#include "png/PngSettings.h"

#include <Playback.h>

#include <DataIO.h>

#include <string>

// What writing it found.
struct ApngOutcome {
	// The playback, as the first of its two passes ended.
	PlaybackResult playback;
	// Why nothing (or nothing whole) was written; empty when the file was.
	std::string error;
	// The destination's status code when a write failed, else B_OK.
	status_t writeStatus = B_OK;
};

class InputDecoder;

// Plays the input twice from its start: once to choose the one colour type
// and depth that every frame fits, then to write the frames, each with
// its duration and the play count as the playback found them. A playback
// that ends at a fault or a ceiling still gives a file of the frames
// played. False, with outcome.error, when the playback refuses the
// stream, its worker fails, or zlib or the destination fails.
bool WriteApng(InputDecoder* source, BDataIO* destination,
	const PngSettings& settings, const PlaybackOptions& bounds,
	ApngOutcome* outcome);

// Converts input to an animated PNG (WriteApng) at output, with the same
// rules for the output as a still's conversion; standard output ("-", the
// run's picture output) gets nothing before the first playback has gone
// through the whole animation. Returns an empty text on success, else one
// line naming the file; a playback cut short still gives the file of the
// frames played, and one line saying so. done and detail, when given, get
// what was written and the input's size and play time.
std::string ConvertAnimation(const RunContext& run, const std::string& input,
	const std::string& output, const PngSettings& settings,
	std::string* done = NULL, std::string* detail = NULL);

#endif
