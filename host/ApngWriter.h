// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef APNG_WRITER_H
#define APNG_WRITER_H

// An animation played whole (player/) written as one animated PNG.

#include "PngWriter.h"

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
// and depth that every frame fits (APNG has one IHDR for all), then to
// write the frames. The file holds IHDR, gAMA, PLTE and tRNS as the form
// needs them, acTL (the frames, and the play count as the playback found
// it), and for each frame fcTL (its rectangle, its duration, dispose_op
// NONE, blend_op SOURCE) with its data: the first frame, the whole canvas,
// in IDAT, so that it is also the picture of viewers without APNG; every
// later one in fdAT, the whole canvas or the rectangle in which it
// changed, whichever compresses smaller. A playback that ends at a fault
// or a ceiling still gives a file of the frames played. False, with
// outcome.error, when the playback refuses the stream, or zlib or the
// destination fails.
bool WriteApng(BPositionIO* source, BDataIO* destination,
	const PngSettings& settings, ApngOutcome* outcome);

// A frame's duration in milliseconds as fcTL's delay_num / delay_den
// seconds: exact where 16 bits each allow it, else the nearest fraction
// they can hold (over 18 hours: 65535 s).
void ApngDelay(uint32 milliseconds, uint16* numerator, uint16* denominator);

#endif
