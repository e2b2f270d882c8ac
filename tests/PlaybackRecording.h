// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTS_PLAYBACK_RECORDING_H
#define TESTS_PLAYBACK_RECORDING_H

// Playbacks as the tests look at them: every frame's timing, rectangle and
// pixels, and the frames held against libmng driven directly.

#include "Playback.h"
#include "testing/Streams.h"

#include <string>
#include <vector>

struct RecordedFrame {
	uint64 start;
	uint32 duration;
	uint64 ticks;			// exactly, in ticks of ticksPerSecond
	uint32 ticksPerSecond;
	PlaybackRect changed;
	uint32 crc;		// of the frame's bytes
	Bytes bits;		// blue, green, red, alpha; empty unless kept
};

struct Recording {
	PlaybackResult result;
	std::vector<RecordedFrame> frames;
	Bytes lastBits;		// the last frame's bytes, always kept

	uint64 End() const;	// where the last frame ends; 0 without frames
	std::vector<uint32> Durations() const;
	// Problems with what every playback must be: frames one after another
	// from 0, as many as the result says, each with a changed rectangle
	// inside the canvas, a first one over all of it, and no two alike.
	std::string Inconsistencies() const;
};

// Plays the bytes from a memory stream, keeping each frame's bytes when
// keepBits is set.
Recording Record(const Bytes& stream, bool keepBits = true,
	const PlaybackOptions& options = PlaybackOptions());

// How a playback ended, in one line for a test's output: "END, plays P,
// N frames, T ms" and the error, if any.
std::string DescribeResult(const PlaybackResult& result);

// The recording against libmng alone on the same stream (progressive
// display off, as the playback has it): each canvas it shows at a wait,
// before the playback's end, must be the frame on show at that time; each
// frame must begin at one of its waits or at the end; and where the
// playback ran to the end, or to a fault, its last canvas must be the last
// frame. Empty when all holds, else the first disagreement.
std::string CompareWithBareDecoder(const Bytes& stream,
	const Recording& recording);

// A solid canvas of one colour, opaque, as blue, green, red, alpha.
Bytes SolidBits(uint32 width, uint32 height,
	const std::array<uint8_t, 3>& colour);

#endif
