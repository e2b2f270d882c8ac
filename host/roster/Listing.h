// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef LISTING_H
#define LISTING_H

// What kaviron prints about its add-ons: --info, --list and --version on
// the data output, and the add-on chosen for a file.

#include "Roster.h"

#include <stdio.h>

#include <string>

// Each add-on's path, name, info, version, format tables and functions,
// one block after another, separated by an empty line.
void PrintInfo(FILE* data, const Roster& roster);

// A block for each add-on found (path; name, version and info; formats),
// then a line for each file skipped, with the reason. Returns 0 when an
// add-on was found, else 1.
int PrintList(FILE* data, const Roster& roster);

// kaviron's version, then a line for each add-on's.
void PrintVersion(FILE* data, const Roster& roster);

// One line on the add-on chosen for file and its answer, and the input's
// size in bytes.
std::string ChoiceLine(const std::string& file, const Roster::Member& chosen,
	const translator_info& info, BPositionIO* source);

#endif
