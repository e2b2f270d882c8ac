// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CONVERSION_H
#define CONVERSION_H

// One input file turned into one picture.

#include "Translators.h"

#include "RunContext.h"
#include "png/PngSettings.h"

#include <string>

enum OutputFormat {
	kFormatBits,	// the bitmap stream itself
	kFormatPng,		// a PNG of the smallest lossless form
	// Every frame, played by the host:
	kFormatApng,	// an animated PNG
	kFormatWebp,	// an animated WebP, lossless
	kFormatGif		// an animated GIF, its colours reduced where need be
};

struct Conversion {
	std::string input;
	std::string output;		// "-" is standard output
	OutputFormat format;
	PngSettings png = PngSettings();
	// A still of this frame of the playback (from 1) rather than the
	// translator's picture, for kFormatBits and kFormatPng; 0 for none.
	uint32 frame = 0;
};

// Converts one file ("-": standard input): a still through the translator
// Identify picks (ConvertStill); an animated file, or the still of one
// frame, through the host's own playback (ConvertAnimation, ConvertFrame).
// The output appears only when whole: it is
// written beside its final name and renamed into place, and an input is
// never replaced. Returns an empty text on success, else one line naming
// the file (and perhaps a hint on a line of its own). done, when given,
// gets the output's name and size; detail the translator used and the
// sizes.
std::string Convert(const RunContext& run, const Translators& translators,
	const Conversion& conversion, std::string* done = NULL,
	std::string* detail = NULL);

// Converts a file into a still picture (bits or PNG) with the translator
// Identify picks, Identify running beside Translate (EarlyTranslate.h):
// only a file that Identify accepts yields an output, and nothing is
// written to standard output, a device or a FIFO before it has.
std::string ConvertStill(const RunContext& run,
	const Translators& translators, const Conversion& conversion,
	std::string* done = NULL, std::string* detail = NULL);

#endif
