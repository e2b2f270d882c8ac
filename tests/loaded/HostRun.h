// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef LOADED_HOST_RUN_H
#define LOADED_HOST_RUN_H

// What the tests of the built host share: the program, a run of it, and
// the texts and inputs several of them hold it to.

#include "fixtures/Process.h"
#include "testing/Paths.h"
#include "testing/Streams.h"

#include <string>
#include <vector>

inline std::string Translate()
{
	return BuildPath("kaviron");
}

inline ProgramOutcome Host(const std::vector<std::string>& arguments,
	const Environment& environment = {})
{
	return RunProgram(Translate(), arguments, environment);
}

// A settings file with the PNG option on, as the add-on writes it.
const char kSettingsOn[] = "#Kaviron settings version 1.08\nhandlePNG = 1\n";

// What the host adds when it refused a PNG file while the option is off.
const char kPNGHint[] = "kaviron: PNG files are read only when the option"
	" \"Handle PNG files also?\" is on; turn it on with 'kaviron --config'";

inline std::string Text(const Bytes& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// An MNG of two frames whose closing chunk has a wrong checksum: Identify
// takes it, Translate prints the decoder's complaint and still gives the
// picture.
inline Bytes DamagedMNG()
{
	Bytes stream = AnimatedMNG(6, 4, 2, 100);
	return Join({ Truncated(stream, stream.size() - 12),
		ChunkWithBadCrc("MEND", {}) });
}

#endif
