// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef THUMBNAILER_ARGUMENTS_H
#define THUMBNAILER_ARGUMENTS_H

// kaviron-thumbnailer's command line, as the desktop's thumbnail entry
// gives it: -s SIZE INPUT OUTPUT, INPUT a path or a file:// URI.

#include <SupportDefs.h>

#include <string>

// The largest size asked for that is taken: past the largest size the
// desktops ask for (1024), and well within what a PNG and memory hold.
const uint32 kMaxThumbnailSize = 4096;

struct ThumbnailerArguments {
	bool help = false;
	bool version = false;
	uint32 size = 0;
	std::string input;		// a path, the URI's when one was given
	std::string output;
};

// Reads argv[1...]: -s SIZE (or --size=SIZE), SIZE from 1 to
// kMaxThumbnailSize, then INPUT and OUTPUT; -h and --help, -V and
// --version alone. False, with error set to one line saying why, for a
// command line that is wrong.
bool ParseThumbnailerArguments(int argc, char* const* argv,
	ThumbnailerArguments* arguments, std::string* error);

// The file an INPUT names: a path as it is written, or the path of a
// file:// URI (the scheme in any case; no host, or localhost) with its
// percent-escapes decoded. False, with error set, for any other URI (a
// word of letters, digits, '+', '-' or '.' before "://"), for a file on
// another host, for a query or a fragment (GIO writes a '?' or '#' of a
// file's name escaped), for an escape that is malformed or stands for a
// NUL byte or a slash (which no file name can hold, and which would change
// what the path names), and for an empty path.
bool InputPath(const std::string& input, std::string* path,
	std::string* error);

// The text of --help.
extern const char kThumbnailerUsage[];

#endif
