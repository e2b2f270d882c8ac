// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngSettings.h"

#include <OS.h>
#include <string.h>

// Matches level names exactly, case included, leaving *compression untouched when none fits, and
// settles how many threads to use.
bool ParsePngCompression(const char* text, PngCompression* compression)
{
	if (strcmp(text, "fast") == 0)
		*compression = kCompressionFast;
	else if (strcmp(text, "default") == 0)
		*compression = kCompressionDefault;
	else if (strcmp(text, "best") == 0)
		*compression = kCompressionBest;
	else
		return false;
	return true;
}

int PngThreads(const PngSettings& settings)
{
	// Zero and negative values alike fall through to the system's CPU count.
	if (settings.threads > 0)
		return settings.threads;
	system_info info;
	get_system_info(&info);
	return (int)info.cpu_count;
}
