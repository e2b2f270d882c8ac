// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIMATED_PNG_H
#define ANIMATED_PNG_H

// An animation played whole by the host's playback (player/), written as
// one animated PNG (png/ApngWriter).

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

// Plays source twice from its start: once to choose the one colour type
// and depth that every frame fits, then to write the frames, each with
// its duration and the play count as the playback found them. A playback
// that ends at a fault or a ceiling still gives a file of the frames
// played. False, with outcome.error, when the playback refuses the
// stream, or zlib or the destination fails.
bool WriteApng(BPositionIO* source, BDataIO* destination,
	const PngSettings& settings, ApngOutcome* outcome);

#endif
