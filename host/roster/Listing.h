// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef LISTING_H
#define LISTING_H

// What translate prints about its add-ons, on the data output: --info,
// --list and --version.

#include "Roster.h"

// Each add-on's path, name, info, version, format tables and functions,
// one block after another, separated by an empty line.
void PrintInfo(const Roster& roster);

// A block for each add-on found (path; name, version and info; formats),
// then a line for each file skipped, with the reason. Returns 0 when an
// add-on was found, else 1.
int PrintList(const Roster& roster);

// translate's version, then a line for each add-on's.
void PrintVersion(const Roster& roster);

#endif
