// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_WRITER_H
#define PNG_WRITER_H

#include "BitmapStream.h"

#include <DataIO.h>

#include <string>

// Writes the stream's blue-green-red-alpha pixels as an 8-bit RGBA PNG,
// alpha kept, in one pass over the rows. False when libpng or the
// destination fails: error says why, and writeStatus holds the
// destination's status code when it was a write that failed.
bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus);

#endif
