// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CONVERSION_H
#define CONVERSION_H

// Turning input files into pictures through a loaded translator.

#include "PngWriter.h"
#include "TranslatorImage.h"

#include <string>
#include <vector>

enum OutputFormat {
	kFormatBits,	// the bitmap stream itself
	kFormatPng		// a PNG of the smallest lossless form
};

struct Conversion {
	std::string input;
	std::string output;		// "-" is standard output
	OutputFormat format;
	PngSettings png = PngSettings();
};

// What a conversion calls: a loaded add-on's two functions (or a test's),
// and the translator_info Translate is handed.
struct TranslatorCalls {
	translator_identify_func identify;
	translator_translate_func translate;
	translator_info info;
};

// The add-on's Identify and Translate, with its first input format as the
// info (what the add-on's Identify gives for every file it accepts).
TranslatorCalls CallsOf(const TranslatorImage& translator);

// Words for a status code, for messages.
std::string StatusText(status_t status);

// Identifies each file and prints its translator_info, or one line saying
// why it was not accepted. Returns 0 when every file was accepted, else 1.
int IdentifyFiles(const TranslatorImage& translator,
	const std::vector<std::string>& files);

// Converts one file. Identify and Translate run at once, on two threads,
// each with a stream of its own on the file; only a file that Identify
// accepts yields an output, and nothing reaches standard output before it
// has. The output appears only when whole: it is written beside its final
// name and renamed into place, and an input is never replaced. Returns an
// empty text on success, else one line naming the file.
std::string Convert(const TranslatorCalls& calls,
	const Conversion& conversion, std::string* done = NULL);
std::string Convert(const TranslatorImage& translator,
	const Conversion& conversion, std::string* done = NULL);

// Converts a batch on `jobs` threads, each picture compressed on its
// conversion's thread alone, printing one line per failure, a
// progress line when showProgress is set, and a summary; `refused` files
// of the batch were refused before it started, and count as failed in the
// progress and the summary. Returns 0 when every file was converted, else 1.
int ConvertBatch(const TranslatorImage& translator,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused = 0);

// Where standard output really goes while the add-on's own messages are
// sent to standard error (when the picture itself is written to "-").
void SetPictureOutput(int descriptor);

#endif
