// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron's command line read into its options: one table of argument
// vectors and what each must give.

#include "command/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the arguments, then what they must give. Rows are filled by position, so
// the order of the fields is fixed, and a new one belongs at the end with a default, or the
// existing rows shift. The last five have defaults and may be left off, but a row that needs a
// late one must spell out those before it: the row for --frame 7 writes kCompressionDefault, false
// and "" just to reach frame.
struct OptionsCase {
	std::vector<std::string> arguments;	// after the program's name
	// "" when the line is accepted, else the message it is refused with.
	std::string error;
	// From here on the fields count only for an accepted line. A refused row still has to fill
	// those without a default, and puts kConvert, empty strings and 0 there, which nothing
	// compares.
	Command command;
	// The operands in the order given, wherever the options stood between them. A lone "-" stays
	// in the list, and so does "-odd.mng" after "--".
	std::vector<std::string> files;
	// Only what --format said. A format that follows from the output's name is not recorded here:
	// "in.mng" "out.png" leaves it empty.
	std::string format;
	std::string directory;
	// 0 stands both for a line without -j and for --jobs=0, so these rows cannot tell the two
	// apart.
	int jobs;
	// The last of -q and -v wins, within a cluster as well as between words: -qv gives kVerbose,
	// -vq gives kQuiet.
	Verbosity verbosity;
	std::string addOn;
	PngCompression compression = kCompressionDefault;
	// Set by --animate alone. A row with --format=apng expects false here and "apng" in format.
	bool animate = false;
	// The directory given to --frames, kept apart from the one given to -o; the two options
	// exclude each other.
	std::string frames = "";
	// 0 means that no --frame was given. Frame numbers start at 1, so no real frame can be
	// mistaken for it.
	uint64 frame = 0;
	// In bytes, with the suffix already worked out: "1G" must arrive as 1 << 30. 0 means that the
	// line set no limit.
	uint64 maxOutput = 0;
};

// Reads arguments the way main does.
bool Parse(const std::vector<std::string>& arguments, Options* options,
	std::string* error)
{
	// The program's name takes the place of argv[0], so the row's arguments begin at index 1 as
	// they do in main. The copy also gives writable strings, which a char* argv needs and the
	// const row cannot provide.
	std::vector<std::string> words = { "kaviron" };
	words.insert(words.end(), arguments.begin(), arguments.end());
	std::vector<char*> argv;
	// The loop must go by reference, because argv points into the strings of words themselves;
	// pointers into a per-turn copy would dangle. For the same reason words must not grow after
	// this, as moving its strings could move their characters. An empty argument, such as the
	// value in --compression "", still gives a valid pointer to its terminator.
	for (std::string& word : words)
		argv.push_back(&word[0]);
	// The null pointer that ends main's argv. It is not an argument, which is why the count passed
	// on is the size of words and not that of argv: one argument makes a count of 2 and three
	// pointers.
	argv.push_back(NULL);
	// The strings and the pointers to them end with this call, so whatever the caller reads from
	// options afterwards must not point into them.
	return ParseOptions((int)words.size(), argv.data(), options, error);
}

// Every row is parsed on its own and then takes one of two ways: a refused line is checked for its
// exact message, an accepted one for every field of the row. The messages are compared whole, so
// rewording one in the parser means changing its rows here. They quote the option as it was typed,
// as in '--co' for an ambiguous abbreviation, or -j against --jobs.
TEST(Options, ReadAsGNUProgramsReadThem)
{
	// Short names for the two commonest values, to keep the rows narrow. In a refused row kConvert
	// says nothing about the command.
	const Command kConvert = kCommandConvert;
	const Verbosity kPlain = kNormal;
	// An example of a full row: --frame=2 --format=bits -o d a.mng is accepted with the command
	// kCommandBatch, the file a.mng, the format "bits", the directory "d", 0 jobs and frame 2.
	// Giving -o makes it a batch even for a single input.
	const OptionsCase kCases[] = {
		{ { "in.mng", "out.png" }, "", kConvert, { "in.mng", "out.png" }, "",
			"", 0, kPlain, "" },
		// Values attached, after '=', or as the next word.
		{ { "--format=bits", "a", "b" }, "", kConvert, { "a", "b" }, "bits", "",
			0, kPlain, "" },
		{ { "--format", "png", "a", "b" }, "", kConvert, { "a", "b" }, "png",
			"", 0, kPlain, "" },
		{ { "--compression=fast", "a", "b.png" }, "", kConvert,
			{ "a", "b.png" }, "", "", 0, kPlain, "", kCompressionFast },
		{ { "a", "b.png", "--compression", "best" }, "", kConvert,
			{ "a", "b.png" }, "", "", 0, kPlain, "", kCompressionBest },
		{ { "--compr=default", "-o", "d", "a" }, "", kCommandBatch, { "a" }, "",
			"d", 0, kPlain, "", kCompressionDefault },
		{ { "-oDIR", "a", "b" }, "", kCommandBatch, { "a", "b" }, "", "DIR", 0,
			kPlain, "" },
		{ { "-o", "DIR", "a" }, "", kCommandBatch, { "a" }, "", "DIR", 0,
			kPlain, "" },
		{ { "--output-dir=DIR", "a" }, "", kCommandBatch, { "a" }, "", "DIR", 0,
			kPlain, "" },
		{ { "-j4", "-o", "d", "a" }, "", kCommandBatch, { "a" }, "", "d", 4,
			kPlain, "" },
		{ { "--jobs=0", "-o", "d", "a" }, "", kCommandBatch, { "a" }, "", "d",
			0, kPlain, "" },
		{ { "--jobs", "12", "-o", "d", "a" }, "", kCommandBatch, { "a" }, "",
			"d", 12, kPlain, "" },
		// Options after the files, clustered, abbreviated.
		{ { "a", "b.png", "-qv" }, "", kConvert, { "a", "b.png" }, "", "", 0,
			kVerbose, "" },
		{ { "-vq", "a", "b.png" }, "", kConvert, { "a", "b.png" }, "", "", 0,
			kQuiet, "" },
		{ { "--verbose", "a", "--quiet", "b.png" }, "", kConvert,
			{ "a", "b.png" }, "", "", 0, kQuiet, "" },
		{ { "-q", "-v", "a", "b.png" }, "", kConvert, { "a", "b.png" }, "", "",
			0, kVerbose, "" },
		{ { "--verb", "--form=png", "a", "b" }, "", kConvert, { "a", "b" },
			"png", "", 0, kVerbose, "" },
		// -- ends the options; - is a file.
		{ { "--", "-odd.mng", "--out.png" }, "", kConvert,
			{ "-odd.mng", "--out.png" }, "", "", 0, kPlain, "" },
		{ { "-", "--format", "bits", "-" }, "", kConvert, { "-", "-" }, "bits",
			"", 0, kPlain, "" },
		{ { "--addon=k2.so", "--identify", "-" }, "", kCommandIdentify, { "-" },
			"", "", 0, kPlain, "k2.so" },
		{ { "--list" }, "", kCommandList, {}, "", "", 0, kPlain, "" },
		{ { "--info" }, "", kCommandInfo, {}, "", "", 0, kPlain, "" },
		{ { "--config", "--print" }, "", kCommandConfig, {}, "", "", 0, kPlain,
			"" },
		{ { "-V" }, "", kCommandVersion, {}, "", "", 0, kPlain, "" },
		{ { "--version", "--list" }, "", kCommandVersion, {}, "", "", 0, kPlain,
			"" },
		{ { "--info", "-h" }, "", kCommandHelp, {}, "", "", 0, kPlain, "" },

		// Animations: every frame into a directory, or one animated PNG.
		{ { "--frames", "out", "a.mng", "b.mng" }, "", kCommandFrames,
			{ "a.mng", "b.mng" }, "", "", 0, kPlain, "", kCompressionDefault,
			false, "out" },
		{ { "--frames=out", "--compression=fast", "a.mng" }, "",
			kCommandFrames, { "a.mng" }, "", "", 0, kPlain, "",
			kCompressionFast, false, "out" },
		// --frame shares --frames' first letters: neither is abbreviated
		// to them.
		{ { "--frames", "out", "-q", "a.mng" }, "", kCommandFrames, { "a.mng" },
			"", "", 0, kQuiet, "", kCompressionDefault, false, "out" },
		{ { "--frame", "7", "a.mng", "b.png" }, "", kConvert,
			{ "a.mng", "b.png" }, "", "", 0, kPlain, "", kCompressionDefault,
			false, "", 7 },
		{ { "--frame=2", "--format=bits", "-o", "d", "a.mng" }, "",
			kCommandBatch, { "a.mng" }, "bits", "d", 0, kPlain, "",
			kCompressionDefault, false, "", 2 },
		{ { "--frame", "07", "a", "b.png" }, "kaviron: --frame takes a"
			" frame's number, from 1, not '07'", kConvert, {}, "", "", 0,
			kPlain, "" },
		{ { "--frame", "3", "--identify", "a" }, "kaviron: --frame and"
			" --identify do not go together", kConvert, {}, "", "", 0, kPlain,
			"" },
		{ { "--frame", "3", "--format=gif", "a", "b" }, "kaviron: --frame"
			" makes a still of one frame: --format png or bits, without"
			" --animate", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--frame", "3", "a", "b.webp" }, "kaviron: b.webp: --frame"
			" makes a still of one frame; name it .png or .bits", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--max-output", "1G", "--frames", "out", "a.mng" }, "",
			kCommandFrames, { "a.mng" }, "", "", 0, kPlain, "",
			kCompressionDefault, false, "out", 0, 1ull << 30 },
		{ { "--max-output=1", "a.mng", "b.gif" }, "", kConvert,
			{ "a.mng", "b.gif" }, "", "", 0, kPlain, "", kCompressionDefault,
			false, "", 0, 1 },
		{ { "--format=webp", "a.mng", "b" }, "", kConvert, { "a.mng", "b" },
			"webp", "", 0, kPlain, "" },
		{ { "--format=gif", "a.mng", "b" }, "", kConvert, { "a.mng", "b" },
			"gif", "", 0, kPlain, "" },
		{ { "--format=apng", "a.mng", "b" }, "", kConvert, { "a.mng", "b" },
			"apng", "", 0, kPlain, "" },
		{ { "--animate", "a.mng", "b.png" }, "", kConvert, { "a.mng", "b.png" },
			"", "", 0, kPlain, "", kCompressionDefault, true },
		{ { "--animate", "--format", "png", "a.mng", "-" }, "", kConvert,
			{ "a.mng", "-" }, "png", "", 0, kPlain, "", kCompressionDefault,
			true },
		{ { "--animate", "a.mng", "-" }, "", kConvert, { "a.mng", "-" }, "", "",
			0, kPlain, "", kCompressionDefault, true },
		{ { "--anim", "-o", "d", "a.mng" }, "", kCommandBatch, { "a.mng" }, "",
			"d", 0, kPlain, "", kCompressionDefault, true },
		{ { "--format", "apng", "-o", "d", "a.mng" }, "", kCommandBatch,
			{ "a.mng" }, "apng", "d", 0, kPlain, "" },

		{ { "--bogus" }, "kaviron: unknown option '--bogus'", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--bogus=1", "a", "b" }, "kaviron: unknown option '--bogus'",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "-x", "a", "b" }, "kaviron: unknown option '-x'", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "-qx", "a", "b" }, "kaviron: unknown option '-x'", kConvert, {},
			"", "", 0, kPlain, "" },
		// Abbreviations of several names say which, in the table's order.
		{ { "--i" }, "kaviron: option '--i' is ambiguous: --identify or"
			" --info", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--ver", "a", "b" }, "kaviron: option '--ver' is ambiguous:"
			" --verbose or --version", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "a", "b", "--co=x" }, "kaviron: option '--co' is ambiguous:"
			" --compression or --config", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--a", "a", "b" }, "kaviron: option '--a' is ambiguous:"
			" --animate or --addon", kConvert, {}, "", "", 0, kPlain, "" },
		// An unknown name that begins like several is still unknown.
		{ { "--infos" }, "kaviron: unknown option '--infos'", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "a", "b", "--compression" },
			"kaviron: option '--compression' needs a value", kConvert, {}, "",
			"", 0, kPlain, "" },
		{ { "a", "b", "--jobs" }, "kaviron: option '--jobs' needs a value",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "a", "-o" }, "kaviron: option '-o' needs a value", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--format=tiff", "a", "b" }, "kaviron: --format is png, apng,"
			" webp, gif or bits, not 'tiff'", kConvert, {}, "", "", 0, kPlain,
			"" },
		{ { "--compression=small", "a", "b" },
			"kaviron: --compression is fast, default or best, not 'small'",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--compression", "", "a", "b" },
			"kaviron: --compression is fast, default or best, not ''",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "-j", "-1", "-o", "d", "a" },
			"kaviron: -j takes a number from 0 to 1024, not '-1'", kConvert,
			{}, "", "", 0, kPlain, "" },
		{ { "--jobs=4x", "-o", "d", "a" },
			"kaviron: --jobs takes a number from 0 to 1024, not '4x'",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--jobs=1025", "-o", "d", "a" },
			"kaviron: --jobs takes a number from 0 to 1024, not '1025'",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "a.mng", "-" }, "kaviron: -: the picture on standard output"
			" needs --format png or --format bits", kConvert, {}, "", "", 0,
			kPlain, "" },
		{ { "-o", "d", "a", "-" }, "kaviron: -: standard input has no name"
			" to give its output in a batch; convert it alone", kConvert, {},
			"", "", 0, kPlain, "" },
		// A name that says no format needs --format to say it.
		{ { "a.mng", "b.tiff" }, "kaviron: b.tiff: cannot tell the format"
			" from its name; name it .png, .apng, .webp, .gif or .bits, or give"
			" --format",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "a.mng", ".png" }, "kaviron: .png: cannot tell the format"
			" from its name; name it .png, .apng, .webp, .gif or .bits, or give"
			" --format",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--format=bits", "a.mng", "b.tiff" }, "", kConvert,
			{ "a.mng", "b.tiff" }, "bits", "", 0, kPlain, "" },
		{ { "--animate", "a.mng", "b.anim" }, "", kConvert,
			{ "a.mng", "b.anim" }, "", "", 0, kPlain, "", kCompressionDefault,
			true },
		{ { "a" }, "kaviron: give one INPUT and one OUTPUT, or -o DIR for"
			" several inputs", kConvert, {}, "", "", 0, kPlain, "" },
		{ {}, "kaviron: no files given", kConvert, {}, "", "", 0, kPlain,
			"" },
		{ { "--identify" }, "kaviron: --identify needs files", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--info", "a" }, "kaviron: --info takes no files", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--print" }, "kaviron: --print goes with --config", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--config", "a.mng" }, "kaviron: --config takes no files",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--list", "--info" }, "kaviron: --list and --info do not go"
			" together", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--frames", "out", "-o", "d", "a.mng" }, "kaviron: --frames and"
			" -o do not go together", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--frames", "out", "--format", "png", "a.mng" }, "kaviron:"
			" --frames writes PNG files; it takes no --format", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--frames", "out", "--animate", "a.mng" }, "kaviron: --animate"
			" and --frames do not go together", kConvert, {}, "", "", 0,
			kPlain, "" },
		{ { "--frames", "out", "--identify", "a.mng" }, "kaviron: --frames"
			" and --identify do not go together", kConvert, {}, "", "", 0,
			kPlain, "" },
		{ { "--frames", "out" }, "kaviron: --frames needs the files to"
			" play", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--frames=", "a.mng" }, "kaviron: --frames needs a directory"
			" name", kConvert, {}, "", "", 0, kPlain, "" },
		{ { "a.mng", "--frames" }, "kaviron: option '--frames' needs a value",
			kConvert, {}, "", "", 0, kPlain, "" },
		{ { "--frames", "out", "-" }, "kaviron: -: standard input has no"
			" name to give its frames; save it to a file first", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--animate", "a.mng", "b.bits" }, "kaviron: b.bits: --animate"
			" makes an animated PNG, not a bitmap stream", kConvert, {}, "", "",
			0, kPlain, "" },
		{ { "--animate", "--format=bits", "a.mng", "b" }, "kaviron:"
			" --animate makes an animated PNG, not --format bits", kConvert, {},
			"", "", 0, kPlain, "" },
		{ { "--animate", "--identify", "a.mng" }, "kaviron: --animate and"
			" --identify do not go together", kConvert, {}, "", "", 0, kPlain,
			"" },
	};
	for (const OptionsCase& test : kCases) {
		// Puts the row's arguments into each failure message; without it a failure would only name
		// a line shared by the whole table.
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		// New for each row, so that an option set by one line cannot satisfy the expectations of
		// the next, and the fields a line does not mention show their defaults.
		Options options;
		std::string error;
		bool accepted = Parse(test.arguments, &options, &error);
		// A non-empty message marks a row that must be refused. The continue keeps its filler
		// values away from the comparisons below.
		if (!test.error.empty()) {
			EXPECT_FALSE(accepted);
			EXPECT_EQ(error, test.error);
			continue;
		}
		// An assertion, not an expectation: the fields of a refused line mean nothing. It ends the
		// whole test, so the rows after a wrongly refused one do not run; the parser's message is
		// printed to say why.
		ASSERT_TRUE(accepted) << error;
		EXPECT_EQ(options.command, test.command);
		EXPECT_EQ(options.files, test.files);
		EXPECT_EQ(options.format, test.format);
		EXPECT_EQ(options.outputDirectory, test.directory);
		EXPECT_EQ(options.jobs, test.jobs);
		EXPECT_EQ(options.verbosity, test.verbosity);
		EXPECT_EQ(options.addOn, test.addOn);
		EXPECT_EQ(options.compression, test.compression);
		EXPECT_EQ(options.animate, test.animate);
		EXPECT_EQ(options.framesDirectory, test.frames);
		EXPECT_EQ(options.frame, test.frame);
		EXPECT_EQ(options.maxOutput, test.maxOutput);
	}
}

// A bare letter or one with iB counts in powers of 1024, one with B alone in powers of 1000, in
// either case of letter: "64K" is 65536, "64KB" is 64000. Signs, spaces, fractions and a suffix
// without a number are refused. The upper bound is tested from both sides: 4194304T is 2^22 times
// 2^40, or 2^62, and passes, while 4194305T does not. The row of twenty nines exceeds what 64 bits
// can hold even before any suffix.
TEST(Options, SizesReadAsTheyAreWritten)
{
	const struct {
		const char* text;
		// 0 is free to mark a refusal because "0" is itself refused, so no accepted size has that
		// value.
		uint64 bytes;	// 0: refused
	} kCases[] = {
		{ "1", 1 }, { "4096", 4096 }, { "64K", 64ull << 10 },
		{ "64k", 64ull << 10 }, { "64KiB", 64ull << 10 }, { "64KB", 64000 },
		{ "500M", 500ull << 20 }, { "500mb", 500000000 }, { "2G", 2ull << 30 },
		{ "2GiB", 2ull << 30 }, { "3TB", 3000000000000ull },
		{ "1T", 1ull << 40 }, { "4194304T", 1ull << 62 },
		{ "0", 0 }, { "", 0 }, { "-1", 0 }, { "+5", 0 }, { " 5", 0 },
		{ "5 M", 0 }, { "5MM", 0 }, { "1.5G", 0 }, { "G", 0 },
		{ "4194305T", 0 }, { "99999999999999999999", 0 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.text);
		// Starting from 0 exposes a parser that reports success without storing a size, since
		// every accepted row expects something else.
		uint64 bytes = 0;
		EXPECT_EQ(ParseSize(test.text, &bytes), test.bytes != 0);
		// After a refusal only the return value is checked; what is left in bytes is not part of
		// the test.
		if (test.bytes != 0) {
			EXPECT_EQ(bytes, test.bytes);
		}
	}
}

}	// namespace
