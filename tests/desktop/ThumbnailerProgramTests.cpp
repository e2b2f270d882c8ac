// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The built thumbnailer as a desktop runs it: its entry's command line,
// the PNG it writes (held against the host's picture of the same file,
// scaled in-process), what it leaves when it cannot, and the sandbox GNOME
// runs thumbnailers in.

#include "thumbnailer/Scale.h"

#include "fixtures/Process.h"
#include "fixtures/Reference.h"
#include "fixtures/TemporaryDirectory.h"
#include "testing/Paths.h"
#include "testing/Streams.h"

#include <GraphicsDefs.h>

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Thumbnailer()
{
	return BuildPath("kaviron-thumbnailer");
}

// The add-on's settings of the tests' own: none, so PNG files are refused.
ProgramOutcome Thumbnail(const std::vector<std::string>& arguments,
	const std::string& settings)
{
	return RunProgram(Thumbnailer(), arguments,
		{ { "XDG_CONFIG_HOME", settings.c_str() } });
}

// A file:// URI for an absolute path: every byte but the unreserved ones
// and '/' escaped, as GIO writes them.
std::string FileURI(const std::string& path)
{
	std::string uri = "file://";
	for (unsigned char c : path) {
		if (isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_'
			|| c == '~') {
			uri += (char)c;
		} else {
			char escape[4];
			snprintf(escape, sizeof(escape), "%%%02X", c);
			uri += escape;
		}
	}
	return uri;
}

// A picture whose left part is opaque and varied and whose right third is
// transparent white: scaled without premultiplying, its edge would turn
// pale.
uint16_t AlphaEdge(uint32_t x, uint32_t y, uint32_t width, int channel)
{
	if (x >= width * 2 / 3)
		return channel == 3 ? 0 : 255;
	switch (channel) {
		case 0: return (uint16_t)(x * 7 % 256);
		case 1: return (uint16_t)(y * 5 % 256);
		case 2: return (uint16_t)((x + y) % 256);
		default: return 255;
	}
}

Bytes AlphaEdgeMNG(uint32_t width, uint32_t height)
{
	PNGImage image(width, height, kPNGRGBA);
	image.generator = [width](uint32_t x, uint32_t y, int channel) {
		return AlphaEdge(x, y, width, channel);
	};
	MNGHeader header;
	header.width = width;
	header.height = height;
	return MNGStream(header, PNGBody(image));
}

Bytes AlphaEdgeJNG(uint32_t width, uint32_t height)
{
	JNGImage image(width, height, kJNGColourAlpha);
	image.generator = [width](uint32_t x, uint32_t y, int channel) {
		return (uint8_t)AlphaEdge(x, y, width, channel);
	};
	image.alphaGenerator = [width](uint32_t x, uint32_t y) {
		return AlphaEdge(x, y, width, 3);
	};
	return BuildJNG(image).stream;
}

// A PNG file decoded as it is stored (no gamma applied), in the canvas's
// blue-green-red-alpha order.
bool ReadPNG(const std::string& path, RGBAImage* image)
{
	std::string content;
	if (!ReadWholeFile(path, &content))
		return false;
	RGBAImage decoded;
	if (!DecodePNG(Bytes(content.begin(), content.end()), &decoded))
		return false;
	decoded.pixels = BGRAToRGBA(decoded.pixels);
	*image = decoded;
	return true;
}

// The host's picture of input, scaled as a thumbnail of size: what the
// thumbnailer must have written.
::testing::AssertionResult ReadScaledReference(const std::string& input,
	uint32 size, const TemporaryDirectory& scratch, RGBAImage* reference)
{
	std::string full = scratch.Child("reference.png");
	ProgramOutcome converted = RunProgram(BuildPath("kaviron"),
		{ input, full });
	if (!converted.ExitedWith(0))
		return ::testing::AssertionFailure() << converted.Describe();
	RGBAImage picture;
	if (!ReadPNG(full, &picture))
		return ::testing::AssertionFailure() << "cannot read " << full;
	BitmapStream stream = { (int32)picture.width, (int32)picture.height,
		picture.width * 4, B_RGBA32, picture.pixels.data() };
	Dimensions2D scaled = ThumbnailDimensions(picture.width, picture.height,
		size);
	std::vector<uint8> pixels = ScaleDown(stream, scaled.width,
		scaled.height);
	reference->width = scaled.width;
	reference->height = scaled.height;
	reference->pixels.assign(pixels.begin(), pixels.end());
	return ::testing::AssertionSuccess();
}

// Runs the command line of the installed entry's Exec key the way the
// desktop does: %s, %u (or %i) and %o replaced, each as a word of its own.
std::vector<std::string> EntryCommand(const std::string& exec, uint32 size,
	const std::string& input, const std::string& output)
{
	std::vector<std::string> words;
	size_t start = 0;
	while (start < exec.size()) {
		size_t end = exec.find(' ', start);
		if (end == std::string::npos)
			end = exec.size();
		std::string word = exec.substr(start, end - start);
		if (word == "%s")
			word = std::to_string(size);
		else if (word == "%u")
			word = FileURI(input);
		else if (word == "%i")
			word = input;
		else if (word == "%o")
			word = output;
		if (!word.empty())
			words.push_back(word);
		start = end + 1;
	}
	return words;
}

// The keys of the thumbnailer entry's one group.
std::map<std::string, std::string> EntryKeys(std::string* group)
{
	std::string content;
	std::map<std::string, std::string> keys;
	if (!ReadWholeFile(std::string(KAVIRON_SOURCE_DIR)
			+ "/desktop/thumbnailer/kaviron.thumbnailer", &content)) {
		return keys;
	}
	for (const std::string& line : Lines(content)) {
		if (line.empty() || line[0] == '#')
			continue;
		if (line[0] == '[') {
			*group += line;
			continue;
		}
		size_t equals = line.find('=');
		keys[line.substr(0, equals)] = line.substr(equals + 1);
	}
	return keys;
}


TEST(ThumbnailerEntry, NamesTheProgramItsArgumentsAndTheTypes)
{
	std::string group;
	std::map<std::string, std::string> keys = EntryKeys(&group);
	EXPECT_EQ(group, "[Thumbnailer Entry]");
	EXPECT_EQ(keys.size(), 3u);
	EXPECT_EQ(keys["TryExec"], "kaviron-thumbnailer");
	EXPECT_EQ(keys["Exec"], "kaviron-thumbnailer -s %s %u %o");
	EXPECT_EQ(keys["MimeType"], "video/x-mng;image/x-jng;");
}

// The picture scaled for each size the desktops ask for, through the
// entry's own command line: the longer edge at the size, the pixels those
// of the host's picture averaged over premultiplied alpha.
TEST(Thumbnailer, ScalesThePictureToEachSizeAsked)
{
	TemporaryDirectory scratch;
	std::string settings = scratch.Child("settings");
	ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
	std::string group;
	std::string exec = EntryKeys(&group)["Exec"];
	ASSERT_FALSE(exec.empty());

	const struct {
		const char* name;
		Bytes stream;
	} kInputs[] = {
		{ "wide edge.mng", AlphaEdgeMNG(1500, 600) },
		{ "tall 100%.jng", AlphaEdgeJNG(300, 1100) },
	};
	const struct {
		uint32 size;
		uint32 wide[2];
		uint32 tall[2];
	} kSizes[] = {
		{ 128, { 128, 51 }, { 35, 128 } },
		{ 256, { 256, 102 }, { 70, 256 } },
		{ 512, { 512, 205 }, { 140, 512 } },
		{ 1024, { 1024, 410 }, { 279, 1024 } },
	};
	for (size_t i = 0; i < 2; i++) {
		std::string input = scratch.Child(kInputs[i].name);
		ASSERT_TRUE(WriteFileBytes(input, kInputs[i].stream));
		for (const auto& size : kSizes) {
			SCOPED_TRACE(std::string(kInputs[i].name) + " at "
				+ std::to_string(size.size));
			std::string output = scratch.Child("thumbnail.png");
			std::vector<std::string> command = EntryCommand(exec, size.size,
				input, output);
			ASSERT_EQ(command.front(), "kaviron-thumbnailer");
			command.erase(command.begin());
			ProgramOutcome outcome = Thumbnail(command, settings);
			ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
			EXPECT_EQ(outcome.output + outcome.errors, "");

			RGBAImage thumbnail, reference;
			ASSERT_TRUE(ReadPNG(output, &thumbnail));
			const uint32* want = i == 0 ? size.wide : size.tall;
			EXPECT_EQ(thumbnail.width, want[0]);
			EXPECT_EQ(thumbnail.height, want[1]);
			ASSERT_TRUE(ReadScaledReference(input, size.size, scratch,
				&reference));
			EXPECT_TRUE(thumbnail.pixels == reference.pixels);
			// The transparent third stays colourless to its edge.
			const uint8* last = &thumbnail.pixels[(thumbnail.width - 1) * 4];
			EXPECT_EQ(last[3], 0);
		}
	}
}

// A picture smaller than the size asked keeps its own size and pixels.
TEST(Thumbnailer, NeverScalesUp)
{
	TemporaryDirectory scratch;
	std::string input = scratch.Child("small.jng");
	ASSERT_TRUE(WriteFileBytes(input, AlphaEdgeJNG(100, 40)));
	RGBAImage reference;
	ASSERT_TRUE(ReadScaledReference(input, 100, scratch, &reference));
	for (uint32 size : { 100u, 128u, 1024u }) {
		SCOPED_TRACE(size);
		std::string output = scratch.Child("small.png");
		ProgramOutcome outcome = Thumbnail({ "-s", std::to_string(size),
			input, output }, scratch.Path());
		ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		RGBAImage thumbnail;
		ASSERT_TRUE(ReadPNG(output, &thumbnail));
		EXPECT_EQ(thumbnail.width, 100u);
		EXPECT_EQ(thumbnail.height, 40u);
		EXPECT_TRUE(thumbnail.pixels == reference.pixels);
	}
}

// An animation's thumbnail is the picture the add-on gives: for a short
// one, its last frame.
TEST(Thumbnailer, ShowsTheLastFrameOfAShortAnimation)
{
	TemporaryDirectory scratch;
	std::string input = scratch.Child("three.mng");
	ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(8, 8, 3, 100)));
	std::string output = scratch.Child("three.png");
	ProgramOutcome outcome = Thumbnail({ "-s", "4", input, output },
		scratch.Path());
	ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	RGBAImage thumbnail;
	ASSERT_TRUE(ReadPNG(output, &thumbnail));
	ASSERT_EQ(thumbnail.width, 4u);
	std::array<uint8_t, 3> colour = FrameColour(2);
	for (size_t i = 0; i < thumbnail.pixels.size(); i += 4) {
		ASSERT_EQ(thumbnail.pixels[i + 2], colour[0]) << i;
		ASSERT_EQ(thumbnail.pixels[i + 1], colour[1]) << i;
		ASSERT_EQ(thumbnail.pixels[i], colour[2]) << i;
	}
}

// A file it cannot read: exit 1, one line saying why, and nothing in the
// output's folder, where an old output stays as it was.
TEST(Thumbnailer, AFileItCannotReadLeavesNothing)
{
	TemporaryDirectory scratch;
	std::string in = scratch.Child("in");
	ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
	Bytes mng = AlphaEdgeMNG(40, 20);
	PNGImage plain(4, 4, kPNGRGB);
	const struct {
		const char* name;
		Bytes content;
		const char* why;
	} kFiles[] = {
		{ "garbage.mng", TextBytes("this is not a picture\n"),
			"no translator accepts this file" },
		{ "empty.mng", {}, "no translator accepts this file" },
		{ "cut.mng", Bytes(mng.begin(), mng.begin() + 20),
			"no translator accepts this file" },
		// With the option off, as it is by default.
		{ "plain.mng", PNGStream(plain), "no translator accepts this file" },
		// Refused by its header, before anything is decoded.
		{ "huge.jng", Join({ JNGSignature(), JHDRChunk(JNGImage(60000,
			60000)), IENDChunk() }), "a picture of 60000 x 60000 pixels" },
	};
	std::vector<std::pair<std::string, std::string>> inputs;
	for (const auto& file : kFiles) {
		ASSERT_TRUE(WriteFileBytes(in + "/" + file.name, file.content));
		inputs.push_back({ in + "/" + file.name, file.why });
	}
	inputs.push_back({ in + "/missing.mng", "no such file or directory" });
	inputs.push_back({ in, "is a directory" });
	std::string fifo = in + "/fifo.mng";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	inputs.push_back({ fifo, "not a regular file" });
	inputs.push_back({ FileURI(in + "/missing.mng"),
		"no such file or directory" });

	std::string out = scratch.Child("out");
	ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
	std::string kept = out + "/kept.png";
	ASSERT_TRUE(WriteWholeFile(kept, "the old thumbnail"));
	for (const auto& input : inputs) {
		for (const std::string& output : { out + "/new.png", kept }) {
			SCOPED_TRACE(input.first + " into " + output);
			ProgramOutcome outcome = Thumbnail({ "-s", "128", input.first,
				output }, scratch.Path());
			EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
			std::vector<std::string> lines = Lines(outcome.errors);
			ASSERT_EQ(lines.size(), 1u) << outcome.errors;
			EXPECT_EQ(lines[0].find("kaviron-thumbnailer: "), 0u) << lines[0];
			EXPECT_NE(lines[0].find(input.second), std::string::npos)
				<< lines[0];
			EXPECT_EQ(DirectoryListing(out), "kept.png");
			EXPECT_EQ(FileContent(kept), "the old thumbnail");
		}
	}
}

// The PNG is put in place whole, by a rename over the old output: a new
// file (readable by its owner alone, when it is new; with the old one's
// permissions otherwise), nothing else left in the folder. An output that
// cannot be written is said so, and leaves nothing either.
TEST(Thumbnailer, PutsItsOutputInPlaceWhole)
{
	TemporaryDirectory scratch;
	std::string input = scratch.Child("in.mng");
	ASSERT_TRUE(WriteFileBytes(input, AlphaEdgeMNG(300, 200)));
	std::string out = scratch.Child("out");
	ASSERT_EQ(mkdir(out.c_str(), 0755), 0);

	std::string fresh = out + "/fresh.png";
	ProgramOutcome made = Thumbnail({ "-s", "128", input, fresh },
		scratch.Path());
	ASSERT_TRUE(made.ExitedWith(0)) << made.Describe();
	struct stat info;
	ASSERT_EQ(stat(fresh.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	std::string old = out + "/old.png";
	ASSERT_TRUE(WriteWholeFile(old, "the old thumbnail"));
	ASSERT_EQ(chmod(old.c_str(), 0644), 0);
	std::string link = out + "/still-the-old.png";
	ASSERT_EQ(::link(old.c_str(), link.c_str()), 0);
	ProgramOutcome replaced = Thumbnail({ "-s", "128", input, old },
		scratch.Path());
	ASSERT_TRUE(replaced.ExitedWith(0)) << replaced.Describe();
	EXPECT_EQ(FileContent(old), FileContent(fresh));
	// The old file itself was never written into: another name for it
	// still holds what it held.
	EXPECT_EQ(FileContent(link), "the old thumbnail");
	ASSERT_EQ(stat(old.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0644u);
	EXPECT_EQ(DirectoryListing(out), "fresh.png old.png still-the-old.png");

	ProgramOutcome nowhere = Thumbnail({ "-s", "128", input,
		out + "/missing/x.png" }, scratch.Path());
	EXPECT_TRUE(nowhere.ExitedWith(1)) << nowhere.Describe();
	EXPECT_EQ(nowhere.errors, "kaviron-thumbnailer: " + out
		+ "/missing/x.png: cannot write it: no such file or directory\n");
	EXPECT_EQ(DirectoryListing(out), "fresh.png old.png still-the-old.png");
}

TEST(Thumbnailer, AWrongCommandLineIsAUsageError)
{
	const struct {
		std::vector<std::string> arguments;
		const char* line;
	} kCases[] = {
		{ {}, "-s SIZE is needed" },
		{ { "-s", "128", "in.mng" }, "give one INPUT and one OUTPUT" },
		{ { "-s", "big", "in.mng", "out.png" },
			"the size is a number of pixels from 1 to 4096, not 'big'" },
		{ { "-s", "128", "https://example.org/a.mng", "out.png" },
			"https://example.org/a.mng: only file:// URIs are read" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		ProgramOutcome outcome = RunProgram(Thumbnailer(), test.arguments);
		EXPECT_TRUE(outcome.ExitedWith(2)) << outcome.Describe();
		EXPECT_EQ(outcome.errors, std::string("kaviron-thumbnailer: ")
			+ test.line + "\nTry 'kaviron-thumbnailer --help'.\n");
	}
	ProgramOutcome help = RunProgram(Thumbnailer(), { "--help" });
	EXPECT_TRUE(help.ExitedWith(0));
	EXPECT_EQ(help.output.find("usage: kaviron-thumbnailer -s SIZE INPUT"
		" OUTPUT\n"), 0u) << help.output;
	ProgramOutcome version = RunProgram(Thumbnailer(), { "--version" });
	EXPECT_EQ(version.output, "kaviron-thumbnailer 1.08\n");
}

// A shell command line, its output and errors captured.
ProgramOutcome Shell(const std::string& command)
{
	ProgramRun run;
	run.arguments = { "-c", command };
	run.timeout = std::chrono::seconds(120);
	return RunProgram("/bin/sh", run);
}

// A build tree of its own whose add-on is the hostile one (as a decoder
// broken into by the file would behave): the thumbnailer, its worker and
// that add-on as Kaviron.so. Each misbehaviour ends the worker only: the
// thumbnailer says so on one line, exits 1 and writes nothing.
TEST(ThumbnailerWorker, AHostileDecoderFailsTheFileAlone)
{
	TemporaryDirectory tree;
	for (const char* program : { "kaviron-thumbnailer", "kaviron-worker" }) {
		ASSERT_TRUE(std::filesystem::copy_file(BuildPath(program),
			tree.Child(program)));
	}
	ASSERT_TRUE(std::filesystem::copy_file(
		BuildPath("tests/addons/hostile.so"), tree.Child("Kaviron.so")));
	ASSERT_TRUE(WriteFileBytes(tree.Child("CMakeCache.txt"), Bytes()));

	const struct {
		const char* word;
		const char* failure;	// NULL: a thumbnail
	} kCases[] = {
		{ "blue", NULL },
		{ "crash", "the decoder crashed: SIGSEGV" },
		{ "allocate", "the decoder was stopped at its memory limit of"
			" 1024 MiB" },
		{ "open", "the decoder was stopped by its confinement: it made a"
			" system call it may not make (SIGSYS)" },
		{ "exec", "the decoder was stopped by its confinement: it made a"
			" system call it may not make (SIGSYS)" },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.word);
		TemporaryDirectory scratch;
		std::string input = scratch.Child("hostile.mng");
		std::string output = scratch.Child("out.png");
		ASSERT_TRUE(WriteFileBytes(input,
			TextBytes(std::string("KAVIRON-HOSTILE ") + entry.word + "\n")));
		ProgramRun run;
		run.arguments = { "-s", "128", input, output };
		run.environment = { { "XDG_CONFIG_HOME", scratch.Path().c_str() } };
		run.timeout = std::chrono::seconds(60);
		ProgramOutcome outcome = RunProgram(tree.Child("kaviron-thumbnailer"),
			run);
		if (entry.failure == NULL) {
			EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
			RGBAImage thumbnail;
			EXPECT_TRUE(ReadPNG(output, &thumbnail));
			EXPECT_EQ(thumbnail.width, 1u);
			continue;
		}
		EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
		EXPECT_EQ(outcome.output, "");
		EXPECT_EQ(outcome.errors, "kaviron-thumbnailer: " + input + ": "
			+ entry.failure + "\n");
		EXPECT_EQ(DirectoryListing(scratch.Path()), "hostile.mng");
	}
}

// The arguments that give a program what GNOME's thumbnailer sandbox
// gives it (gnome-desktop's bubblewrap script): /usr read-only, the
// top-level links into it, the loader's cache, a /proc and a /dev, no
// network or other namespace shared, an environment of nothing but PATH;
// then the input alone, read-only, and the output's folder.
std::vector<std::string> SandboxArguments(const std::string& input,
	const std::string& outputFolder)
{
	std::vector<std::string> arguments = { "--ro-bind", "/usr", "/usr" };
	for (const char* top : { "/bin", "/sbin", "/lib", "/lib32", "/lib64",
			"/libx32" }) {
		char target[4096];
		ssize_t length = readlink(top, target, sizeof(target) - 1);
		struct stat info;
		if (length > 0) {
			target[length] = '\0';
			arguments.insert(arguments.end(), { "--symlink", target, top });
		} else if (stat(top, &info) == 0 && S_ISDIR(info.st_mode)) {
			arguments.insert(arguments.end(), { "--ro-bind", top, top });
		}
	}
	arguments.insert(arguments.end(), { "--ro-bind-try", "/etc/ld.so.cache",
		"/etc/ld.so.cache", "--proc", "/proc", "--dev", "/dev", "--chdir", "/",
		"--unshare-all", "--die-with-parent", "--clearenv", "--setenv", "PATH",
		"/usr/local/bin:/usr/bin:/bin", "--ro-bind", input, input, "--bind",
		outputFolder, outputFolder });
	return arguments;
}

// The thumbnailer as `make install` puts it under /usr/local, run through
// its entry's command line inside that sandbox, and the build tree's bound
// read-only: the same PNG as outside, and for a file it cannot read,
// nothing.
TEST(ThumbnailerSandbox, NeedsOnlyTheInputAndTheOutputsFolder)
{
	ProgramOutcome found = Shell("command -v bwrap");
	if (found.ExitCode() != 0)
		GTEST_SKIP() << "bubblewrap is not installed";
	std::string bwrap = found.output.substr(0, found.output.find('\n'));
	ProgramOutcome probe = RunProgram(bwrap, { "--ro-bind", "/", "/",
		"--unshare-all", "true" });
	if (!probe.ExitedWith(0))
		GTEST_SKIP() << "bubblewrap cannot make a sandbox here: "
			<< probe.errors;

	TemporaryDirectory scratch;
	std::string stage = scratch.Child("stage");
	ProgramOutcome install = Shell("DESTDIR=" + ShellQuoted(stage) + " "
		+ ShellQuoted(KAVIRON_CMAKE_COMMAND) + " --install "
		+ ShellQuoted(KAVIRON_BUILD_DIR) + " --prefix /usr/local");
	ASSERT_TRUE(install.ExitedWith(0)) << install.Describe();
	std::string entry;
	ASSERT_TRUE(ReadWholeFile(stage
		+ "/usr/local/share/thumbnailers/kaviron.thumbnailer", &entry));
	std::string exec;
	for (const std::string& line : Lines(entry)) {
		if (line.compare(0, 5, "Exec=") == 0)
			exec = line.substr(5);
	}

	std::string pictures = scratch.Child("my pictures");
	std::string thumbnails = scratch.Child("thumbnails");
	ASSERT_EQ(mkdir(pictures.c_str(), 0700), 0);
	ASSERT_EQ(mkdir(thumbnails.c_str(), 0700), 0);
	std::string good = pictures + "/edge.mng";
	std::string bad = pictures + "/bad.mng";
	ASSERT_TRUE(WriteFileBytes(good, AlphaEdgeMNG(600, 300)));
	ASSERT_TRUE(WriteFileBytes(bad, TextBytes("not a picture")));
	std::string outside = scratch.Child("outside.png");
	ASSERT_TRUE(Thumbnail({ "-s", "128", good, outside }, scratch.Path())
		.ExitedWith(0));

	auto sandboxed = [&](const std::string& input, const std::string& output) {
		std::vector<std::string> arguments = SandboxArguments(input,
			thumbnails);
		// Over the machine's /usr/local, once /usr is in place.
		arguments.insert(arguments.begin() + 3, { "--ro-bind",
			stage + "/usr/local", "/usr/local" });
		for (const std::string& word : EntryCommand(exec, 128, input, output))
			arguments.push_back(word);
		return RunProgram(bwrap, arguments);
	};
	std::string output = thumbnails + "/edge.png";
	ProgramOutcome made = sandboxed(good, output);
	ASSERT_TRUE(made.ExitedWith(0)) << made.Describe();
	EXPECT_EQ(made.output + made.errors, "");
	EXPECT_EQ(FileContent(output), FileContent(outside));
	RGBAImage thumbnail;
	ASSERT_TRUE(ReadPNG(output, &thumbnail));
	EXPECT_EQ(thumbnail.width, 128u);
	EXPECT_EQ(thumbnail.height, 64u);

	// The build tree's, bound read-only where it is: its worker beside it.
	std::vector<std::string> arguments = SandboxArguments(good, thumbnails);
	arguments.insert(arguments.begin() + 3, { "--ro-bind", KAVIRON_BUILD_DIR,
		KAVIRON_BUILD_DIR });
	std::string built = thumbnails + "/built.png";
	for (const std::string& word : EntryCommand(exec, 128, good, built)) {
		arguments.push_back(word == "kaviron-thumbnailer" ? Thumbnailer()
			: word);
	}
	ProgramOutcome fromTree = RunProgram(bwrap, arguments);
	ASSERT_TRUE(fromTree.ExitedWith(0)) << fromTree.Describe();
	EXPECT_EQ(FileContent(built), FileContent(outside));
	ASSERT_EQ(unlink(built.c_str()), 0);

	ProgramOutcome refused = sandboxed(bad, thumbnails + "/bad.png");
	EXPECT_TRUE(refused.ExitedWith(1)) << refused.Describe();
	EXPECT_EQ(refused.errors, "kaviron-thumbnailer: " + bad
		+ ": no translator accepts this file\n");
	EXPECT_EQ(DirectoryListing(thumbnails), "edge.png");
}

}	// namespace
