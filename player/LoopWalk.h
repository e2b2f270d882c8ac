// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef LOOP_WALK_H
#define LOOP_WALK_H

// Where an MNG's first endless LOOP is, found by walking its chunks before
// the decoder reads them: the playback ends that loop's first pass itself,
// as libmng would replay it for ever. The walk also tells whether libmng
// may play anything again at all.

#include <DataIO.h>

// A LOOP chunk's iteration count from which libmng never counts down.
const uint32 kEndlessLoopCount = 0x7FFFFFFF;

// The first ENDL, in stream order, that closes a LOOP with an endless count
// (libmng pairs an ENDL with the latest LOOP of its nest level). Offsets
// are positions in the stream walked.
struct EndlessLoop {
	bool found = false;
	off_t bodyStart = 0;	// where the LOOP chunk ends
	off_t endStart = 0;		// where its ENDL chunk begins
	off_t end = 0;			// and ends
	// Whether the walk saw a LOOP, a TERM, a SAVE or a SEEK: what libmng
	// plays from the copy it keeps of everything it showed (a SEEK returns
	// to the state SAVE kept), unless it is told that nothing is played
	// again, which shows the segments of a SAVE and SEEK stream otherwise.
	bool replays = false;
};

// Walks the chunks of the stream at start (an MNG signature, then chunks
// up to MEND or the first chunk that does not fit) with ReadAt, leaving the
// stream's position alone. A stream of another signature has no loop and
// replays nothing.
// False when a ReadAt fails; *loop is then not found.
bool FindEndlessLoop(BPositionIO* source, off_t start, EndlessLoop* loop);

#endif
