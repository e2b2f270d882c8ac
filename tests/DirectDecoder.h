// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTS_DIRECT_DECODER_H
#define TESTS_DIRECT_DECODER_H

// libmng driven directly, without the add-on: a reference for what the
// built decoder itself does with a stream. In-process tests only.

#include "fixtures/Streams.h"

#include <libmng.h>

#include <string>
#include <vector>

struct DirectDecode {
	mng_retcode result = MNG_NOERROR;	// of mng_readdisplay
	bool headerSeen = false;
	uint32_t width = 0;
	uint32_t height = 0;
	mng_imgtype imageType = mng_it_unknown;
	// Every wait asked for through the set-timer callback, in order.
	std::vector<uint32_t> delays;
	int resumes = 0;
	// The first problem the error callback was told of; empty when none.
	std::string error;
	// The canvas as red, green, blue, alpha, zero where nothing was painted.
	Bytes pixels;
};

// mng_readdisplay on a zeroed BGRA8 canvas, then resumes at once for as
// long as a wait is pending, at most maxResumes times. The error callback
// stops the decoder at the first problem, warnings included. storeChunks
// sets the decoder's chunk storage (on by default in libmng).
DirectDecode DecodeDirectly(const Bytes& stream, int maxResumes = 1000,
	bool storeChunks = true);

// mng_read (no display) with the error callback left out, as the add-on's
// identification does; storeChunks sets the decoder's chunk storage.
mng_retcode ReadDirectly(const Bytes& stream, bool storeChunks = true);

#endif
