// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef OPTIONS_H
#define OPTIONS_H

// kaviron's command line: what it asks for, read the way GNU programs
// read theirs (--name=value or --name value, -oDIR, -j4, clustered short
// options, unambiguous abbreviations of long names, -- ends the options).

#include "png/PngSettings.h"

#include <SupportDefs.h>

#include <string>
#include <vector>

enum Command {
	kCommandConvert,	// INPUT OUTPUT
	kCommandBatch,		// -o DIR INPUT...
	kCommandFrames,		// --frames DIR INPUT...
	kCommandIdentify,
	kCommandInfo,
	kCommandList,
	kCommandConfig,
	kCommandHelp,
	kCommandVersion
};

enum Verbosity {
	kQuiet,		// only what failed
	kNormal,
	kVerbose	// also sizes and the add-on chosen for each file
};

struct Options {
	Command command = kCommandConvert;
	std::string addOn;			// empty: the add-ons of the search path
	bool print = false;			// --config --print
	Verbosity verbosity = kNormal;
	std::string format;			// "", "png", "apng", "webp", "gif" or "bits"
	bool animate = false;		// --animate: a PNG output is an animated one
	uint64 frame = 0;			// --frame: a still of that frame, from 1
	std::string framesDirectory;
	PngCompression compression = kCompressionDefault;
	std::string outputDirectory;
	int jobs = 0;				// 0: one per core
	uint64 maxFrames = 0;		// 0: the playback's own bound
	bool confine = true;		// --no-confine: decode in this process
	uint64 maxOutput = 0;		// 0: the bound for the input's size
	std::vector<std::string> files;
};

// Reads argv[1...] into options. False when the command line is wrong,
// with error set to one line saying why ("kaviron: ..."); the caller
// adds where to find help and exits with status 2.
bool ParseOptions(int argc, char* const* argv, Options* options,
	std::string* error);

// The text of --help.
extern const char kUsage[];

// Whether a file name ends in the extension, in any case, after a name.
bool HasExtension(const std::string& name, const char* extension);

// Whether the format ("apng", "webp", "gif") is an animation of every
// frame.
bool IsAnimatedFormat(const std::string& format);

// A size in bytes as --max-output takes it: a number, or one followed by
// K, M, G or T (powers of 1024, also as KiB...) or KB, MB, GB, TB (powers of
// 1000), in any case; false for anything else, 0, or a size past 2^62.
bool ParseSize(const char* text, uint64* bytes);

// The --format an OUTPUT's name stands for by its extension (.png, .apng,
// .webp, .gif, .bits, in any case); empty for a name with none of them.
std::string FormatOfName(const std::string& name);

#endif
