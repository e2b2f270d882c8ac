// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef IDENTIFICATION_H
#define IDENTIFICATION_H

// What the roster's add-ons make of input files.

#include "RunContext.h"
#include "roster/Roster.h"

#include <string>
#include <vector>

// Identifies each file ("-": standard input) and prints, on the run's data
// output, the best translator_info for it; or, on standard error, one line
// saying why it was not accepted. With verbose, each answer also names the
// add-on that gave it and ends with what the host's playback finds
// (PlaybackSummary). Returns 0 when every file was accepted, else 1.
int IdentifyFiles(const RunContext& run, const Roster& roster,
	const std::vector<std::string>& files, bool verbose);

#endif
