// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PLAYBACK_REPORT_H
#define PLAYBACK_REPORT_H

// What kaviron says of a playback.

#include <Playback.h>

#include <DataIO.h>

#include <string>

// Why the playback did not go through the whole animation; empty when it
// did.
std::string CutShort(const PlaybackResult& result);

// "1 frame", "2 frames".
std::string FrameCount(uint32 frames);

// The play count: "endless" or the number.
std::string Plays(uint32 plays);

class InputDecoder;

// What a playback of the input, from its start, finds: "size W x H  frames
// N  time T ms  plays endless" (or plays N), followed by "  cut short: WHY"
// when it did not play the whole animation; "playback refused: WHY" when
// it played nothing, "playback failed: WHY" when its worker failed.
std::string PlaybackSummary(InputDecoder* decoder);

#endif
