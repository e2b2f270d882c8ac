// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef COMMANDS_H
#define COMMANDS_H

// Runs the command the command line asks for.

#include "Options.h"

// Returns the program's exit status: 0, 1 when something failed (the
// reason printed on standard error), or 128 plus a signal's number when a
// signal ended the settings panel.
int RunCommand(const Options& options);

#endif
