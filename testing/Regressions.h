// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTING_REGRESSIONS_H
#define TESTING_REGRESSIONS_H

// Every input a fuzzer or a report found to break something, one row each:
// replayed through the fuzz targets in the sanitizer build (ReplayTests.cpp)
// and through the plain build's host in a child process
// (RegressionProcessTests.cpp).

#include "testing/Streams.h"

#include <ostream>
#include <string>
#include <vector>

enum RegressionTarget {
	kImageTargets,		// Identify and Translate, the option off and on,
						// Translate with the CRCs repaired, and Play
	kSettingsTarget
};

struct Regression {
	const char* name;
	RegressionTarget target;
	Bytes (*build)();	// the input built here, or else
	const char* file;	// a file in testing/regressions
};

inline void PrintTo(const Regression& regression, std::ostream* out)
{
	*out << regression.name;
}

// The table, in its order.
const std::vector<Regression>& Regressions();
// Its image rows only, in the same order: what the playback and the host
// can be given.
const std::vector<Regression>& ImageRegressions();

// The row's input: built, or read from its file (empty when the file
// cannot be read).
Bytes RegressionInput(const Regression& regression);

// A file of testing/regressions by name.
std::string RegressionPath(const char* file);

#endif
