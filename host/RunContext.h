// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef RUN_CONTEXT_H
#define RUN_CONTEXT_H

// What main decides for a run, handed down to everything it runs instead of
// being kept in statics: where the data goes, which inputs are taken into
// memory, and the hint that is given once.

#include "Reports.h"

#include <Playback.h>

#include <stdio.h>
#include <unistd.h>

class RunWorkers;
class TakenInputs;

struct RunContext {
	// Where listings and answers go: standard output as the run found it.
	FILE* data = stdout;
	// Where a picture written to "-" goes: the same, as a descriptor. The
	// add-ons' own prints go to standard error instead (io/DataOutput.h).
	int pictureOutput = STDOUT_FILENO;
	// Standard input and the inputs that cannot seek, read once a run.
	TakenInputs* taken = NULL;
	PngHint* pngHint = NULL;
	// The bounds of every playback of the run (--max-frames).
	PlaybackOptions playback;
	// The workers every input is decoded in, one for each input
	// (conversion/InputDecoder.h); NULL decodes in this process
	// (--no-confine).
	RunWorkers* workers = NULL;
};

#endif
