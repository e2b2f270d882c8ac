// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron: uses a translator add-on as the Translation Kit does.

#include "command/Commands.h"
#include "command/Options.h"

#include <signal.h>
#include <stdio.h>

#include <string>

int main(int argc, char** argv)
{
	// Past a file-size limit a write then fails with EFBIG, which is
	// reported and cleaned up like a full disk, instead of killing us with
	// the temporary file left behind.
	signal(SIGXFSZ, SIG_IGN);

	Options options;
	std::string error;
	if (!ParseOptions(argc, argv, &options, &error)) {
		fprintf(stderr, "%s\nTry 'kaviron --help'.\n", error.c_str());
		return 2;
	}
	return RunCommand(options);
}
