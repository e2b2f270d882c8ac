// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef MNG_LIBRARY_H
#define MNG_LIBRARY_H

// libmng's interface, with what its own headers use but do not include:
// how the add-on's decoding job, the host's playback and the tests' bare
// decoder include libmng.

// libmng's JPEG header uses FILE without including what declares it.
#include <stdio.h>

#include <libmng.h>

#endif
