// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DataOutput.h"

#include <fcntl.h>
#include <unistd.h>

bool SendNoticesToStandardError(RunContext* run)
{
	fflush(stdout);
	int data = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
	if (data < 0)
		return false;
	FILE* stream = fdopen(data, "w");
	if (stream == NULL || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
		if (stream != NULL)
			fclose(stream);
		else
			close(data);
		return false;
	}
	// Line by line, so that an add-on's lines and the host's own keep
	// their order on standard error.
	setvbuf(stdout, NULL, _IOLBF, 0);
	run->data = stream;
	run->pictureOutput = data;
	return true;
}
