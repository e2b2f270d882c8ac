// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CONVERSION_H
#define CONVERSION_H

// Turning input files into pictures through a loaded translator.

#include "TranslatorImage.h"

#include <string>
#include <vector>

enum OutputFormat {
	kFormatBits,	// the bitmap stream itself
	kFormatPng		// an 8-bit RGBA PNG
};

struct Conversion {
	std::string input;
	std::string output;		// "-" is standard output
	OutputFormat format;
};

// Words for a status code, for messages.
std::string StatusText(status_t status);

// Identifies each file and prints its translator_info, or one line saying
// why it was not accepted. Returns 0 when every file was accepted, else 1.
int IdentifyFiles(const TranslatorImage& translator,
	const std::vector<std::string>& files);

// Converts one file. The output appears only when whole: it is written
// beside its final name and renamed into place, and an input is never
// replaced. Returns an empty text on success, else one line naming the file.
std::string Convert(const TranslatorImage& translator,
	const Conversion& conversion, std::string* done = NULL);

// Converts a batch on `jobs` threads, printing one line per failure, a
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
