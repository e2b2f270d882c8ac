// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_SETTINGS_H
#define PNG_SETTINGS_H

// What a caller of the encoder chooses: how hard it compresses, and on how
// many threads. Whatever is chosen, the output is lossless.

// How hard the encoder works at making the file small.
enum PngCompression {
	kCompressionFast,		// libdeflate level 6, the ways tried at 4
	kCompressionDefault,	// libdeflate level 7, the ways tried at 4
	kCompressionBest		// libdeflate level 12, every filter tried
};

// "fast", "default" or "best"; false for anything else.
bool ParsePngCompression(const char* text, PngCompression* compression);

struct PngSettings {
	PngCompression compression = kCompressionDefault;
	// Threads the compression may take: 0 one per core the program may
	// run on, 1 the calling thread alone. A picture smaller than two
	// stripes takes one anyway; the bytes written never depend on it.
	int threads = 0;
};

// The threads the settings let compression take: as set, or one for each
// core the program may run on.
int PngThreads(const PngSettings& settings);

#endif
