// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTING_SEEDS_H
#define TESTING_SEEDS_H

// The project's own seed inputs: small valid streams that between them
// reach most of the decoder's chunk handlers, and settings files that reach
// every outcome of the line parser. The fuzzers start from them, and the
// sanitizer tests replay them.

#include "testing/Streams.h"

#include <string>
#include <vector>

#include <ostream>

struct NamedInput {
	std::string name;	// a file name: letters, digits, '-' and '.'
	Bytes data;
};

// Its name, for test reports.
inline void PrintTo(const NamedInput& input, std::ostream* out)
{
	*out << input.name;
}

// Images whose samples differ from pixel to pixel and channel to channel,
// so that every filter and every bit of a sample is exercised.
PNGImage PatternImage(uint32_t width, uint32_t height, uint8_t colourType,
	uint8_t bitDepth);
JNGImage PatternJNG(uint32_t width, uint32_t height, uint8_t colourType);
// A palette image of the depth, with its PLTE and a tRNS for half of it
// in beforeIDAT.
PNGImage PaletteImage(uint32_t width, uint32_t height, uint8_t bitDepth);

// FRAM named "frame" with the framing mode and, as new defaults, a delay of
// 5 ticks, a timeout of 100 and clipping to the square of the side.
Bytes FullFRAMChunk(uint8_t framingMode, int32_t side);

// PNG, MNG and JNG streams, for the Identify and Translate targets.
std::vector<NamedInput> ImageSeeds();

// Settings files, for the settings target.
std::vector<NamedInput> SettingsSeeds();

// An 8x8 RGB image as object 1, then a delta image (DHDR) of deltaType
// carrying the 4x4 block at (2, 2): 1 adds the block's pixels, 4 replaces
// them.
Bytes DeltaBlockMNG(uint8_t deltaType);

#endif
