// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DATA_OUTPUT_H
#define DATA_OUTPUT_H

// Standard output carries only the host's data (listings, a picture);
// whatever the add-ons print themselves goes to standard error.

#include "RunContext.h"

// Points descriptor 1 at standard error for the rest of the run, so that
// what an add-on prints with printf, on any thread, lands there; the
// host's data then goes through a duplicate of the original standard
// output, which run's data and pictureOutput are set to. Call before any
// add-on is loaded. False, with nothing changed, when the descriptors
// cannot be rearranged.
bool SendNoticesToStandardError(RunContext* run);

#endif
