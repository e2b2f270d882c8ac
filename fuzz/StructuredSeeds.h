// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FUZZ_STRUCTURED_SEEDS_H
#define FUZZ_STRUCTURED_SEEDS_H

// Valid MNG and JNG streams that between them hold every chunk of MNG 1.0
// and JNG in the combinations the decoder takes: each TERM action, nested
// loops, every kind of object operation, clone, paste, show and
// magnification, each delta type, each framing mode, the global and the
// image's own palette, colour and background chunks, JNG inside MNG with
// its alpha in IDAT or JDAA, and images of every colour type and depth.
// The chunk mutator starts from them and takes its chunk templates from
// them; fuzz-seeds writes them into structured/.

#include "testing/Seeds.h"

#include <vector>

std::vector<NamedInput> StructuredSeeds();

#endif
