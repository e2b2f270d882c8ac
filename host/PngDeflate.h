// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_DEFLATE_H
#define PNG_DEFLATE_H

// A picture's packed rows filtered and compressed into the one zlib stream
// of its IDAT chunks, stripe by stripe, the stripes on several threads.

#include "PngForm.h"

#include <functional>

enum PngFilterChoice {
	kFilterNone,		// filter type 0 on every row
	kFilterAdaptive		// per row, the type whose bytes, read as signed,
						// sum to the least absolute value
};

struct DeflateSettings {
	int level = 7;
	int memLevel = 9;
	int strategy = 1;	// Z_FILTERED
	PngFilterChoice filter = kFilterAdaptive;
};

// Rows of filtered data a stripe takes: about a mebibyte, so that a large
// picture has stripes enough for every core while each stripe's restart
// (primed with the 32 KiB before it) costs a fraction of a percent. It
// depends on the row length alone, so the bytes do not depend on the
// number of threads.
int32 StripeRows(size_t rowLength);

// Called in stream order, on the calling thread, with each piece of the
// zlib stream (the first starts with its header, the last ends with its
// checksum); false stops the compression.
typedef std::function<bool(const uint8* data, size_t length)> DeflateSink;

// Filters and compresses every row of the packer into one zlib stream,
// its stripes compressed on up to threads threads at once (1: all on the
// calling thread). False when zlib fails (error says so) or the sink
// returns false (error left alone).
bool DeflateRows(const PngRowPacker& packer, const DeflateSettings& settings,
	int threads, const DeflateSink& sink, std::string* error);

#endif
