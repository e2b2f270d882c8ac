// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef BARE_DECODER_H
#define BARE_DECODER_H

// libmng driven the way the add-on drives it, with nothing of the add-on's
// own: input from a plain buffer, the canvas a calloc'd block, the same
// settings (chunk storage off, BGRA canvas), the same rule of one
// mng_readdisplay and at most 100 resumes. What Identify and Translate
// cost beyond these is the add-on's own.

#include <stddef.h>
#include <stdint.h>

struct BareCanvas {
	uint32_t width = 0;
	uint32_t height = 0;
	uint8_t* pixels = NULL;		// width * 4 bytes per row; calloc'd
};

// mng_read up to the closing chunk, no canvas. True when it read cleanly.
bool BareRead(const uint8_t* data, size_t size);

// mng_readdisplay and the resumes into a canvas of the image's size, which
// the caller frees. False on a bad signature or when no canvas was made.
bool BareDisplay(const uint8_t* data, size_t size, BareCanvas* canvas);

#endif
