// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef REPORTS_H
#define REPORTS_H

// The words of kaviron's reports, in one place: every line about a file
// reads "kaviron: FILE: WHAT".

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <string>

// Words for a status code.
std::string StatusText(status_t status);

// A picture's size: "W x H".
std::string Dimensions(uint32 width, uint32 height);

// One line of the report on a file.
std::string ReportLine(const std::string& file, const std::string& what);

// The line for a file that could not be read or written, and why.
std::string ReadFailure(const std::string& file, status_t status);
std::string WriteFailure(const std::string& file, status_t status);

// The hint on turning PNG reading on, given once a run: the add-ons only
// answer that they do not translate a PNG file, not why.
struct PngHint {
	// Whether the add-ons' PNG option is off; when not set, it is taken
	// to be off.
	std::function<bool()> optionIsOff;
	std::atomic<bool> given{ false };
};

// The line for an input no add-on accepts. For a PNG file it is followed,
// the first time in the run and only while the option is off, by a line
// saying how to turn it on.
std::string Refusal(const std::string& file, bool isPNG, PngHint* hint);

#endif
