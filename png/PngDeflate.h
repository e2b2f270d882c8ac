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

enum DeflateEngine {
	kEngineZlib,		// each stripe primed with the 32 KiB before it
	kEngineLibdeflate	// each stripe on its own: faster, a little larger
};

struct DeflateSettings {
	DeflateEngine engine = kEngineZlib;
	int level = 7;		// zlib's 1 to 9, libdeflate's 1 to 12
	int memLevel = 9;	// zlib only
	int strategy = 1;	// zlib only: Z_FILTERED
	PngFilterChoice filter = kFilterAdaptive;
};

// Rows of filtered data a stripe takes: about 256 KiB, so that a large
// picture has stripes enough to keep every core busy to the end, while
// each stripe's restart costs a fraction of a percent (with zlib, primed
// by the 32 KiB before it). It depends on the row length alone, so the
// bytes never depend on the number of threads.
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
