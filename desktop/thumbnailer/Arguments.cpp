// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Arguments.h"

#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <stdlib.h>
#include <strings.h>

const char kThumbnailerUsage[] =
	"usage: kaviron-thumbnailer -s SIZE INPUT OUTPUT\n"
	"\n"
	"Writes a PNG thumbnail of the MNG or JNG file INPUT (a path or a\n"
	"file:// URI) to OUTPUT: the still picture the Kaviron add-on gives,\n"
	"scaled down so that its longer edge is at most SIZE pixels (1 to 4096),\n"
	"never up. Nothing is written when the picture cannot be read.\n"
	"\n"
	"  -s, --size SIZE  the longest edge the thumbnail may have\n"
	"  -V, --version    print the version\n"
	"  -h, --help       print this text\n";

namespace {

bool IsSchemeCharacter(char c)
{
	// The cast matters for bytes above 127: isalnum is undefined for a negative char.
	return isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.';
}

// The length of the scheme before "://" at the start of text; 0 when text
// does not start with one.
size_t SchemeLength(const std::string& text)
{
	size_t length = 0;
	while (length < text.size() && IsSchemeCharacter(text[length]))
		length++;
	if (length == 0 || !isalpha((unsigned char)text[0])
		|| text.compare(length, 3, "://") != 0) {
		return 0;
	}
	return length;
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

bool ReadSize(const char* text, uint32* size, std::string* error)
{
	char* end;
	errno = 0;
	unsigned long value = strtoul(text, &end, 10);
	// The first character is checked because strtoul itself would take spaces, a sign or an empty
	// string; leading zeros are refused with them. errno catches a number too large for unsigned
	// long.
	if (*text < '1' || *text > '9' || *end != '\0' || errno != 0
		|| value > kMaxThumbnailSize) {
		*error = "the size is a number of pixels from 1 to "
			+ std::to_string(kMaxThumbnailSize) + ", not '" + text + "'";
		return false;
	}
	*size = (uint32)value;
	return true;
}

}	// namespace


bool ParseThumbnailerArguments(int argc, char* const* argv,
	ThumbnailerArguments* arguments, std::string* error)
{
	const struct option kLongOptions[] = {
		{ "size", required_argument, NULL, 's' },
		{ "help", no_argument, NULL, 'h' },
		{ "version", no_argument, NULL, 'V' },
		{ NULL, 0, NULL, 0 }
	};
	// Keeps getopt from printing its own messages; the caller gets them through error.
	opterr = 0;
	// In glibc, 0 also resets the scan's internal state, so the function can be called more than
	// once in a process.
	optind = 0;
	bool sized = false;
	// The leading colon makes a missing size come back as ':' and not as '?', which gives it its
	// own message.
	for (int value; (value = getopt_long(argc, argv, ":s:hV", kLongOptions,
			NULL)) != -1;) {
		switch (value) {
			case 's':
				if (!ReadSize(optarg, &arguments->size, error))
					return false;
				sized = true;
				break;
			case 'h':
				arguments->help = true;
				return true;
			case 'V':
				arguments->version = true;
				return true;
			case ':':
				*error = "-s needs a size";
				return false;
			default:
				// getopt gives a short option's letter, 0 for a long name.
				*error = "unknown option '" + (optopt != 0
					? std::string("-") + (char)optopt
					: std::string(argv[optind - 1])) + "'";
				return false;
		}
	}
	if (!sized) {
		*error = "-s SIZE is needed";
		return false;
	}
	if (argc - optind != 2) {
		*error = "give one INPUT and one OUTPUT";
		return false;
	}
	// Taken as a plain path: only the input may be a URI.
	arguments->output = argv[optind + 1];
	if (arguments->output.empty()) {
		*error = "the OUTPUT name is empty";
		return false;
	}
	return InputPath(argv[optind], &arguments->input, error);
}

bool InputPath(const std::string& input, std::string* path,
	std::string* error)
{
	size_t scheme = SchemeLength(input);
	if (scheme == 0) {
		if (input.empty()) {
			*error = "the INPUT name is empty";
			return false;
		}
		*path = input;
		return true;
	}
	if (scheme != 4 || strncasecmp(input.c_str(), "file", 4) != 0) {
		*error = input + ": only file:// URIs are read";
		return false;
	}
	std::string rest = input.substr(scheme + 3);
	size_t slash = rest.find('/');
	std::string host = rest.substr(0, slash);
	if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) {
		*error = input + ": the file is on another host, " + host;
		return false;
	}
	if (slash == std::string::npos) {
		*error = input + ": the URI names no file";
		return false;
	}
	std::string encoded = rest.substr(slash);
	// Checked before decoding, so a name that contains one of these can still be given, as %3F or
	// %23.
	if (encoded.find_first_of("?#") != std::string::npos) {
		*error = input + ": a file URI with a query or a fragment names no"
			" file";
		return false;
	}
	std::string decoded;
	for (size_t i = 0; i < encoded.size(); i++) {
		if (encoded[i] != '%') {
			decoded += encoded[i];
			continue;
		}
		// Both digits have to be inside the string: "/a%2" fails here. A bad first digit makes low
		// -1 too, so one test covers both.
		int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
		int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
		if (low < 0) {
			*error = input + ": a malformed %-escape";
			return false;
		}
		char c = (char)(high * 16 + low);
		// A NUL would cut the name short for C functions, and a slash would split one name into
		// two.
		if (c == '\0' || c == '/') {
			*error = input + ": an escaped " + (c == '/' ? "slash" : "NUL byte")
				+ " names no file";
			return false;
		}
		decoded += c;
		// With the loop's own step this passes the whole escape, so it is decoded once: "%2541"
		// gives "%41", not "A".
		i += 2;
	}
	*path = decoded;
	return true;
}
