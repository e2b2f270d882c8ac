// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIMATED_OUTPUT_H
#define ANIMATED_OUTPUT_H

// An animation played whole by the host's playback (player/), written as
// one animated file: PNG, WebP or GIF (AnimationWriters.h).

#include "AnimationWriters.h"

#include "RunContext.h"
#include "png/PngSettings.h"

#include <Playback.h>

#include <DataIO.h>

#include <string>

// What writing it found.
struct AnimationOutcome {
	// The playback, as the first of its two passes ended.
	PlaybackResult playback;
	// Why nothing (or nothing whole) was written; empty when the file was.
	std::string error;
	// The destination's status code when a write failed, else B_OK.
	status_t writeStatus = B_OK;
	// What the file does not hold exactly (AnimationWriter::Loss).
	std::string loss;
};

class InputDecoder;

// Plays the input twice from its start: once for the writer's survey of every
// frame, then to write the frames, each with its duration and the play
// count as the playback found them. A playback that ends at a fault or a
// ceiling still gives a file of the frames played. False, with
// outcome.error, when the playback refuses the stream, its worker fails,
// or the writer or the destination fails.
bool WriteAnimation(InputDecoder* source, AnimationWriter* writer,
	const PlaybackOptions& bounds, AnimationOutcome* outcome);

// Converts input to an animated file of the format at output, with the
// same rules for the output as a still's conversion, and at most the
// run's output bound written (io/OutputBudget.h); standard output ("-",
// the run's picture output) gets nothing before the first playback has
// gone through the whole animation. Returns an empty text on success, else
// one line naming the file; a playback cut short still gives the file of
// the frames played, and one line saying so. done and detail, when given,
// get what was written (and what it lost, for a GIF) and the input's size
// and play time.
std::string ConvertAnimation(const RunContext& run, const std::string& input,
	const std::string& output, AnimatedFormat format,
	const PngSettings& settings, std::string* done = NULL,
	std::string* detail = NULL);

#endif
