// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CONVERSION_H
#define CONVERSION_H

// Turning input files into pictures through a loaded translator.

#include "png/PngSettings.h"
#include "roster/Roster.h"

#include <string>
#include <vector>

enum OutputFormat {
	kFormatBits,	// the bitmap stream itself
	kFormatPng,		// a PNG of the smallest lossless form
	kFormatApng		// an animated PNG of every frame, played by the host
};

struct Conversion {
	std::string input;
	std::string output;		// "-" is standard output
	OutputFormat format;
	PngSettings png = PngSettings();
};

// What a conversion calls: a loaded add-on's two functions (or a test's),
// and the translator_info Translate is handed when it starts before
// Identify has answered.
struct TranslatorCalls {
	translator_identify_func identify;
	translator_translate_func translate;
	translator_info info;
};

// A format table's record as the translator_info an Identify gives for it.
translator_info InfoOf(const translation_format& format);

// The add-on's Identify and Translate, with its first input format as the
// info (what the add-on's Identify gives for every file it accepts).
TranslatorCalls CallsOf(const TranslatorImage& translator);

// Words for a status code, for messages.
std::string StatusText(status_t status);

// Converts one file ("-": standard input) with the add-on of the roster
// that identifies it best. Identify and Translate run at once, on two
// threads, each with a stream of its own on the input: Translate starts
// with the add-on whose first format promises the best answer, and starts
// again with the one chosen, handed its answer, when the answers say
// otherwise. Only a file that Identify accepts yields an output, and
// nothing is written to standard output, a device or a FIFO before it
// has. The output appears only when whole: it is written beside its final
// name and renamed into place, and an input is never replaced. Returns an
// empty text on success, else one line naming the file (and perhaps a
// hint on a line of its own). done, when given, gets the output's name and
// size; detail the add-on used and the sizes. An animated PNG is made by
// the host's own playback, not an add-on (ConvertAnimation).
std::string Convert(const Roster& roster, const Conversion& conversion,
	std::string* done = NULL, std::string* detail = NULL);

// The same with one translator's functions in place of a roster.
std::string Convert(const TranslatorCalls& calls,
	const Conversion& conversion, std::string* done = NULL);

// How much a batch says besides its failures.
enum BatchReport {
	kBatchSummary,		// the summary
	kBatchQuiet,		// nothing
	kBatchEveryFile		// a line for each file written, then the summary
};

// Converts a batch on `jobs` threads, the largest inputs first, each
// picture compressed on its conversion's thread alone, printing one line
// per failure, a progress line when showProgress is set, and what report
// asks for; `refused` files of the batch were refused before it started,
// and count as failed in the progress and the summary. Returns 0 when
// every file was converted, else 1.
int ConvertBatch(const Roster& roster,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused = 0, BatchReport report = kBatchSummary);

// Where standard output really goes while the add-on's own messages are
// sent to standard error (when the picture itself is written to "-").
void SetPictureOutput(int descriptor);
int PictureOutput();
// Writes there: all of it, else what went before a failure, else the
// failure's status.
ssize_t WritePictureOutput(const void* buffer, size_t size);

// Whether the two names lead to one file.
bool SameFile(const std::string& a, const std::string& b);

class Input;

// A picture's size as the reports give it: "W x H".
std::string Dimensions(uint32 width, uint32 height);

// One line of the report on a file: "translate: FILE: WHAT".
std::string ReportLine(const std::string& file, const std::string& what);
// The line for a file that could not be read or written, and why.
std::string ReadFailure(const std::string& file, status_t status);
std::string WriteFailure(const std::string& file, status_t status);

// Opens the conversion's input, unless the output would replace it: empty,
// or the line that says why the conversion cannot go on.
std::string OpenInput(const Conversion& conversion, Input* reader);

#endif
