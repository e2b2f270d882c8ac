// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_DEFLATE_H
#define PNG_DEFLATE_H

// A picture's packed rows filtered and compressed into the one zlib stream
// of its IDAT chunks, stripe by stripe, the stripes on several threads.
// No one way suits every picture, nor every part of one: a drawing wants
// its rows unfiltered or predicted from the row above and long matches
// found, a decoded JPEG the row above and matches, sensor noise no
// matches at all (looking for them costs time and bytes). So each stripe
// tries the ways it is given on its first rows, with the real compressor,
// and the one that makes them smallest compresses the whole stripe.

#include "PngForm.h"

#include <functional>
#include <string>
#include <vector>

// How the rows of a stripe are filtered.
enum PngFilterChoice {
	kFilterNone,		// PNG's filter types 0 to 4, the one type on every row
	kFilterSub,
	kFilterUp,
	kFilterAverage,
	kFilterPaeth,
	kFilterAdaptive,	// per row, the type whose bytes, read as signed,
						// sum to the least absolute value
	kFilterEntropy		// per row, the type whose bytes have the least
						// entropy: what a Huffman code alone wants
};

enum DeflateEngine {
	kEngineLibdeflate,	// libdeflate's matches and block splitting
	kEngineRunLength,	// zlib's Z_RLE: runs of one byte, the rest Huffman
						// coded
	kEngineHuffman,		// zlib's Z_HUFFMAN_ONLY: no matches at all
	kEngineZlib,		// zlib's level 9, its matches
	kEngineZlibFiltered	// zlib's level 9 with Z_FILTERED: fewer short
						// matches, more bytes coded alone
};

// One way to compress a stripe.
struct DeflateWay {
	PngFilterChoice filter;
	DeflateEngine engine;
	int level;			// libdeflate's, 1 to 12; for the zlib engines
						// zlib's memory level, 8 or 9: 9 makes blocks of
						// twice the symbols, whose code tables then cost
						// half as much, but that follow what changes less
};

struct DeflateSettings {
	// The ways each stripe is tried with, in order of preference: of
	// equal trials the first wins.
	std::vector<DeflateWay> ways;
	// The rows each way is tried on, in eighths of the stripe from its
	// first row (at least one row); 8 tries the whole stripe.
	int trialEighths = 1;
	// The libdeflate level of the trials, when lower than a way's own; 0
	// tries each way at its own.
	int trialLevel = 0;
	// A stripe of at most this many filtered bytes tries every way on all
	// its rows at the way's own level, so that its choice is exact: for
	// small pictures, where a trial on a few rows tells little.
	size_t exactTrialBytes = 0;
	// The zlib header's FLEVEL: 0 says fastest, 3 smallest.
	uint8 headerLevel = 2;
	// Ways the whole picture is also tried with, each as one stream whose
	// matches reach back across what would be the stripes' joins; the
	// smallest stream, striped or whole, is the one handed on. A picture
	// of more filtered data than a few stripes tries each way on the
	// stripe in its middle first, and goes on only with those that make
	// it smaller than the stripes' way does.
	std::vector<DeflateWay> wholeWays;
};

// Rows of filtered data a stripe takes: about 512 KiB, so that a large
// picture has stripes enough to keep every core busy to the end, while
// each stripe starting without the window of the one before, and tried
// on its first rows only, costs little. It depends on the row length
// alone, so the bytes never depend on the number of threads.
int32 StripeRows(size_t rowLength);

// Called in stream order, on the calling thread, with each piece of the
// zlib stream (the first starts with its header, the last ends with its
// checksum); false stops the compression.
typedef std::function<bool(const uint8* data, size_t length)> DeflateSink;

// Filters and compresses every row of the packer into one zlib stream,
// its stripes compressed on up to threads threads at once (1: all on the
// calling thread); with whole ways, the stream is handed on in one piece
// once all are tried. False when a compressor fails (error says so) or
// the sink returns false (error left alone).
bool DeflateRows(const PngRowPacker& packer, const DeflateSettings& settings,
	int threads, const DeflateSink& sink, std::string* error);

// Makes the deflate stream that data holds from byte from on one that
// goes on: its final block no longer final, then an empty stored block
// (zlib's sync flush marker) to end on a byte boundary, where another
// stream's blocks may follow. False, data unchanged, when it holds no
// whole deflate stream there.
bool OpenDeflateEnding(std::vector<uint8>* data, size_t from);

#endif
