// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron-thumbnailer: a desktop's thumbnail of an MNG or JNG file.

#include "Arguments.h"
#include "Thumbnail.h"

#include "io/OutputFile.h"

#include <FindDirectory.h>

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
	// A write past a file-size limit fails and is cleaned up instead.
	signal(SIGXFSZ, SIG_IGN);

	ThumbnailerArguments arguments;
	std::string error;
	if (!ParseThumbnailerArguments(argc, argv, &arguments, &error)) {
		fprintf(stderr, "kaviron-thumbnailer: %s\n"
			"Try 'kaviron-thumbnailer --help'.\n", error.c_str());
		return 2;
	}
	if (arguments.help) {
		fputs(kThumbnailerUsage, stdout);
		return 0;
	}
	if (arguments.version) {
		printf("kaviron-thumbnailer %s\n", KAVIRON_VERSION);
		return 0;
	}

	// The add-on reads its settings and never saves them here; what it
	// prints goes with the program's own complaints.
	set_settings_directory_made(false);
	fflush(stdout);
	dup2(STDERR_FILENO, STDOUT_FILENO);
	setvbuf(stdout, NULL, _IOLBF, 0);
	// The desktop ends a thumbnailer that takes too long with SIGTERM.
	RemovePartialFilesOnInterruption();

	std::string failure = WriteThumbnail(arguments.input, arguments.output,
		arguments.size);
	if (!failure.empty()) {
		fprintf(stderr, "kaviron-thumbnailer: %s\n", failure.c_str());
		return 1;
	}
	return 0;
}
