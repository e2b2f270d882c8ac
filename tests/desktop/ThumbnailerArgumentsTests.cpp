// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The thumbnailer's command line and the inputs it names: tables of what
// each must give.

#include "thumbnailer/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the thumbnailer's argument parser and its reading of input names against tables, each row
// giving the exact error text and the values expected. Parse turns a row's words into the argc and
// argv that a main function receives and passes them on, while InputPath is called directly. Each
// row starts with fresh result objects, so none depends on the row before it. An empty error text
// stands for success in both tables.
bool Parse(const std::vector<std::string>& arguments,
	ThumbnailerArguments* parsed, std::string* error)
{
	// Word 0 is the program's name, as in a real argv, so the rows list only what follows it.
	std::vector<std::string> words = { "kaviron-thumbnailer" };
	words.insert(words.end(), arguments.begin(), arguments.end());
	// These pointers reach into the strings held by words, so words must be complete before the
	// loop and must outlive the call. Taking each word by reference matters too: a copy would
	// leave a pointer to a string already destroyed.
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(&word[0]);
	// The closing null pointer is not counted in argc: four arguments make words.size() 5, while
	// argv holds six pointers.
	argv.push_back(NULL);
	return ParseThumbnailerArguments((int)words.size(), argv.data(), parsed,
		error);
}

// The size may stand apart, joined to -s or after --size=, and may come before or after the names.
// After --, a word with a leading dash is a name. Both ends of the range are tried from each side:
// 1 and 4096 pass, 0 and 4097 are refused.
TEST(ThumbnailerArguments, TakesTheSizeTheInputAndTheOutput)
{
	const struct {
		std::vector<std::string> arguments;
		const char* error;		// "" when accepted
		uint32 size;
		const char* input;
		const char* output;
	} kCases[] = {
		{ { "-s", "256", "in.mng", "out.png" }, "", 256, "in.mng", "out.png" },
		{ { "-s128", "/a/in.jng", "/tmp/out" }, "", 128, "/a/in.jng",
			"/tmp/out" },
		{ { "--size=1024", "file:///a/b%20c.mng", "o" }, "", 1024,
			"/a/b c.mng", "o" },
		{ { "in.mng", "out.png", "-s", "4096" }, "", 4096, "in.mng",
			"out.png" },
		{ { "-s", "1", "--", "-in.mng", "out.png" }, "", 1, "-in.mng",
			"out.png" },
		{ { "in.mng", "out.png" }, "-s SIZE is needed", 0, "", "" },
		{ { "-s", "0", "in.mng", "out.png" }, "the size is a number of pixels"
			" from 1 to 4096, not '0'", 0, "", "" },
		{ { "-s", "4097", "in.mng", "out.png" }, "the size is a number of"
			" pixels from 1 to 4096, not '4097'", 0, "", "" },
		{ { "-s", "12x", "in.mng", "out.png" }, "the size is a number of"
			" pixels from 1 to 4096, not '12x'", 0, "", "" },
		{ { "-s", "-5", "in.mng", "out.png" }, "the size is a number of"
			" pixels from 1 to 4096, not '-5'", 0, "", "" },
		{ { "in.mng", "-s" }, "-s needs a size", 0, "", "" },
		{ { "-s", "64", "in.mng" }, "give one INPUT and one OUTPUT", 0, "", "" },
		{ { "-s", "64", "a", "b", "c" }, "give one INPUT and one OUTPUT", 0, "",
			"" },
		{ { "-s", "64", "in.mng", "" }, "the OUTPUT name is empty", 0, "", "" },
		{ { "-x", "-s", "64", "a", "b" }, "unknown option '-x'", 0, "", "" },
		{ { "--bogus", "-s", "64", "a", "b" }, "unknown option '--bogus'", 0,
			"", "" },
		{ { "-s", "64", "http://host/a.mng", "b" }, "http://host/a.mng: only"
			" file:// URIs are read", 0, "", "" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		ThumbnailerArguments parsed;
		std::string error;
		bool accepted = Parse(test.arguments, &parsed, &error);
		EXPECT_EQ(error, test.error);
		// The return value and the message must agree: true exactly when the row expects no error
		// text.
		EXPECT_EQ(accepted, test.error[0] == '\0');
		// After a refusal the parsed fields are not compared, so the 0 and the empty names in
		// those rows are only fillers.
		if (!accepted)
			continue;
		EXPECT_EQ(parsed.size, test.size);
		EXPECT_EQ(parsed.input, test.input);
		EXPECT_EQ(parsed.output, test.output);
	}

	// Asking for help or the version is accepted without the size and names that are otherwise
	// required.
	ThumbnailerArguments help;
	std::string error;
	EXPECT_TRUE(Parse({ "--help" }, &help, &error));
	EXPECT_TRUE(help.help);
	ThumbnailerArguments version;
	EXPECT_TRUE(Parse({ "-V" }, &version, &error));
	EXPECT_TRUE(version.version);
}

TEST(ThumbnailerInput, IsAPathOrTheFileOfAFileURI)
{
	const struct {
		const char* input;
		const char* path;		// NULL when refused
		const char* error;
	} kCases[] = {
		// Paths stay as written, whatever they hold.
		{ "/pictures/a b.mng", "/pictures/a b.mng", "" },
		{ "relative/a%20b.mng", "relative/a%20b.mng", "" },
		{ "file:/single-slash.mng", "file:/single-slash.mng", "" },
		{ "a:b.jng", "a:b.jng", "" },
		{ "", NULL, "the INPUT name is empty" },
		// URIs: the scheme in any case, no host or localhost, escapes.
		{ "file:///pictures/a%20b.mng", "/pictures/a b.mng", "" },
		{ "FILE:///x.mng", "/x.mng", "" },
		{ "file://localhost/x.mng", "/x.mng", "" },
		{ "file://LocalHost/x.mng", "/x.mng", "" },
		{ "file:///%C3%A9t%c3%a9.mng", "/\xC3\xA9t\xC3\xA9.mng", "" },
		{ "file:///100%25.mng", "/100%.mng", "" },
		{ "file:///raw \xC3\xA9.mng", "/raw \xC3\xA9.mng", "" },
		{ "file:///", "/", "" },
		{ "file://", NULL, "file://: the URI names no file" },
		{ "file://host/x.mng", NULL,
			"file://host/x.mng: the file is on another host, host" },
		// What follows the two slashes is the host, never a relative path.
		{ "file://relative.mng", NULL,
			"file://relative.mng: the file is on another host, relative.mng" },
		{ "file:///x.mng?size=2", NULL, "file:///x.mng?size=2: a file URI"
			" with a query or a fragment names no file" },
		{ "file:///x.mng#frame", NULL, "file:///x.mng#frame: a file URI"
			" with a query or a fragment names no file" },
		{ "file:///a%2Fb.mng", NULL,
			"file:///a%2Fb.mng: an escaped slash names no file" },
		{ "file:///a%2fb.mng", NULL,
			"file:///a%2fb.mng: an escaped slash names no file" },
		{ "file:///a%00.mng", NULL,
			"file:///a%00.mng: an escaped NUL byte names no file" },
		{ "file:///a%zz.mng", NULL, "file:///a%zz.mng: a malformed %-escape" },
		{ "file:///a%4", NULL, "file:///a%4: a malformed %-escape" },
		{ "file:///a%", NULL, "file:///a%: a malformed %-escape" },
		// Only file URIs.
		{ "http://example.org/a.mng", NULL,
			"http://example.org/a.mng: only file:// URIs are read" },
		{ "smb://server/share/a.mng", NULL,
			"smb://server/share/a.mng: only file:// URIs are read" },
		{ "files:///a.mng", NULL,
			"files:///a.mng: only file:// URIs are read" },
		{ "x-gvfs+file:///a.mng", NULL,
			"x-gvfs+file:///a.mng: only file:// URIs are read" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.input);
		// A marker rather than an empty string, so that a refusal which cleared or half filled
		// path would show up below.
		std::string path = "(unchanged)";
		std::string error;
		bool taken = InputPath(test.input, &path, &error);
		EXPECT_EQ(taken, test.path != NULL);
		EXPECT_EQ(error, test.error);
		if (test.path != NULL) {
			EXPECT_EQ(path, test.path);
		} else {
			EXPECT_EQ(path, "(unchanged)");
		}
	}
}

}	// namespace
