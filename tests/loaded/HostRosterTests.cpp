// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The host as a command-line program: the add-ons it finds on its search
// path and the one it chooses for a file, the conventions of its command
// line, standard input, and standard output carrying nothing but data.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "testing/Streams.h"
#include "HostRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {


std::string AddOn(const std::string& name)
{
	return name == "Kaviron.so" ? BuildPath(name)
		: BuildPath("tests/addons/" + name);
}

// Copies of built add-ons in folders of their own, for $TRANSLATORS: a
// copy, not a link, as dlopen takes two names of one file for one image.
class AddOnFolders {
public:
	// Folder index gets the add-on name, as file.
	void Put(int index, const std::string& name, const std::string& file = "")
	{
		std::string folder = Folder(index);
		mkdir(folder.c_str(), 0755);
		std::string content;
		ASSERT_TRUE(ReadWholeFile(AddOn(name), &content)) << name;
		ASSERT_TRUE(WriteWholeFile(folder + "/" + (file.empty() ? name : file),
			content));
	}

	void PutText(int index, const std::string& file, const std::string& text)
	{
		std::string folder = Folder(index);
		mkdir(folder.c_str(), 0755);
		ASSERT_TRUE(WriteWholeFile(folder + "/" + file, text));
	}

	std::string Folder(int index) const
	{
		return fRoot.Child("f" + std::to_string(index));
	}

	std::string Child(const std::string& name) const
	{
		return fRoot.Child(name);
	}

	// $TRANSLATORS naming these folders, in this order, and a settings
	// home of the test's own.
	Environment Variables(const std::vector<int>& folders)
	{
		fList.clear();
		for (int index : folders)
			fList += (fList.empty() ? "" : ":") + Folder(index);
		return { { "TRANSLATORS", fList.c_str() },
			{ "HOME", fRoot.Path().c_str() },
			{ "XDG_CONFIG_HOME", fRoot.Path().c_str() } };
	}

private:
	TemporaryDirectory fRoot;
	std::string fList;
};

Bytes SmallMNG()
{
	return AnimatedMNG(5, 3, 2, 10);
}

Bytes SmallPNG()
{
	PNGImage image(4, 2, kPNGRGB);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)(x * 50 + y * 20 + channel * 7);
	};
	return PNGStream(image);
}

// A bitmap stream's size as "W x H" and, for a 1 x 1 one, its pixel.
std::string Describe(const std::string& bits)
{
	if (bits.size() < 32 || BigEndian32(bits, 0) != 0x62697473)
		return "no bitmap stream (" + std::to_string(bits.size()) + " bytes)";
	float right, bottom;
	uint32_t rightBits = BigEndian32(bits, 12), bottomBits = BigEndian32(bits, 16);
	memcpy(&right, &rightBits, 4);
	memcpy(&bottom, &bottomBits, 4);
	std::string text = std::to_string((int)right + 1) + " x "
		+ std::to_string((int)bottom + 1);
	if (right == 0 && bottom == 0 && bits.size() == 36) {
		char pixel[16];
		snprintf(pixel, sizeof(pixel), " %02x%02x%02x%02x",
			(unsigned char)bits[35], (unsigned char)bits[34],
			(unsigned char)bits[33], (unsigned char)bits[32]);
		text += pixel;
	}
	return text;
}


TEST(HostRoster, SearchesTheFoldersInOrderAndSaysWhatItSkipped)
{
	AddOnFolders folders;
	folders.Put(1, "Kaviron.so");
	folders.PutText(1, "junk.so", "not an add-on\n");
	folders.Put(1, "no_version.so");
	// Hidden by the first folder's file of the same name.
	folders.Put(2, "sound.so", "Kaviron.so");
	folders.Put(2, "better.so");
	// Not candidates: a hidden file, a folder.
	folders.PutText(2, ".hidden.so", "not an add-on\n");
	ASSERT_EQ(mkdir(folders.Child("f2/sub.so").c_str(), 0755), 0);

	// Folder 0 does not exist.
	ProgramOutcome list = Host({ "--list" }, folders.Variables({ 0, 1, 2 }));
	ASSERT_TRUE(list.ExitedWith(0)) << list.Describe();
	EXPECT_EQ(list.errors, "");
	std::string one = folders.Folder(1), two = folders.Folder(2);
	std::vector<std::string> lines = Lines(list.output);
	std::vector<std::string> heads;
	for (const std::string& line : lines) {
		if (line.compare(0, 1, " ") != 0)
			heads.push_back(line.substr(0, line.find(": ")));
	}
	EXPECT_EQ(heads, std::vector<std::string>({ one + "/Kaviron.so",
		two + "/better.so", "skipped " + one + "/junk.so",
		"skipped " + one + "/no_version.so",
		"skipped " + two + "/Kaviron.so" })) << list.output;
	EXPECT_NE(list.output.find(one + "/Kaviron.so\n  Kaviron 1.08: libmng"
		" Version: 1.0.8\n  reads  'mng ' image/x-jng \"MNG File format\"\n"),
		std::string::npos) << list.output;
	EXPECT_NE(list.output.find("  writes 'bits' image/x-be-bitmap"
		" \"Be Bitmap Format\"\n"), std::string::npos) << list.output;
	EXPECT_NE(list.output.find("skipped " + one + "/junk.so: cannot load "),
		std::string::npos) << list.output;
	EXPECT_NE(list.output.find("skipped " + one + "/no_version.so: " + one
		+ "/no_version.so is not a usable translator: it does not export"
		" translatorVersion\n"), std::string::npos) << list.output;
	EXPECT_NE(list.output.find("skipped " + two + "/Kaviron.so: hidden by"
		" the Kaviron.so found before it\n"), std::string::npos)
		<< list.output;

	// The folders the other way round: the other Kaviron.so is used.
	ProgramOutcome reversed = Host({ "--info" }, folders.Variables({ 2, 1 }));
	ASSERT_TRUE(reversed.ExitedWith(0)) << reversed.Describe();
	EXPECT_NE(reversed.output.find("add-on:   " + two + "/Kaviron.so\nname:"
		"     Sample\n"), std::string::npos) << reversed.output;
	EXPECT_EQ(reversed.output.find(one + "/Kaviron.so"), std::string::npos);

	// Nothing usable: said, with what was skipped, and status 1.
	ProgramOutcome none = Host({ "--identify", "x.mng" },
		folders.Variables({ 0 }));
	EXPECT_TRUE(none.ExitedWith(1)) << none.Describe();
	EXPECT_EQ(none.output, "");
	EXPECT_EQ(none.errors, "kaviron: no translator add-on found in "
		+ folders.Folder(0) + "\n");
	ProgramOutcome emptyList = Host({ "--list" }, folders.Variables({ 0 }));
	EXPECT_TRUE(emptyList.ExitedWith(1)) << emptyList.Describe();
}

// Every add-on is asked; the highest quality times capability wins, the
// add-on found first on a tie. Kaviron answers 0.5 and 0.6 for an MNG.
TEST(HostRoster, TheBestAnswerTranslates)
{
	const struct {
		const char* name;
		std::vector<std::pair<int, const char*>> addOns;	// folder, add-on
		const char* chosen;		// "" when none accepts the file
		const char* picture;
	} kCases[] = {
		{ "a better rival", { { 1, "Kaviron.so" }, { 1, "better.so" } },
			"better.so", "1 x 1 ff0000ff" },
		{ "a worse rival", { { 1, "worse.so" }, { 2, "Kaviron.so" } },
			"Kaviron.so", "5 x 3" },
		{ "a tie, Kaviron first", { { 1, "Kaviron.so" }, { 2, "even.so" } },
			"Kaviron.so", "5 x 3" },
		{ "a tie, the rival first", { { 1, "even.so" }, { 2, "Kaviron.so" } },
			"even.so", "1 x 1 ffff0000" },
		{ "one refuses", { { 1, "refuser.so" }, { 1, "worse.so" } },
			"worse.so", "1 x 1 ff00ff00" },
		{ "all refuse", { { 1, "refuser.so" } }, "", "" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		AddOnFolders folders;
		for (const auto& addOn : test.addOns)
			folders.Put(addOn.first, addOn.second);
		Environment environment = folders.Variables({ 1, 2 });
		std::string input = folders.Child("in.mng");
		ASSERT_TRUE(WriteFileBytes(input, SmallMNG()));

		ProgramOutcome identify = Host({ "-v", "--identify", input },
			environment);
		ProgramOutcome convert = Host({ "--format=bits", input, "-" },
			environment);
		if (test.chosen[0] == '\0') {
			EXPECT_TRUE(identify.ExitedWith(1)) << identify.Describe();
			EXPECT_TRUE(convert.ExitedWith(1)) << convert.Describe();
			EXPECT_EQ(convert.output, "");
			EXPECT_EQ(convert.errors, "kaviron: " + input
				+ ": no translator accepts this file\n");
			continue;
		}
		std::string path;
		for (const auto& addOn : test.addOns) {
			if (std::string(addOn.second) == test.chosen)
				path = folders.Folder(addOn.first) + "/" + addOn.second;
		}
		ASSERT_TRUE(identify.ExitedWith(0)) << identify.Describe();
		// The add-on's path, then what the host's playback finds.
		EXPECT_NE(identify.output.find(" " + path + "  size "),
			std::string::npos) << identify.output;
		ASSERT_TRUE(convert.ExitedWith(0)) << convert.Describe();
		EXPECT_EQ(Describe(convert.output), test.picture);

		// Into a file Translate may already have written for the add-on
		// whose formats promised more: the file holds the chosen one's
		// picture alone.
		std::string file = folders.Child("out.bits");
		ProgramOutcome toFile = Host({ input, file }, environment);
		ASSERT_TRUE(toFile.ExitedWith(0)) << toFile.Describe();
		Bytes written = ReadFileBytes(file);
		EXPECT_EQ(std::string(written.begin(), written.end()), convert.output);
	}
}

TEST(HostRoster, TakesABareAddOnNameInTheWorkingFolder)
{
	TemporaryDirectory folder;
	std::string content;
	ASSERT_TRUE(ReadWholeFile(BuildPath("Kaviron.so"), &content));
	ASSERT_TRUE(WriteWholeFile(folder.Child("k2.so"), content));
	ProgramRun run;
	run.workingDirectory = folder.Path();
	run.arguments = { "--addon", "k2.so", "--info" };
	ProgramOutcome info = RunProgram(BuildPath("kaviron"), run);
	ASSERT_TRUE(info.ExitedWith(0)) << info.Describe();
	EXPECT_EQ(info.output.find("add-on:   k2.so\nname:     Kaviron\n"), 0u)
		<< info.output;

	// Not looked up on the library path, where the host's own libbe.so
	// would be found.
	run.arguments = { "--addon=libbe.so", "--info" };
	ProgramOutcome absent = RunProgram(BuildPath("kaviron"), run);
	EXPECT_TRUE(absent.ExitedWith(1)) << absent.Describe();
	EXPECT_EQ(absent.errors.find("kaviron: cannot load libbe.so: "), 0u)
		<< absent.errors;
}

TEST(HostCommandLine, FollowsTheUsualConventions)
{
	const struct {
		std::vector<std::string> arguments;
		int status;
		const char* output;		// NULL: not empty, checked by its start
		const char* outputStart;
		const char* errors;
	} kCases[] = {
		{ { "--version" }, 0, NULL,
			"kaviron 1.08\nadd-on Kaviron 1.08 (", "" },
		{ { "-V" }, 0, NULL, "kaviron 1.08\n", "" },
		{ { "--help" }, 0, NULL, "usage: kaviron ", "" },
		{ { "-h" }, 0, NULL, "usage: kaviron ", "" },
		{ { "--bogus" }, 2, "", NULL,
			"kaviron: unknown option '--bogus'\nTry 'kaviron --help'.\n" },
		{ { "-Z", "a", "b" }, 2, "", NULL,
			"kaviron: unknown option '-Z'\nTry 'kaviron --help'.\n" },
		{ { "--format" }, 2, "", NULL, "kaviron: option '--format' needs a"
			" value\nTry 'kaviron --help'.\n" },
		{ { "in.mng" }, 2, "", NULL, "kaviron: give one INPUT and one"
			" OUTPUT, or -o DIR for several inputs\nTry 'kaviron --help'.\n" },
		{ { "--ver" }, 2, "", NULL, "kaviron: option '--ver' is ambiguous:"
			" --verbose or --version\nTry 'kaviron --help'.\n" },
		{ { BuildPath("sample.mng"), "out.tiff" }, 2, "", NULL, "kaviron:"
			" out.tiff: cannot tell the format from its name; name it .png,"
			" .apng, .webp, .gif or .bits, or give --format\nTry 'kaviron"
			" --help'.\n" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		ProgramOutcome outcome = Host(test.arguments);
		EXPECT_TRUE(outcome.ExitedWith(test.status)) << outcome.Describe();
		if (test.output != NULL) {
			EXPECT_EQ(outcome.output, test.output);
		} else {
			EXPECT_EQ(outcome.output.find(test.outputStart), 0u)
				<< outcome.output;
		}
		EXPECT_EQ(outcome.errors, test.errors);
	}
	// The add-on's version names the add-on beside the host.
	EXPECT_EQ(Host({ "--version" }).output, "kaviron 1.08\nadd-on Kaviron"
		" 1.08 (" + BuildPath("Kaviron.so") + ")\n");
	// An add-on named that cannot be loaded is said so; the host's version
	// is still given.
	ProgramOutcome absent = Host({ "--version", "--addon", "./absent.so" });
	EXPECT_TRUE(absent.ExitedWith(1)) << absent.Describe();
	EXPECT_EQ(absent.output, "kaviron 1.08\n");
	EXPECT_EQ(absent.errors.find("kaviron: cannot load ./absent.so: "), 0u)
		<< absent.errors;
}

TEST(HostStandardInput, IsReadLikeAFile)
{
	TemporaryDirectory files;
	ASSERT_TRUE(WriteWholeFile(files.Child("Kaviron_settings"), kSettingsOn));
	Environment home = { { "XDG_CONFIG_HOME", files.Path().c_str() } };
	std::string mng = Text(SmallMNG());
	std::string png = Text(SmallPNG());
	ASSERT_TRUE(WriteWholeFile(files.Child("in.mng"), mng));
	ASSERT_TRUE(WriteWholeFile(files.Child("in.png"), png));

	for (const std::string name : { "in.mng", "in.png" }) {
		SCOPED_TRACE(name);
		std::string input = files.Child(name);
		ProgramOutcome fromFile = Host({ "--format", "bits", input, "-" },
			home);
		ASSERT_TRUE(fromFile.ExitedWith(0)) << fromFile.Describe();

		ProgramRun run;
		run.environment = home;
		ASSERT_TRUE(ReadWholeFile(input, &run.input));
		run.arguments = { "--format", "bits", "-", "-" };
		ProgramOutcome piped = RunProgram(BuildPath("kaviron"), run);
		ASSERT_TRUE(piped.ExitedWith(0)) << piped.Describe();
		EXPECT_EQ(piped.output, fromFile.output);

		run.arguments = { "-", files.Child(name + ".png") };
		ProgramOutcome toFile = RunProgram(BuildPath("kaviron"), run);
		ASSERT_TRUE(toFile.ExitedWith(0)) << toFile.Describe();
		EXPECT_NE(toFile.errors.find("kaviron: wrote " + files.Child(name
			+ ".png")), std::string::npos) << toFile.errors;

		// Read once, however often it is named.
		run.arguments = { "--identify", "-", "-" };
		ProgramOutcome identify = RunProgram(BuildPath("kaviron"), run);
		ASSERT_TRUE(identify.ExitedWith(0)) << identify.Describe();
		std::vector<std::string> lines = Lines(identify.output);
		ASSERT_EQ(lines.size(), 2u) << identify.output;
		EXPECT_EQ(lines[0].compare(0, 14, "-: type 'mng '"), 0) << lines[0];
		EXPECT_EQ(lines[0], lines[1]);

		// Named, a pipe is a file that cannot seek: read once all the same.
		run.arguments = { "--format", "bits", "/dev/stdin", "-" };
		ProgramOutcome named = RunProgram(BuildPath("kaviron"), run);
		ASSERT_TRUE(named.ExitedWith(0)) << named.Describe();
		EXPECT_EQ(named.output, fromFile.output);
		std::string fifo = files.Child(name + ".fifo");
		ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
		ProgramRun fed;
		fed.environment = home;
		fed.arguments = { "-c", "cat \"$1\" > \"$2\" & exec \"$0\""
			" --identify \"$2\" \"$2\"", BuildPath("kaviron"), input, fifo };
		ProgramOutcome fromFIFO = RunProgram("/bin/sh", fed);
		ASSERT_TRUE(fromFIFO.ExitedWith(0)) << fromFIFO.Describe();
		lines = Lines(fromFIFO.output);
		ASSERT_EQ(lines.size(), 2u) << fromFIFO.output;
		EXPECT_EQ(lines[0].substr(fifo.size()), lines[1].substr(fifo.size()));
		EXPECT_EQ(lines[0].substr(fifo.size()), identify.output.substr(1,
			identify.output.find('\n') - 1));
	}

	// Nothing on standard input, or a PNG while the option is off.
	ProgramRun run;
	run.arguments = { "--format", "png", "-", "-" };
	run.environment = { { "XDG_CONFIG_HOME", files.Child("none").c_str() } };
	ProgramOutcome empty = RunProgram(BuildPath("kaviron"), run);
	EXPECT_TRUE(empty.ExitedWith(1)) << empty.Describe();
	EXPECT_EQ(empty.output, "");
	EXPECT_EQ(empty.errors, "kaviron: -: no translator accepts this file\n");
	run.input = png;
	ProgramOutcome off = RunProgram(BuildPath("kaviron"), run);
	EXPECT_TRUE(off.ExitedWith(1)) << off.Describe();
	EXPECT_EQ(off.output, "");
	EXPECT_EQ(off.errors, "kaviron: -: no translator accepts this file\n"
		+ std::string(kPNGHint) + "\n");
}

// Each mode run with its standard output and error apart: the output holds
// the data alone, every notice of the add-on is on standard error.
TEST(HostStandardStreams, OnlyDataReachesStandardOutput)
{
	TemporaryDirectory files;
	ASSERT_TRUE(WriteWholeFile(files.Child("Kaviron_settings"), kSettingsOn));
	Environment home = { { "XDG_CONFIG_HOME", files.Path().c_str() },
		{ "HOME", files.Path().c_str() } };
	std::string png = files.Child("in.png");
	std::string damaged = files.Child("damaged.mng");
	ASSERT_TRUE(WriteFileBytes(png, SmallPNG()));
	ASSERT_TRUE(WriteFileBytes(damaged, DamagedMNG()));
	std::string bits = files.Child("out.bits");
	ASSERT_TRUE(Host({ png, bits }, home).ExitedWith(0));
	std::string picture;
	ASSERT_TRUE(ReadWholeFile(bits, &picture));

	const char kPNGNotice[] = "MNG transing a PNG\n";
	const char kDecoderNotice[] = "Error... die die die";
	const struct {
		const char* name;
		std::vector<std::string> arguments;
		// Each line of the output starts with one of these; "" for none.
		std::vector<std::string> lineStarts;
		const char* notice;
	} kCases[] = {
		{ "identify", { "--identify", png, damaged },
			{ png + ": type 'mng '", damaged + ": type 'mng '" }, kPNGNotice },
		{ "identify verbosely", { "-v", "--identify", png },
			{ png + ": type 'mng '" }, kPNGNotice },
		{ "to a file", { png, files.Child("a.png") }, {}, kPNGNotice },
		{ "to a file verbosely", { "-v", damaged, files.Child("b.png") }, {},
			kDecoderNotice },
		{ "a batch", { "-v", "-o", files.Child("batch"), png, damaged }, {},
			kDecoderNotice },
		// Skipped: an installed Kaviron.so, hidden by the build's own.
		{ "list", { "--list" }, { BuildPath("Kaviron.so"), "  ", "skipped " },
			"" },
		{ "info", { "--info" }, { "add-on:", "name:", "info:", "version:",
			"input formats:", "output formats:", "functions:", "  type" }, "" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		ProgramOutcome outcome = Host(test.arguments, home);
		ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		std::vector<std::string> lines = Lines(outcome.output);
		if (test.lineStarts.empty()) {
			EXPECT_EQ(outcome.output, "");
		}
		for (const std::string& line : lines) {
			bool known = false;
			for (const std::string& start : test.lineStarts)
				known = known || line.compare(0, start.size(), start) == 0;
			EXPECT_TRUE(known) << "not data: " << line;
		}
		if (test.notice[0] == '\0') {
			EXPECT_EQ(outcome.errors, "");
		} else {
			EXPECT_NE(outcome.errors.find(test.notice), std::string::npos)
				<< outcome.errors;
		}
	}

	// The picture on standard output is the file's, byte for byte.
	ProgramOutcome piped = Host({ "--format=bits", png, "-" }, home);
	ASSERT_TRUE(piped.ExitedWith(0)) << piped.Describe();
	EXPECT_EQ(piped.output, picture);
	EXPECT_EQ(piped.errors.find(kPNGNotice), 0u) << piped.errors;

	// -q: the failures alone.
	ProgramOutcome quiet = Host({ "-q", damaged, files.Child("c.png") },
		home);
	ASSERT_TRUE(quiet.ExitedWith(0)) << quiet.Describe();
	EXPECT_EQ(quiet.output, "");
	EXPECT_EQ(quiet.errors.find("kaviron:"), std::string::npos)
		<< quiet.errors;
	ProgramOutcome quietBatch = Host({ "-q", "-o", files.Child("q"), png,
		files.Child("missing.mng") }, home);
	EXPECT_TRUE(quietBatch.ExitedWith(1));
	EXPECT_EQ(quietBatch.output, "");
	std::vector<std::string> lines;
	for (const std::string& line : Lines(quietBatch.errors)) {
		if (line + "\n" != kPNGNotice)
			lines.push_back(line);
	}
	EXPECT_EQ(lines, std::vector<std::string>({ "kaviron: "
		+ files.Child("missing.mng")
		+ ": cannot read: no such file or directory" }));
}

}	// namespace
