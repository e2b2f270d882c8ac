// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Reports.h"

#include <stdio.h>

// Builds the text of kaviron's messages from status codes, sizes and file names. ReadFailure and
// WriteFailure put the words of StatusText into a ReportLine, and Refusal may add a second line
// with a hint. The functions return strings and print nothing; the one state kept between calls is
// the PngHint the caller passes in.
std::string StatusText(status_t status)
{
	switch (status) {
		case B_OK: return "no error";
		case B_NO_MEMORY: return "out of memory";
		case B_IO_ERROR: return "input/output error";
		case B_PERMISSION_DENIED: return "permission denied";
		case B_BAD_VALUE: return "invalid name";
		case B_ENTRY_NOT_FOUND: return "no such file or directory";
		case B_FILE_EXISTS: return "file exists";
		case B_NAME_TOO_LONG: return "name too long";
		case B_NOT_A_DIRECTORY: return "not a directory";
		case B_IS_A_DIRECTORY: return "is a directory";
		case B_DEVICE_FULL: return "no space left on device";
		case B_FILE_TOO_LARGE: return "file too large";
		case B_READ_ONLY_DEVICE: return "read-only file system";
		case B_NO_MORE_FDS: return "too many open files";
		case B_CROSS_DEVICE_LINK: return "cross-device link";
		case B_LINK_LIMIT: return "too many levels of symbolic links";
		case B_BUSTED_PIPE: return "broken pipe";
		case B_DEVICE_NOT_FOUND: return "no such device or address";
		case B_NO_TRANSLATOR: return "no translator accepts this file";
		// Other codes are shown as eight hex digits, so -1 reads "error 0xffffffff"; with the
		// terminator that takes 17 of the 32 bytes.
		default: {
			char text[32];
			snprintf(text, sizeof(text), "error 0x%08x", (unsigned)status);
			return text;
		}
	}
}

std::string Dimensions(uint32 width, uint32 height)
{
	return std::to_string(width) + " x " + std::to_string(height);
}

std::string ReportLine(const std::string& file, const std::string& what)
{
	return "kaviron: " + file + ": " + what;
}

std::string ReadFailure(const std::string& file, status_t status)
{
	return ReportLine(file, "cannot read: " + StatusText(status));
}

std::string WriteFailure(const std::string& file, status_t status)
{
	return ReportLine(file, "cannot write: " + StatusText(status));
}

// The hint is used up by the first refused PNG file even if the option proves to be on, and
// optionIsOff is then not asked again. The atomic exchange lets just one of several threads get
// past it. For other files the hint is not touched.
std::string Refusal(const std::string& file, bool isPNG, PngHint* hint)
{
	std::string line = ReportLine(file, "no translator accepts this file");
	// Only the first refused PNG file asks: the option does not change
	// during a run.
	if (isPNG && !hint->given.exchange(true)
		&& (!hint->optionIsOff || hint->optionIsOff())) {
		line += "\nkaviron: PNG files are read only when the option"
			" \"Handle PNG files also?\" is on; turn it on with"
			" 'kaviron --config'";
	}
	return line;
}
