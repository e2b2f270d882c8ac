// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef BATCH_H
#define BATCH_H

// Many inputs converted into one folder, on several threads.

#include "Conversion.h"

#include <string>
#include <vector>

// How much a batch says besides its failures.
enum BatchReport {
	kBatchSummary,		// the summary
	kBatchQuiet,		// nothing
	kBatchEveryFile		// a line for each file written, then the summary
};

// The conversions of inputs into directory, each output named after its
// input's leaf with extension in place of its own. An input whose output
// would be another input of the batch, or the output of an earlier one, is
// left out with a line on standard error; refused counts them.
std::vector<Conversion> PlanBatch(const std::string& directory,
	const std::vector<std::string>& inputs, OutputFormat format,
	const char* extension, const PngSettings& png, size_t* refused);

// Converts a batch on `jobs` threads, the largest inputs first, each
// picture compressed on its conversion's thread alone, printing one line
// per failure, a progress line when showProgress is set, and what report
// asks for; `refused` files of the batch were refused before it started,
// and count as failed in the progress and the summary. Returns 0 when
// every file was converted, else 1.
int ConvertBatch(const RunContext& run, const Translators& translators,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused = 0, BatchReport report = kBatchSummary);

#endif
