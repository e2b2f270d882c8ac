// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_OPTION_H
#define PNG_OPTION_H

// Whether the roster's add-ons read PNG files, as their panels show it.

#include "Roster.h"

// The label of the add-on's check box, as the host finds it in the panel
// MakeConfig builds: the add-on gives no other way to ask for its option.
// It must stay the label addon/MNGConfigView.cpp gives the box: the test
// ConfigView.TheHostFindsTheOptionByItsLabel holds the two together.
extern const char kPngOptionLabel[];

// True when some add-on's panel has the check box and it is off in every
// one that has it, so that a damaged PNG file refused with the option on
// brings no advice to turn it on.
bool PngReadingIsOff(const Roster& roster);

#endif
