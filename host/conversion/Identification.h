// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef IDENTIFICATION_H
#define IDENTIFICATION_H

// What the roster's add-ons make of input files, and how a refusal or a
// choice is told.

#include "Input.h"
#include "roster/Roster.h"

#include <string>
#include <vector>

// Identifies each file ("-": standard input) and prints, on the data
// output, the best translator_info for it; or, on standard error, one line
// saying why it was not accepted. With verbose, each answer also names the
// add-on that gave it and ends with what the host's playback finds
// (PlaybackSummary). Returns 0 when every file was accepted, else 1.
int IdentifyFiles(const Roster& roster, const std::vector<std::string>& files,
	bool verbose);

// The line for an input no add-on accepts. For a PNG file refused while
// PNG reading is off it is followed, the first time in the run, by a line
// saying how to turn it on: the add-on only answers that it does not
// translate the file.
std::string Refusal(const std::string& file, Input* input);

// Lets Refusal ask the roster's add-ons whether reading PNG files is off:
// the hint is given only when some add-on's panel has the check box
// "Handle PNG files also?" and none has it on, so that a damaged PNG file
// refused with the option on brings no advice to turn it on. Without a
// roster the hint is always given.
void SetRefusalRoster(const Roster* roster);

// One line on the add-on chosen for file and its answer, and the input's
// size in bytes.
std::string ChoiceLine(const std::string& file, const Roster::Member& chosen,
	const translator_info& info, BPositionIO* source);

#endif
