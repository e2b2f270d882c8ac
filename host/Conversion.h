// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CONVERSION_H
#define CONVERSION_H

// Turning input files into pictures through a loaded translator.

#include "Roster.h"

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

// Converts one file ("-": standard input) with the add-on of the roster
// that identifies it best. The output appears only when whole: it is
// written beside its final name and renamed into place, and an input is
// never replaced. Returns an empty text on success, else one line naming
// the file (and perhaps a hint on a line of its own). done, when given,
// gets the output's name and size; detail the add-on used and the sizes.
std::string Convert(const Roster& roster, const Conversion& conversion,
	std::string* done = NULL, std::string* detail = NULL);

// How much a batch says besides its failures.
enum BatchReport {
	kBatchSummary,		// the summary
	kBatchQuiet,		// nothing
	kBatchEveryFile		// a line for each file written, then the summary
};

// Converts a batch on `jobs` threads, printing one line per failure, a
// progress line when showProgress is set, and what report asks for;
// `refused` files of the batch were refused before it started, and count
// as failed in the progress and the summary. Returns 0 when every file was
// converted, else 1.
int ConvertBatch(const Roster& roster,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused = 0, BatchReport report = kBatchSummary);

// Where standard output really goes while the add-on's own messages are
// sent to standard error (when the picture itself is written to "-").
void SetPictureOutput(int descriptor);

#endif
