// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The host's conversions end to end: build/kaviron run as a program on
// files the test writes from streams built here, the pictures it writes read
// back (the PNG with libpng), its messages and exit statuses checked, and
// the directories listed to see that nothing is left behind.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"
#include "InstalledForEveryone.h"
#include "HostRun.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {


// ulimit -f counts blocks of 512 bytes: 4096 bytes, less than any of the
// noisy pictures below takes.
const int kFileSizeLimitBlocks = 8;

// Every line of the host's errors is its own ("kaviron: ..."), and
// exactly one names each of the files.
::testing::AssertionResult OneLineEach(const std::string& errors,
	const std::vector<std::string>& files)
{
	if (!errors.empty() && errors.back() != '\n')
		return ::testing::AssertionFailure() << "unfinished line:\n" << errors;
	std::vector<std::string> lines = Lines(errors);
	for (const std::string& line : lines) {
		if (line.compare(0, 9, "kaviron: ") != 0) {
			return ::testing::AssertionFailure() << "not the host's line: "
				<< line << "\nin:\n" << errors;
		}
	}
	for (const std::string& file : files) {
		int naming = 0;
		for (const std::string& line : lines) {
			if (line.find(file + ":") != std::string::npos)
				naming++;
		}
		if (naming != 1) {
			return ::testing::AssertionFailure() << naming << " lines name "
				<< file << " in:\n" << errors;
		}
	}
	return ::testing::AssertionSuccess();
}


// The errors without the add-on's own "MNG transing a PNG" lines, and how
// many there were: they go to standard error too, each a line of its own.
std::string WithoutNotices(const std::string& errors, int* notices)
{
	std::string rest;
	*notices = 0;
	for (const std::string& line : Lines(errors)) {
		if (line == "MNG transing a PNG")
			++*notices;
		else
			rest += line + "\n";
	}
	return rest;
}

// The line that names file, or "".
std::string LineNaming(const std::string& errors, const std::string& file)
{
	for (const std::string& line : Lines(errors)) {
		if (line.find(file + ":") != std::string::npos)
			return line;
	}
	return "";
}

float BigEndianFloat(const std::string& data, size_t offset)
{
	uint32_t bits = BigEndian32(data, offset);
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

// A bitmap stream taken apart: its pixels packed, 4 * width bytes a row.
struct Bits {
	uint32_t width = 0;
	uint32_t height = 0;
	Bytes pixels;
};

// Checks data is exactly one bitmap stream of width x height: the 32-byte
// big-endian header with 'bits', bounds 0, 0, W-1, H-1, B_RGB32 and a data
// size of height rows, then that many bytes.
::testing::AssertionResult ReadBits(const std::string& data, uint32_t width,
	uint32_t height, Bits* bits)
{
	if (data.size() < 32)
		return ::testing::AssertionFailure() << data.size() << " bytes";
	uint32_t rowBytes = BigEndian32(data, 20);
	uint32_t dataSize = BigEndian32(data, 28);
	std::ostringstream header;
	header << std::hex << BigEndian32(data, 0) << std::dec << " "
		<< BigEndianFloat(data, 4) << "," << BigEndianFloat(data, 8) << ","
		<< BigEndianFloat(data, 12) << "," << BigEndianFloat(data, 16) << " "
		<< rowBytes << " " << BigEndian32(data, 24) << " " << dataSize;
	std::ostringstream wanted;
	wanted << "62697473 0,0," << width - 1 << "," << height - 1 << " "
		<< rowBytes << " 8 " << (uint64_t)rowBytes * height;
	if (header.str() != wanted.str() || rowBytes < 4 * width) {
		return ::testing::AssertionFailure() << "header " << header.str()
			<< ", wanted " << wanted.str() << " with rowBytes >= " << 4 * width;
	}
	if (data.size() != 32 + (uint64_t)dataSize) {
		return ::testing::AssertionFailure() << data.size()
			<< " bytes for a data size of " << dataSize;
	}
	bits->width = width;
	bits->height = height;
	bits->pixels.clear();
	for (uint32_t y = 0; y < height; y++) {
		const char* row = data.data() + 32 + (size_t)y * rowBytes;
		bits->pixels.insert(bits->pixels.end(), row, row + 4 * width);
	}
	return ::testing::AssertionSuccess();
}

// Checks png is a PNG of exactly the bits' pixels, blue and red swapped,
// alpha kept, in whatever form it was written, and that it states the
// gamma libmng corrected its pixels for (gAMA 45455).
::testing::AssertionResult IsPNGOf(const std::string& png, const Bits& bits)
{
	ChunkPlace gamma = FindChunk(TextBytes(png), "gAMA");
	if (!gamma.found || gamma.length != 4
		|| BigEndian32(png, gamma.dataOffset) != 45455) {
		return ::testing::AssertionFailure() << "no gAMA of 45455 ("
			<< png.size() << " bytes)";
	}
	RGBAImage image;
	std::string message;
	if (!DecodePNG(TextBytes(png), &image, kGammaOff, &message))
		return ::testing::AssertionFailure() << "libpng: " << message;
	if (image.width != bits.width || image.height != bits.height) {
		return ::testing::AssertionFailure() << image.width << " x "
			<< image.height << ", wanted " << bits.width << " x "
			<< bits.height;
	}
	Bytes wanted = BGRAToRGBA(bits.pixels);
	for (size_t i = 0; i < wanted.size(); i++) {
		if (image.pixels[i] != wanted[i]) {
			return ::testing::AssertionFailure() << "pixel " << i / 4
				<< " channel " << i % 4 << " is " << (int)image.pixels[i]
				<< ", wanted " << (int)wanted[i];
		}
	}
	return ::testing::AssertionSuccess();
}

std::set<uint8_t> AlphaValues(const Bits& bits)
{
	std::set<uint8_t> values;
	for (size_t i = 3; i < bits.pixels.size(); i += 4)
		values.insert(bits.pixels[i]);
	return values;
}

// Pictures with transparency that varies from pixel to pixel.
uint16_t Varied(uint32_t x, uint32_t y, int channel)
{
	switch (channel) {
		case 0: return (uint16_t)(x * 29 + 10);
		case 1: return (uint16_t)(y * 41 + 20);
		case 2: return (uint16_t)((x + y) * 13 + 30);
		default: return (uint16_t)(40 + (x * 37 + y * 53) % 216);
	}
}

// An MNG of one RGBA image of width x height whose samples come from
// generator.
Bytes RGBAMNG(uint32_t width, uint32_t height,
	uint16_t (*generator)(uint32_t x, uint32_t y, int channel))
{
	PNGImage image(width, height, kPNGRGBA);
	image.generator = generator;
	MNGHeader header;
	header.width = width;
	header.height = height;
	return MNGStream(header, PNGBody(image));
}

Bytes AlphaMNG(uint32_t width, uint32_t height)
{
	return RGBAMNG(width, height, Varied);
}

Bytes AlphaJNG(uint32_t width, uint32_t height)
{
	JNGImage image(width, height, kJNGColourAlpha);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint8_t)Varied(x, y, channel);
	};
	image.alphaGenerator = [](uint32_t x, uint32_t y) {
		return Varied(x, y, 3);
	};
	return BuildJNG(image).stream;
}

Bytes OpaquePNG(uint32_t width, uint32_t height)
{
	PNGImage image(width, height, kPNGRGB);
	image.generator = Varied;
	return PNGStream(image);
}

// Samples that neither zlib nor anything else can squeeze much.
uint16_t Noise(uint32_t x, uint32_t y, int channel)
{
	uint32_t value = (x * 73856093u) ^ (y * 19349663u) ^ (channel * 83492791u);
	value ^= value >> 13;
	value *= 0x5bd1e995u;
	return (uint16_t)(value >> 17);
}

Bytes NoisyMNG(uint32_t width, uint32_t height)
{
	return RGBAMNG(width, height, Noise);
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
	ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

std::string Content(const std::string& path)
{
	std::string content;
	EXPECT_TRUE(ReadWholeFile(path, &content)) << path;
	return content;
}

bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

// A settings home of its own, with the PNG option on or left off (no file).
class OptionHome {
public:
	explicit OptionHome(bool pngOption)
	{
		if (pngOption)
			WriteWholeFile(fHome.Child("Kaviron_settings"), kSettingsOn);
	}

	Environment Variables() const
	{
		return { { "HOME", fHome.Path().c_str() },
			{ "XDG_CONFIG_HOME", fHome.Path().c_str() } };
	}

private:
	TemporaryDirectory fHome;
};

// Runs the host with writes limited to kFileSizeLimitBlocks: with SIGXFSZ
// ignored, a write past the limit fails with EFBIG, as on a full disk.
// Untrapped, the host has to ignore the signal itself.
ProgramOutcome HostWithFileSizeLimit(const std::vector<std::string>& arguments,
	bool trapped = true)
{
	std::vector<std::string> shell = { "-c",
		std::string(trapped ? "trap '' XFSZ; " : "") + "ulimit -f "
			+ std::to_string(kFileSizeLimitBlocks) + " && exec \"$@\"",
		"sh", Translate() };
	shell.insert(shell.end(), arguments.begin(), arguments.end());
	return RunProgram("/bin/sh", shell);
}


struct PictureCase {
	const char* name;	// the input's file name
	Bytes stream;
	uint32_t width;
	uint32_t height;
};

std::vector<PictureCase> PictureCases()
{
	return {
		{ "alpha.mng", AlphaMNG(7, 5), 7, 5 },
		{ "alpha.jng", AlphaJNG(9, 6), 9, 6 },
		{ "dot.mng", AlphaMNG(1, 1), 1, 1 },
		{ "tall.jng", AlphaJNG(3, 70), 3, 70 },
	};
}

TEST(HostConvert, WritesTheBitmapStreamOrAPNGOfIt)
{
	for (const PictureCase& test : PictureCases()) {
		SCOPED_TRACE(test.name);
		TemporaryDirectory files;
		std::string input = files.Child(test.name);
		WriteFile(input, test.stream);
		std::string dimensions = std::to_string(test.width) + " x "
			+ std::to_string(test.height);

		std::string bitsPath = files.Child("out.bits");
		ProgramOutcome toBits = Host({ input, bitsPath });
		ASSERT_TRUE(toBits.ExitedWith(0)) << toBits.Describe();
		EXPECT_EQ(toBits.errors, "kaviron: wrote " + bitsPath + " ("
			+ dimensions + ")\n");
		Bits bits;
		ASSERT_TRUE(ReadBits(Content(bitsPath), test.width, test.height,
			&bits));
		if (test.width * test.height > 1) {
			EXPECT_GE(AlphaValues(bits).size(), 3u)
				<< "the picture should be partly transparent";
		}

		std::string pngPath = files.Child("out.png");
		ProgramOutcome toPNG = Host({ input, pngPath });
		ASSERT_TRUE(toPNG.ExitedWith(0)) << toPNG.Describe();
		EXPECT_EQ(toPNG.errors, "kaviron: wrote " + pngPath + " ("
			+ dimensions + ")\n");
		EXPECT_TRUE(IsPNGOf(Content(pngPath), bits));

		std::set<std::string> names = { "out.bits", "out.png", test.name };
		std::string listing;
		for (const std::string& name : names)
			listing += (listing.empty() ? "" : " ") + name;
		EXPECT_EQ(DirectoryListing(files.Path()), listing);
	}
}

TEST(HostConvert, FormatOptionOverridesTheExtension)
{
	TemporaryDirectory files;
	std::string input = files.Child("in.jng");
	WriteFile(input, AlphaJNG(5, 4));
	ASSERT_TRUE(Host({ input, files.Child("plain.bits") }).ExitedWith(0));
	std::string bitsStream = Content(files.Child("plain.bits"));
	Bits bits;
	ASSERT_TRUE(ReadBits(bitsStream, 5, 4, &bits));

	struct FormatCase {
		std::vector<std::string> options;
		const char* output;
		bool png;
	} cases[] = {
		{ { "--format", "bits" }, "a.png", false },
		{ { "--format", "png" }, "b.bits", true },
		{ { "--format", "bits" }, "c", false },
		{ { "--format", "png" }, "d.picture", true },
		{ {}, "E.PNG", true },
		{ {}, "F.Bits", false },
	};
	for (const FormatCase& test : cases) {
		SCOPED_TRACE(test.output);
		std::vector<std::string> arguments = test.options;
		arguments.push_back(input);
		arguments.push_back(files.Child(test.output));
		ProgramOutcome outcome = Host(arguments);
		ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		std::string written = Content(files.Child(test.output));
		if (test.png) {
			EXPECT_TRUE(IsPNGOf(written, bits));
		} else {
			EXPECT_EQ(written, bitsStream);
		}
	}

	// Without --format a name that says neither is a usage error, and
	// nothing is written.
	ProgramOutcome unknown = Host({ input, files.Child("g.picture") });
	EXPECT_TRUE(unknown.ExitedWith(2)) << unknown.Describe();
	EXPECT_EQ(unknown.errors, "kaviron: " + files.Child("g.picture")
		+ ": cannot tell the format from its name; name it .png, .apng,"
		" .webp, .gif or .bits, or give --format\nTry 'kaviron --help'.\n");
	EXPECT_FALSE(Exists(files.Child("g.picture")));
	EXPECT_EQ(DirectoryListing(files.Path()),
		"E.PNG F.Bits a.png b.bits c d.picture in.jng plain.bits");
}

TEST(HostConvert, TakesNamesRelativeToTheWorkingDirectory)
{
	TemporaryDirectory files;
	WriteFile(files.Child("in.mng"), AlphaMNG(3, 4));
	ASSERT_EQ(mkdir(files.Child("sub").c_str(), 0755), 0);
	ProgramRun run;
	run.workingDirectory = files.Path();

	struct RelativeCase {
		std::vector<std::string> arguments;
		int status;
		const char* errors;
	} cases[] = {
		{ { "in.mng", "out.png" }, 0, "kaviron: wrote out.png (3 x 4)\n" },
		{ { "./in.mng", "sub/out.bits" }, 0,
			"kaviron: wrote sub/out.bits (3 x 4)\n" },
		{ { "sub/../in.mng", "./sub/../top.bits" }, 0,
			"kaviron: wrote ./sub/../top.bits (3 x 4)\n" },
		{ { "-o", "batch", "in.mng" }, 0, "kaviron: converted 1 of 1 file\n" },
		{ { "in.mng", "nowhere/out.png" }, 1,
			"kaviron: nowhere/out.png: cannot write: no such file or"
			" directory\n" },
		{ { "--format", "png", "in.mng", "sub" }, 1,
			"kaviron: sub: cannot write: is a directory\n" },
		{ { "--format", "png", "in.mng", "sub/" }, 1,
			"kaviron: sub/: cannot write: is a directory\n" },
	};
	for (const RelativeCase& test : cases) {
		SCOPED_TRACE(test.arguments.back());
		run.arguments = test.arguments;
		ProgramOutcome outcome = RunProgram(Translate(), run);
		EXPECT_TRUE(outcome.ExitedWith(test.status)) << outcome.Describe();
		EXPECT_EQ(outcome.errors, test.errors);
	}
	EXPECT_EQ(DirectoryListing(files.Path()),
		"batch in.mng out.png sub top.bits");
	EXPECT_EQ(DirectoryListing(files.Child("sub")), "out.bits");
	EXPECT_EQ(DirectoryListing(files.Child("batch")), "in.png");
	Bits bits;
	EXPECT_TRUE(ReadBits(Content(files.Child("sub/out.bits")), 3, 4, &bits));
	EXPECT_TRUE(IsPNGOf(Content(files.Child("out.png")), bits));
}

TEST(HostConvert, RefusalsWriteNothing)
{
	TemporaryDirectory files;
	OptionHome optionOff(false);
	WriteFile(files.Child("still.gif"), TinyGIF());
	WriteFile(files.Child("plain.png"), OpaquePNG(4, 4));
	WriteFile(files.Child("empty.mng"), EmptyStream());
	WriteFile(files.Child("cut.mng"), Truncated(AlphaMNG(8, 8), 60));
	ASSERT_EQ(mkdir(files.Child("folder.mng").c_str(), 0755), 0);
	std::string before = DirectoryListing(files.Path());

	struct RefusalCase {
		const char* input;
		const char* output;
		const char* reason;		// what the line says after the input's name
		// What the add-on prints first: Translate starts once Identify has
		// taken the header, so a file cut after it is refused only after
		// the decoder has said what it makes of the cut.
		const char* notice;
	} cases[] = {
		{ "still.gif", "a.png", "no translator accepts this file", "" },
		{ "plain.png", "b.png", "no translator accepts this file", "" },
		{ "empty.mng", "c.bits", "no translator accepts this file", "" },
		{ "cut.mng", "d.bits", "no translator accepts this file",
			"Error... die die die (code 4, severity 9)\n" },
		{ "missing.mng", "e.png", "cannot read: no such file or directory",
			"" },
		{ "folder.mng", "f.png", "cannot read: is a directory", "" },
	};
	for (const RefusalCase& test : cases) {
		SCOPED_TRACE(test.input);
		std::string input = files.Child(test.input);
		ProgramOutcome outcome = Host({ input, files.Child(test.output) },
			optionOff.Variables());
		EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
		// The PNG file's refusal says how to have PNG files read.
		std::string hint = strcmp(test.input, "plain.png") == 0
			? std::string(kPNGHint) + "\n" : "";
		EXPECT_EQ(outcome.errors, test.notice + ("kaviron: " + input + ": "
			+ test.reason + "\n" + hint));
		EXPECT_EQ(DirectoryListing(files.Path()), before);
	}
}

// The hint is for a PNG file refused because the option is off: a damaged
// one refused with the option on is told as refused, without it.
TEST(HostConvert, ADamagedPNGWithTheOptionOnBringsNoHint)
{
	TemporaryDirectory files;
	std::string input = files.Child("damaged.png");
	Bytes whole = OpaquePNG(8, 8);
	WriteFile(input, Truncated(whole, whole.size() - 20));
	for (bool on : { true, false }) {
		SCOPED_TRACE(on ? "on" : "off");
		OptionHome option(on);
		for (const std::vector<std::string>& arguments :
				{ std::vector<std::string>{ "--identify", input },
				  std::vector<std::string>{ input, files.Child("out.png") } }) {
			SCOPED_TRACE(arguments.front());
			ProgramOutcome outcome = Host(arguments, option.Variables());
			EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
			EXPECT_NE(outcome.errors.find("kaviron: " + input
				+ ": no translator accepts this file\n"), std::string::npos)
				<< outcome.errors;
			EXPECT_EQ(outcome.errors.find(kPNGHint) != std::string::npos, !on)
				<< outcome.errors;
		}
	}
	EXPECT_EQ(DirectoryListing(files.Path()), "damaged.png");
}

// A picture no decode could hold within the memory ceiling is refused
// before anything is decoded, its size named, by every command.
TEST(HostConvert, APictureTooLargeToDecodeIsRefusedFirst)
{
	TemporaryDirectory files;
	OptionHome option(true);
	PNGImage deep(10000, 10000, kPNGRGBA, 16);
	JNGImage progressive(10000, 10000, kJNGColour);
	progressive.progressive = true;
	const struct {
		const char* name;
		Bytes stream;
		const char* why;
	} kCases[] = {
		// The header alone: what follows is never read.
		{ "deep.png", Join({ PNGSignature(), IHDRChunk(deep), IENDChunk() }),
			"not read: a picture of 10000 x 10000 pixels at 16 bits a sample"
			" takes 1145 MiB to decode, more than the 832 MiB a decode may"
			" hold" },
		{ "progressive.jng", Join({ JNGSignature(), JHDRChunk(progressive),
				IENDChunk() }),
			"not read: a progressive JPEG of 10000 x 10000 pixels takes"
			" 287 MiB to decode, more than the 48 MiB the JPEG library may"
			" hold" },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		std::string input = files.Child(test.name);
		WriteFile(input, test.stream);
		for (const std::vector<std::string>& arguments : {
				std::vector<std::string>{ "--identify", "-v", input },
				std::vector<std::string>{ input, files.Child("out.png") },
				std::vector<std::string>{ "--animate", input,
					files.Child("out.png") },
				std::vector<std::string>{ "--frames", files.Child("frames"),
					input } }) {
			SCOPED_TRACE(arguments.front());
			ProgramOutcome outcome = Host(arguments, option.Variables());
			EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
			EXPECT_EQ(outcome.errors, "kaviron: " + input + ": " + test.why
				+ "\n");
		}
		EXPECT_EQ(DirectoryListing(files.Child("frames")), "");
	}
}

TEST(HostConvert, CompressionLevelsKeepThePixels)
{
	TemporaryDirectory files;
	std::string input = files.Child("in.mng");
	WriteFile(input, AlphaMNG(150, 120));
	ASSERT_TRUE(Host({ input, files.Child("in.bits") }).ExitedWith(0));
	Bits bits;
	ASSERT_TRUE(ReadBits(Content(files.Child("in.bits")), 150, 120, &bits));

	std::vector<size_t> sizes;
	for (const char* level : { "fast", "default", "best" }) {
		SCOPED_TRACE(level);
		std::string output = files.Child(std::string(level) + ".png");
		ProgramOutcome outcome = Host({ "--compression", level, input,
			output });
		ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		std::string png = Content(output);
		EXPECT_TRUE(IsPNGOf(png, bits));
		sizes.push_back(png.size());

		// A batch takes the option too, and writes the same file.
		std::string batch = files.Child(std::string("batch-") + level);
		ProgramOutcome batchOutcome = Host({ "-o", batch, "--compression",
			level, input });
		ASSERT_TRUE(batchOutcome.ExitedWith(0)) << batchOutcome.Describe();
		EXPECT_EQ(Content(batch + "/in.png"), png);
	}
	// Without the option: default.
	ASSERT_TRUE(Host({ input, files.Child("plain.png") }).ExitedWith(0));
	EXPECT_EQ(Content(files.Child("plain.png")),
		Content(files.Child("default.png")));
	EXPECT_LE(sizes[2], sizes[1]);
}

TEST(HostConvert, WrongCompressionLevelsAreRefused)
{
	TemporaryDirectory files;
	std::string input = files.Child("in.mng");
	WriteFile(input, AlphaMNG(4, 4));
	std::string output = files.Child("out.png");
	struct LevelCase {
		std::vector<std::string> arguments;
		std::string errors;
	} cases[] = {
		{ { "--compression", "fastest", input, output },
			"kaviron: --compression is fast, default or best, not "
			"'fastest'\nTry 'kaviron --help'.\n" },
		{ { "--compression", "", input, output },
			"kaviron: --compression is fast, default or best, not ''\n"
			"Try 'kaviron --help'.\n" },
		{ { "--compression=BEST", input, output },
			"kaviron: --compression is fast, default or best, not 'BEST'\n"
			"Try 'kaviron --help'.\n" },
		{ { input, output, "--compression" },
			"kaviron: option '--compression' needs a value\n"
			"Try 'kaviron --help'.\n" },
	};
	for (const LevelCase& test : cases) {
		SCOPED_TRACE(test.arguments[1]);
		ProgramOutcome outcome = Host(test.arguments);
		EXPECT_TRUE(outcome.ExitedWith(2)) << outcome.Describe();
		EXPECT_EQ(outcome.errors, test.errors);
		EXPECT_EQ(DirectoryListing(files.Path()), "in.mng");
	}
}


// Standard error holds the add-on's notice, or nothing where it has none.
void ExpectNotice(const std::string& errors, const char* notice)
{
	if (notice[0] == '\0') {
		EXPECT_EQ(errors, "");
	} else {
		EXPECT_NE(errors.find(notice), std::string::npos) << errors;
	}
}

TEST(HostStandardOutput, CarriesOnlyThePicture)
{
	TemporaryDirectory files;
	OptionHome optionOn(true);
	std::string picture = files.Child("picture.jng");
	WriteFile(picture, AlphaJNG(6, 3));
	std::string damaged = files.Child("damaged.mng");
	WriteFile(damaged, DamagedMNG());
	std::string plain = files.Child("plain.png");
	WriteFile(plain, OpaquePNG(5, 2));

	struct OutputCase {
		std::string input;
		uint32_t width;
		uint32_t height;
		const char* notice;		// what the add-on prints, "" for nothing
	} cases[] = {
		{ picture, 6, 3, "" },
		{ damaged, 6, 4, "Error... die die die" },
		{ plain, 5, 2, "MNG transing a PNG\n" },
	};
	for (const OutputCase& test : cases) {
		SCOPED_TRACE(test.input);
		std::string bitsPath = files.Child("file.bits");
		std::string pngPath = files.Child("file.png");
		ASSERT_TRUE(Host({ test.input, bitsPath }, optionOn.Variables())
			.ExitedWith(0));
		ASSERT_TRUE(Host({ test.input, pngPath }, optionOn.Variables())
			.ExitedWith(0));

		ProgramOutcome bits = Host({ "--format", "bits", test.input, "-" },
			optionOn.Variables());
		ASSERT_TRUE(bits.ExitedWith(0)) << bits.Describe();
		Bits parsed;
		EXPECT_TRUE(ReadBits(bits.output, test.width, test.height, &parsed));
		EXPECT_EQ(bits.output, Content(bitsPath));
		ExpectNotice(bits.errors, test.notice);

		ProgramOutcome png = Host({ "--format", "png", test.input, "-" },
			optionOn.Variables());
		ASSERT_TRUE(png.ExitedWith(0)) << png.Describe();
		EXPECT_EQ(png.output, Content(pngPath));
		EXPECT_TRUE(IsPNGOf(png.output, parsed));
		ExpectNotice(png.errors, test.notice);
	}

	// Without --format the picture is not written there in some format
	// picked for the user: the command is refused as a whole.
	ProgramOutcome unnamed = Host({ picture, "-" }, optionOn.Variables());
	EXPECT_TRUE(unnamed.ExitedWith(2)) << unnamed.Describe();
	EXPECT_EQ(unnamed.output, "");
	EXPECT_EQ(unnamed.errors, "kaviron: -: the picture on standard output"
		" needs --format png or --format bits\nTry 'kaviron --help'.\n");

	// A refusal puts nothing on standard output either.
	std::string gif = files.Child("still.gif");
	WriteFile(gif, TinyGIF());
	ProgramOutcome refused = Host({ "--format", "bits", gif, "-" },
		optionOn.Variables());
	EXPECT_TRUE(refused.ExitedWith(1)) << refused.Describe();
	EXPECT_EQ(refused.output, "");
	EXPECT_TRUE(OneLineEach(refused.errors, { gif }));
}


// A batch's inputs, written into a directory of their own.
class HostBatch : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFiles.Path().empty());
		fOutput = fFiles.Child("out");
	}

	std::string Add(const std::string& name, const Bytes& stream)
	{
		std::string path = fFiles.Child(name);
		WriteFile(path, stream);
		return path;
	}

	ProgramOutcome Run(const std::vector<std::string>& options,
		const std::vector<std::string>& inputs, const OptionHome& home)
	{
		std::vector<std::string> arguments = options;
		arguments.insert(arguments.end(), inputs.begin(), inputs.end());
		return Host(arguments, home.Variables());
	}

	TemporaryDirectory fFiles;
	std::string fOutput;
};

TEST_F(HostBatch, ConvertsTheRestAroundRefusedFiles)
{
	OptionHome optionOff(false);
	std::vector<std::string> inputs = {
		Add("first.mng", AlphaMNG(4, 3)),
		Add("still.gif", TinyGIF()),
		Add("second.jng", AlphaJNG(3, 5)),
		Add("plain.png", OpaquePNG(2, 2)),
		fFiles.Child("missing.mng"),
		Add("third.mng", AnimatedMNG(5, 5, 3, 10)),
	};
	ProgramOutcome outcome = Run({ "-o", fOutput }, inputs, optionOff);
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(DirectoryListing(fOutput), "first.png second.png third.png");
	EXPECT_TRUE(OneLineEach(outcome.errors,
		{ inputs[1], inputs[3], inputs[4] }));
	std::vector<std::string> lines = Lines(outcome.errors);
	// The refused PNG file brings the hint, once.
	EXPECT_EQ(lines.size(), 5u) << outcome.errors;
	EXPECT_EQ(std::count(lines.begin(), lines.end(), kPNGHint), 1)
		<< outcome.errors;
	EXPECT_EQ(lines.empty() ? "" : lines.back(),
		"kaviron: converted 3 of 6 files; 3 failed");
	EXPECT_EQ(LineNaming(outcome.errors, inputs[4]),
		"kaviron: " + inputs[4] + ": cannot read: no such file or directory");

	// Each picture is the one a single conversion writes.
	for (size_t i : { 0, 2, 5 }) {
		SCOPED_TRACE(inputs[i]);
		std::string single = fFiles.Child("single.png");
		ASSERT_TRUE(Host({ inputs[i], single }, optionOff.Variables())
			.ExitedWith(0));
		std::string name = inputs[i].substr(fFiles.Path().size() + 1);
		name.replace(name.rfind('.'), std::string::npos, ".png");
		EXPECT_EQ(Content(fOutput + "/" + name), Content(single));
	}

	// Nothing refused: exit status 0 and the summary alone.
	ProgramOutcome clean = Run({ "-o", fFiles.Child("clean"), "--format",
		"bits" }, { inputs[0], inputs[2] }, optionOff);
	EXPECT_TRUE(clean.ExitedWith(0)) << clean.Describe();
	EXPECT_EQ(clean.errors, "kaviron: converted 2 of 2 files\n");
	EXPECT_EQ(DirectoryListing(fFiles.Child("clean")),
		"first.bits second.bits");
}

TEST_F(HostBatch, CollidingNamesNeverOverwriteEachOther)
{
	OptionHome optionOn(true);
	ASSERT_EQ(mkdir(fFiles.Child("one").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(fFiles.Child("two").c_str(), 0755), 0);
	std::vector<std::string> inputs = {
		Add("a.mng", AlphaMNG(4, 4)),
		Add("a.jng", AlphaJNG(2, 3)),
		Add("one/b.mng", AlphaMNG(5, 1)),
		Add("two/b.mng", AlphaMNG(1, 5)),
	};
	ProgramOutcome outcome = Run({ "-o", fOutput, "--format", "bits" },
		inputs, optionOn);
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(DirectoryListing(fOutput), "a.bits b.bits");
	// The first of each pair is converted, the second named as refused.
	Bits bits;
	EXPECT_TRUE(ReadBits(Content(fOutput + "/a.bits"), 4, 4, &bits));
	EXPECT_TRUE(ReadBits(Content(fOutput + "/b.bits"), 5, 1, &bits));
	EXPECT_TRUE(OneLineEach(outcome.errors, { inputs[1], inputs[3] }));
	std::vector<std::string> lines = Lines(outcome.errors);
	EXPECT_EQ(lines.empty() ? "" : lines.back(),
		"kaviron: converted 2 of 4 files; 2 failed");
}

TEST_F(HostBatch, OneInputIsNeverWrittenOverByAnother)
{
	// a.mng would become a.png, which is the next input itself.
	OptionHome optionOn(true);
	std::string png = Add("a.png", OpaquePNG(3, 3));
	std::vector<std::string> inputs = { Add("a.mng", AlphaMNG(2, 2)), png,
		Add("b.mng", AlphaMNG(2, 2)) };
	ProgramOutcome outcome = Run({ "-o", fFiles.Path() }, inputs, optionOn);
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(Content(png), Text(OpaquePNG(3, 3)));
	EXPECT_EQ(DirectoryListing(fFiles.Path()), "a.mng a.png b.mng b.png");
	EXPECT_TRUE(OneLineEach(outcome.errors, { inputs[0], inputs[1] }))
		<< "a.mng is refused for its output, a.png for being its own";
	std::vector<std::string> lines = Lines(outcome.errors);
	EXPECT_EQ(lines.empty() ? "" : lines.back(),
		"kaviron: converted 1 of 3 files; 2 failed");
}

TEST_F(HostBatch, JobCountDoesNotChangeTheFiles)
{
	OptionHome optionOn(true);
	std::vector<std::string> inputs;
	for (int i = 0; i < 12; i++) {
		std::string name = "p" + std::to_string(i);
		if (i % 4 == 0)
			inputs.push_back(Add(name + ".mng", AlphaMNG(3 + i, 2)));
		else if (i % 4 == 1)
			inputs.push_back(Add(name + ".jng", AlphaJNG(2, 3 + i)));
		else if (i % 4 == 2)
			inputs.push_back(Add(name + ".png", OpaquePNG(i, i)));
		else
			inputs.push_back(Add(name + ".mng", AnimatedMNG(4, 4, i, 5)));
	}
	inputs.insert(inputs.begin() + 5, Add("refused.gif", TinyGIF()));

	for (const char* format : { "png", "bits" }) {
		SCOPED_TRACE(format);
		std::string one = fFiles.Child(std::string("one-") + format);
		std::string four = fFiles.Child(std::string("four-") + format);
		ProgramOutcome serial = Run({ "--jobs", "1", "--format", format,
			"-o", one }, inputs, optionOn);
		ProgramOutcome parallel = Run({ "--jobs", "4", "--format", format,
			"-o", four }, inputs, optionOn);
		EXPECT_TRUE(serial.ExitedWith(1)) << serial.Describe();
		EXPECT_TRUE(parallel.ExitedWith(1)) << parallel.Describe();
		// Three of the inputs are PNG files: the add-on says so for each
		// when identifying it and again when translating it, each time on
		// a line of its own, whatever the threads do.
		int notices = 0;
		EXPECT_TRUE(OneLineEach(WithoutNotices(parallel.errors, &notices),
			{ inputs[5] }));
		EXPECT_EQ(notices, 6) << parallel.errors;
		std::string listing = DirectoryListing(one);
		EXPECT_EQ(std::count(listing.begin(), listing.end(), ' '), 11)
			<< listing;
		ASSERT_EQ(DirectoryListing(four), listing);
		std::istringstream names(listing);
		std::string name;
		while (names >> name) {
			EXPECT_EQ(Content(one + "/" + name), Content(four + "/" + name))
				<< name;
		}
	}
}


// The host run by someone a directory without write permission keeps out:
// the test's own user when not root, else nobody.
TEST(HostFailure, UnwritableDirectoryLeavesNothing)
{
	std::string nobodysHost;
	if (geteuid() == 0) {
		std::string why;
		nobodysHost = HostForNobody(&why);
		if (nobodysHost.empty())
			GTEST_SKIP() << why;
	}
	auto host = [&](const std::vector<std::string>& arguments) {
		if (nobodysHost.empty())
			return Host(arguments);
		return RunProgram(kRunUser, AsNobody(nobodysHost, arguments));
	};

	TemporaryDirectory files;
	ASSERT_EQ(chmod(files.Path().c_str(), 0755), 0);
	std::string input = files.Child("in.mng");
	WriteFile(input, AlphaMNG(3, 3));
	ASSERT_EQ(chmod(input.c_str(), 0644), 0);
	std::string locked = files.Child("locked");
	ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
	ASSERT_TRUE(WriteWholeFile(locked + "/in.png", "old picture"));
	ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

	for (const char* name : { "/out.png", "/out.bits", "/in.png" }) {
		SCOPED_TRACE(name);
		std::string output = locked + name;
		ProgramOutcome outcome = host({ input, output });
		EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
		EXPECT_EQ(outcome.errors,
			"kaviron: " + output + ": cannot write: permission denied\n");
		EXPECT_EQ(DirectoryListing(locked), "in.png");
	}

	ProgramOutcome batch = host({ "-o", locked, input, input + "-missing" });
	EXPECT_TRUE(batch.ExitedWith(1)) << batch.Describe();
	EXPECT_TRUE(OneLineEach(batch.errors,
		{ locked + "/in.png", input + "-missing" }));
	EXPECT_EQ(DirectoryListing(locked), "in.png");
	EXPECT_EQ(Content(locked + "/in.png"), "old picture");
}

TEST(HostFailure, FullDiskLeavesNothingAndKeepsTheOldFile)
{
	TemporaryDirectory files;
	std::string input = files.Child("noise.mng");
	WriteFile(input, NoisyMNG(64, 64));
	std::string small = files.Child("small.mng");
	WriteFile(small, AlphaMNG(2, 2));

	struct LimitCase {
		const char* name;
		bool existing;		// an older file of that name is there
		bool trapped;
	} cases[] = {
		{ "noise.png", true, true },
		{ "noise.bits", true, true },
		{ "new.png", false, true },
		{ "new.bits", false, true },
		{ "untrapped.png", false, false },
		{ "untrapped.bits", true, false },
	};
	for (const LimitCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string output = files.Child(test.name);
		bool existing = test.existing;
		if (existing) {
			ASSERT_TRUE(WriteWholeFile(output, "the old picture"));
		}
		std::string before = DirectoryListing(files.Path());

		ProgramOutcome outcome = HostWithFileSizeLimit({ input, output },
			test.trapped);
		EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
		EXPECT_EQ(outcome.errors,
			"kaviron: " + output + ": cannot write: file too large\n");
		EXPECT_EQ(DirectoryListing(files.Path()), before);
		if (existing) {
			EXPECT_EQ(Content(output), "the old picture");
		}
	}

	// In a batch, the small picture still fits.
	std::string out = files.Child("out");
	ProgramOutcome batch = HostWithFileSizeLimit({ "-o", out, "--format",
		"bits", input, small });
	EXPECT_TRUE(batch.ExitedWith(1)) << batch.Describe();
	EXPECT_TRUE(OneLineEach(batch.errors, { out + "/noise.bits" }));
	EXPECT_EQ(LineNaming(batch.errors, out + "/noise.bits"),
		"kaviron: " + out + "/noise.bits: cannot write: file too large");
	EXPECT_EQ(DirectoryListing(out), "small.bits");
}

TEST(HostInput, IsNeverReplaced)
{
	TemporaryDirectory files;
	OptionHome optionOn(true);
	std::string leaf = files.Path().substr(files.Path().rfind('/') + 1);
	std::string input = files.Child("in.mng");
	Bytes stream = AlphaMNG(3, 2);
	WriteFile(input, stream);
	ASSERT_EQ(symlink("in.mng", files.Child("link.bits").c_str()), 0);
	ASSERT_EQ(link(input.c_str(), files.Child("hard.png").c_str()), 0);
	std::string before = DirectoryListing(files.Path());

	struct SameCase {
		std::vector<std::string> arguments;
		std::string named;		// the file the refusal names
	} cases[] = {
		{ { "--format", "bits", input, input }, input },
		{ { "--format", "png", input, files.Path() + "/./in.mng" },
			files.Path() + "/./in.mng" },
		{ { "--format", "bits", input, files.Path() + "/../" + leaf
			+ "/in.mng" }, files.Path() + "/../" + leaf + "/in.mng" },
		{ { input, files.Child("link.bits") }, files.Child("link.bits") },
		{ { input, files.Child("hard.png") }, files.Child("hard.png") },
		{ { files.Child("link.bits"), input, "--format", "bits" }, input },
	};
	for (const SameCase& test : cases) {
		SCOPED_TRACE(test.named);
		ProgramOutcome outcome = Host(test.arguments, optionOn.Variables());
		EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
		EXPECT_TRUE(OneLineEach(outcome.errors, { test.named }));
		EXPECT_EQ(Content(input), Text(stream));
		EXPECT_EQ(DirectoryListing(files.Path()), before);
	}
	ProgramRun relative;
	relative.arguments = { "--format", "bits", input, "in.mng" };
	relative.environment = optionOn.Variables();
	relative.workingDirectory = files.Path();
	ProgramOutcome outcome = RunProgram(Translate(), relative);
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(outcome.errors,
		"kaviron: in.mng: is the input file; it is never replaced\n");
	EXPECT_EQ(Content(input), Text(stream));
	EXPECT_EQ(DirectoryListing(files.Path()), before);

	// A batch into the inputs' own directory, same names and extensions.
	std::string bitsInput = files.Child("pic.bits");
	WriteFile(bitsInput, stream);
	std::string pngInput = files.Child("plain.png");
	WriteFile(pngInput, OpaquePNG(2, 2));
	before = DirectoryListing(files.Path());
	for (const char* format : { "bits", "png" }) {
		SCOPED_TRACE(format);
		std::string same = format[0] == 'b' ? bitsInput : pngInput;
		ProgramOutcome outcome = Host({ "-o", files.Path(), "--format",
			format, same }, optionOn.Variables());
		EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
		EXPECT_TRUE(OneLineEach(outcome.errors, { same }));
		EXPECT_EQ(DirectoryListing(files.Path()), before);
	}
	EXPECT_EQ(Content(bitsInput), Text(stream));
	EXPECT_EQ(Content(pngInput), Text(OpaquePNG(2, 2)));
}


// Runs the host on a terminal of its own to its end, expecting exitCode;
// what it showed there in screen.
void RunOnTerminal(const std::vector<std::string>& arguments,
	const Environment& environment, int exitCode, std::string* screen)
{
	TerminalProgram program;
	ASSERT_TRUE(program.Start(Translate(), arguments, environment));
	program.ReadToEnd(std::chrono::seconds(20));
	bool killed;
	int status = program.Wait(std::chrono::seconds(5), &killed);
	*screen = program.Screen();
	ASSERT_FALSE(killed) << *screen;
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitCode)
		<< *screen;
}

TEST(HostTerminal, BatchShowsProgressAndEndsWithTheSummary)
{
	TemporaryDirectory files;
	OptionHome optionOff(false);
	std::vector<std::string> arguments = { "--jobs", "1", "-o",
		files.Child("out") };
	for (int i = 0; i < 4; i++) {
		std::string input = files.Child("p" + std::to_string(i) + ".mng");
		WriteFile(input, AlphaMNG(4, 4));
		arguments.push_back(input);
	}
	std::string gif = files.Child("still.gif");
	WriteFile(gif, TinyGIF());
	arguments.insert(arguments.begin() + 6, gif);

	std::string screen;
	ASSERT_NO_FATAL_FAILURE(RunOnTerminal(arguments, optionOff.Variables(),
		1, &screen));
	size_t progress = screen.find("kaviron: 4 of 5 done");
	EXPECT_NE(screen.find("kaviron: 1 of 5 done"), std::string::npos)
		<< screen;
	EXPECT_NE(progress, std::string::npos) << screen;
	// The refusal is a line of its own, the progress line cleared first.
	EXPECT_NE(screen.find("\r\033[Kkaviron: " + gif
		+ ": no translator accepts this file\r\n"), std::string::npos)
		<< screen;
	// The last progress line is cleared before the summary ends the show.
	EXPECT_NE(screen.find("\r\033[K", progress), std::string::npos) << screen;
	const std::string summary = "kaviron: converted 4 of 5 files;"
		" 1 failed\r\n";
	ASSERT_GE(screen.size(), summary.size());
	EXPECT_EQ(screen.substr(screen.size() - summary.size()), summary)
		<< screen;
	EXPECT_EQ(screen.find(" done", screen.rfind("\r\033[K")),
		std::string::npos) << screen;
	EXPECT_EQ(DirectoryListing(files.Child("out")),
		"p0.png p1.png p2.png p3.png");

	// Not a batch: no progress line.
	ASSERT_NO_FATAL_FAILURE(RunOnTerminal({ files.Child("p0.mng"),
		files.Child("single.png") }, optionOff.Variables(), 0, &screen));
	EXPECT_EQ(screen, "kaviron: wrote " + files.Child("single.png")
		+ " (4 x 4)\r\n");
}

// The lines a terminal shows once it has been sent text: a carriage
// return goes back to the line's start, ESC [ K clears the rest of it,
// and characters overwrite what stands where they land.
std::vector<std::string> VisibleLines(const std::string& text)
{
	std::vector<std::string> lines(1);
	size_t column = 0;
	for (size_t i = 0; i < text.size(); i++) {
		std::string& line = lines.back();
		if (text.compare(i, 3, "\033[K") == 0) {
			line.resize(std::min(line.size(), column));
			i += 2;
		} else if (text[i] == '\r') {
			column = 0;
		} else if (text[i] == '\n') {
			lines.emplace_back();
			column = 0;
		} else {
			if (column < line.size())
				line[column] = text[i];
			else
				line += text[i];
			column++;
		}
	}
	if (lines.back().empty())
		lines.pop_back();
	return lines;
}

// What the add-on prints itself while a batch runs (here the decoder's
// complaint about a damaged closing chunk) is a line of its own above the
// progress line, never joined to it, however the threads meet.
TEST(HostTerminal, TheAddOnsPrintsNeverShareTheProgressLine)
{
	TemporaryDirectory files;
	OptionHome optionOff(false);
	std::vector<std::string> arguments = { "--jobs", "3", "-o",
		files.Child("out") };
	const int kFiles = 12;
	for (int i = 0; i < kFiles; i++) {
		std::string input = files.Child("f" + std::to_string(i) + ".mng");
		WriteFile(input, i % 2 == 0 ? DamagedMNG() : AlphaMNG(4, 4));
		arguments.push_back(input);
	}

	std::string screen;
	ASSERT_NO_FATAL_FAILURE(RunOnTerminal(arguments, optionOff.Variables(),
		0, &screen));
	EXPECT_NE(screen.find("kaviron: 1 of 12 done"), std::string::npos)
		<< screen;
	std::vector<std::string> lines = VisibleLines(screen);
	std::vector<std::string> want(kFiles / 2,
		"Error... die die die (code 1027, severity 9)");
	want.push_back("kaviron: converted 12 of 12 files");
	EXPECT_EQ(lines, want) << screen;
}

}	// namespace
