// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Every frame of an animation through build/kaviron run as a program:
// --frames and the animated PNG of the same stream agree frame for frame,
// the animated PNG read back by Pillow (a reader of its own, through
// Debian's /usr/bin/python3) and the frames' PNGs by libpng; the last frame
// of the corpus's animations that the add-on shows after their end is the
// add-on's picture; a file that fails part-way keeps its frames.

#include "fixtures/AnimationEnds.h"
#include "fixtures/Process.h"
#include "fixtures/Reference.h"
#include "fixtures/TemporaryDirectory.h"
#include "testing/Capture.h"
#include "testing/Corpus.h"
#include "testing/Paths.h"
#include "testing/Streams.h"
#include "HostRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>
#include <set>
#include <regex>
#include <string>
#include <vector>

namespace {

const char kPython[] = "/usr/bin/python3";

std::string ReaderScript()
{
	return std::string(KAVIRON_SOURCE_DIR) + "/tests/loaded/read-apng.py";
}

std::vector<std::string> Split(const std::string& text, char separator)
{
	std::vector<std::string> parts;
	std::stringstream stream(text);
	for (std::string part; std::getline(stream, part, separator);)
		parts.push_back(part);
	return parts;
}

// What --frames wrote for one input: the table's rows.
struct FramesTable {
	bool read = false;
	std::string header;
	std::vector<std::string> files;
	std::vector<std::string> durations;		// in milliseconds
	std::vector<std::string> exact;			// in seconds, "N/D" or "N"
};

// An exact duration of the table, "N/D" or "N" seconds, in milliseconds.
double ExactMilliseconds(const std::string& seconds)
{
	size_t slash = seconds.find('/');
	if (slash == std::string::npos)
		return std::stod(seconds) * 1000;
	return std::stod(seconds.substr(0, slash)) * 1000
		/ std::stod(seconds.substr(slash + 1));
}

FramesTable ReadTable(const std::string& path)
{
	FramesTable table;
	std::string content;
	if (!ReadWholeFile(path, &content))
		return table;
	std::vector<std::string> lines = Lines(content);
	if (lines.empty())
		return table;
	table.read = true;
	table.header = lines[0];
	for (size_t i = 1; i < lines.size(); i++) {
		std::vector<std::string> fields = Split(lines[i], '\t');
		if (fields.size() != 4 || fields[0] != std::to_string(i)) {
			table.read = false;
			return table;
		}
		table.files.push_back(fields[1]);
		table.durations.push_back(fields[2]);
		table.exact.push_back(fields[3]);
	}
	return table;
}

// What Pillow read from one animated PNG.
struct PillowFile {
	std::string error;
	int frames = 0;
	std::string plays;
	uint32_t width = 0;
	uint32_t height = 0;
	std::vector<std::string> durations;
	std::vector<uint32_t> crcs;		// of each frame's RGBA bytes
};

// Reads the animated PNGs with Pillow, in one process.
std::vector<PillowFile> ReadWithPillow(const std::vector<std::string>& files,
	std::string* failure)
{
	ProgramRun run;
	run.arguments = { ReaderScript() };
	run.arguments.insert(run.arguments.end(), files.begin(), files.end());
	run.timeout = std::chrono::minutes(10);
	ProgramOutcome outcome = RunProgram(kPython, run);
	std::vector<PillowFile> read;
	if (!outcome.ExitedWith(0)) {
		*failure = "the reader failed: " + outcome.Describe() + "\n"
			+ outcome.errors;
		return read;
	}
	std::vector<std::string> lines = Lines(outcome.output);
	for (size_t i = 0; i < lines.size(); i++) {
		PillowFile file;
		std::vector<std::string> fields = Split(lines[i], '\t');
		if (fields.size() == 2) {
			file.error = fields[1];
		} else if (fields.size() != 6) {
			file.error = "unreadable line: " + lines[i];
		} else {
			file.frames = std::stoi(fields[1].substr(7));
			file.plays = fields[2].substr(6);
			std::vector<std::string> size = Split(fields[3].substr(5), ' ');
			file.width = (uint32_t)std::stoul(size.at(0));
			file.height = (uint32_t)std::stoul(size.at(1));
			file.durations = Split(fields[4].substr(10), ',');
			for (const std::string& crc : Split(fields[5].substr(6), ','))
				file.crcs.push_back((uint32_t)std::stoul(crc, NULL, 16));
		}
		read.push_back(file);
	}
	if (read.size() != files.size())
		*failure = "the reader answered for " + std::to_string(read.size())
			+ " of " + std::to_string(files.size()) + " files";
	return read;
}

// One fcTL: the frame's rectangle.
struct FrameControl {
	uint32_t width, height, x, y;
};

std::vector<FrameControl> FrameControls(const Bytes& apng)
{
	std::vector<FrameControl> controls;
	for (const ChunkPlace& chunk : ListChunks(apng)) {
		if (chunk.type != "fcTL" || chunk.length != 26)
			continue;
		size_t at = chunk.dataOffset;
		controls.push_back({ BigEndian32(apng, at + 4),
			BigEndian32(apng, at + 8), BigEndian32(apng, at + 12),
			BigEndian32(apng, at + 16) });
	}
	return controls;
}

// Holds what --frames wrote for an input against what Pillow read from its
// animated PNG; every difference, one a line, or "".
std::string Compare(const std::string& framesFolder, const std::string& name,
	const PillowFile& pillow, RGBAImage* lastFrame = NULL)
{
	std::ostringstream problems;
	if (!pillow.error.empty())
		return "Pillow: " + pillow.error + "\n";
	FramesTable table = ReadTable(framesFolder + "/" + name + ".frames.tsv");
	if (!table.read)
		return "no readable table\n";
	if (table.header != "frame\tfile\tduration_ms\tduration_s")
		problems << "table header " << table.header << "\n";
	if ((size_t)pillow.frames != table.files.size()) {
		problems << pillow.frames << " frames in the animated PNG, "
			<< table.files.size() << " in the table\n";
		return problems.str();
	}
	for (size_t i = 0; i < table.files.size(); i++) {
		// The animated PNG holds the exact fraction; Pillow reads it as
		// milliseconds, to six digits.
		double exact = ExactMilliseconds(table.exact[i]);
		if (std::fabs(std::stod(pillow.durations[i]) - exact)
				> std::max(1e-3, exact * 1e-5)) {
			problems << "frame " << i + 1 << " lasts " << pillow.durations[i]
				<< " ms in the animated PNG, " << table.exact[i]
				<< " s in the table\n";
		}
		RGBAImage frame;
		std::string message;
		if (!DecodePNG(ReadFileBytes(framesFolder + "/" + table.files[i]),
				&frame, kGammaOff, &message)) {
			problems << table.files[i] << ": " << message << "\n";
			continue;
		}
		if (frame.width != pillow.width || frame.height != pillow.height) {
			problems << table.files[i] << " is " << frame.width << " x "
				<< frame.height << "\n";
		}
		uint32_t crc = crc32(0, frame.pixels.data(), frame.pixels.size());
		if (i >= pillow.crcs.size() || pillow.crcs[i] != crc) {
			problems << "frame " << i + 1 << " differs from "
				<< table.files[i] << "\n";
		}
		if (lastFrame != NULL)
			*lastFrame = frame;
	}
	return problems.str();
}

// A 4 x 4 square of the frame's colour at x, y, as an MNG embeds it.
Bytes Square(int frame, int32_t x, int32_t y)
{
	return Join({ DEFIChunk(1, true, x, y),
		SolidPNGBody(4, 4, FrameColour(frame)) });
}

// A picture of many colours and alpha values, a different one per frame.
Bytes Translucent(int frame, uint32_t width, uint32_t height)
{
	PNGImage image(width, height, kPNGRGBA, 8);
	image.generator = [frame](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)(channel == 3 ? (x * 16 + y + frame * 40) & 0xFF
			: (x * 7 + y * 13 + channel * 50 + frame * 11) & 0xFF);
	};
	return PNGBody(image);
}

// Grey pixels, some of them fully transparent: a colour key may do.
Bytes KeyedGrey(int frame, uint32_t width, uint32_t height)
{
	PNGImage image(width, height, kPNGGreyAlpha, 8);
	image.generator = [frame](uint32_t x, uint32_t y, int channel) {
		if (channel == 1)
			return (uint16_t)((x + y + frame) % 5 == 0 ? 0 : 255);
		return (uint16_t)((x * 17 + frame * 30) & 0xFF);
	};
	return PNGBody(image);
}

// Black and white, a pattern of the frame's own: one bit of grey holds it.
Bytes OneBitGrey(int frame, uint32_t width, uint32_t height)
{
	PNGImage image(width, height, kPNGGrey, 1);
	image.generator = [frame](uint32_t x, uint32_t y, int) {
		return (uint16_t)((x * 3 + y * 5 + frame) % 7 < 3);
	};
	return PNGBody(image);
}

struct AnimationCase {
	const char* name;
	Bytes stream;
	std::string plays;			// as Pillow reads acTL's num_plays
	int frames;
	// Whether every frame after the first is stored as a rectangle
	// smaller than the canvas, or every one whole.
	bool rectangles;
};

std::vector<AnimationCase> AnimationCases()
{
	MNGHeader square;
	square.width = 32;
	square.height = 24;
	Bytes moving = Join({ FRAMChunk(1, 50), SolidPNGBody(32, 24,
		FrameColour(0)) });
	for (int frame = 1; frame <= 4; frame++)
		moving = Join({ moving, FRAMChunk(1), Square(frame, 6 * frame, 3 * frame) });

	MNGHeader small;
	small.width = 12;
	small.height = 10;
	Bytes threePlays = TERMChunk(0, 0, 3);
	for (int frame = 0; frame < 3; frame++) {
		threePlays = Join({ threePlays, FRAMChunk(1, 30),
			SolidPNGBody(12, 10, FrameColour(frame)) });
	}
	Bytes translucent, keyed;
	for (int frame = 0; frame < 4; frame++) {
		translucent = Join({ translucent, FRAMChunk(1, 20),
			Translucent(frame, 20, 10) });
		keyed = Join({ keyed, FRAMChunk(1, 25), KeyedGrey(frame, 12, 10) });
	}
	// Squares of one-bit grey that move right over a picture of it: ffmpeg
	// places a rectangle of less than 8 bits a sample right only from the
	// canvas's first column.
	MNGHeader wide;
	wide.width = 32;
	wide.height = 16;
	Bytes greySquares = Join({ FRAMChunk(1, 40), OneBitGrey(0, 32, 16) });
	for (int frame = 1; frame <= 4; frame++) {
		greySquares = Join({ greySquares, FRAMChunk(1),
			DEFIChunk(1, true, 5 * frame + 3, 4), OneBitGrey(frame, 4, 4) });
	}
	PNGImage still(9, 7, kPNGRGB, 8);
	still.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)(x * 20 + y * 3 + channel * 90);
	};

	return {
		{ "WholeFrames", AnimatedMNG(16, 12, 5, 100), "1", 5, false },
		{ "ChangedRectangles", MNGStream(square, moving), "1", 5, true },
		{ "EndlessLoop", LoopingMNG(8, 8, 3, 40), "0", 3, false },
		{ "ThreePlays", MNGStream(small, threePlays), "3", 3, false },
		{ "TranslucentColours", MNGStream(small, translucent), "1", 4, false },
		{ "KeyedGrey", MNGStream(small, keyed), "1", 4, false },
		{ "OneBitGreySquares", MNGStream(wide, greySquares), "1", 5, true },
		{ "OnePicture", PNGStream(still), "1", 1, false },
	};
}

TEST(HostAnimation, FramesAndAnimatedPNGAgreeFrameForFrame)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::vector<AnimationCase> cases = AnimationCases();
	std::vector<std::string> animations;
	for (const AnimationCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string input = directory.Child(std::string(test.name) + ".mng");
		ASSERT_TRUE(WriteFileBytes(input, test.stream));
		ProgramOutcome frames = RunProgram(Translate(),
			{ "--frames", directory.Child("frames"), input });
		EXPECT_TRUE(frames.ExitedWith(0)) << frames.Describe() << "\n"
			<< frames.errors;
		std::string output = directory.Child(std::string(test.name) + ".apng");
		ProgramOutcome animated = RunProgram(Translate(), { input, output });
		EXPECT_TRUE(animated.ExitedWith(0)) << animated.Describe() << "\n"
			<< animated.errors;
		animations.push_back(output);
	}

	std::string failure;
	std::vector<PillowFile> read = ReadWithPillow(animations, &failure);
	ASSERT_EQ(failure, "");
	for (size_t i = 0; i < cases.size(); i++) {
		const AnimationCase& test = cases[i];
		SCOPED_TRACE(test.name);
		EXPECT_EQ(Compare(directory.Child("frames"), test.name, read[i]), "");
		EXPECT_EQ(read[i].frames, test.frames);
		EXPECT_EQ(read[i].plays, test.plays);

		// The default image is the first frame, whole, its fcTL before
		// IDAT; the later frames whole or as their rectangles.
		Bytes apng = ReadFileBytes(animations[i]);
		std::vector<FrameControl> controls = FrameControls(apng);
		ASSERT_EQ(controls.size(), (size_t)test.frames);
		ChunkPlace control = FindChunk(apng, "fcTL");
		ChunkPlace data = FindChunk(apng, "IDAT");
		ASSERT_TRUE(control.found && data.found);
		EXPECT_LT(control.start, data.start);
		EXPECT_FALSE(FindChunk(apng, "fcTL", 1).found
			&& FindChunk(apng, "fcTL", 1).start < data.start);
		// fcTL and fdAT number themselves 0, 1, 2, ... in file order, and
		// acTL counts the frames.
		uint32_t sequence = 0;
		for (const ChunkPlace& chunk : ListChunks(apng)) {
			if (chunk.type == "fcTL" || chunk.type == "fdAT") {
				EXPECT_EQ(BigEndian32(apng, chunk.dataOffset), sequence)
					<< chunk.type << " at " << chunk.start;
				sequence++;
			}
		}
		ChunkPlace animation = FindChunk(apng, "acTL");
		ASSERT_TRUE(animation.found);
		EXPECT_LT(animation.start, data.start);
		EXPECT_EQ(BigEndian32(apng, animation.dataOffset),
			(uint32_t)test.frames);
		EXPECT_EQ(controls[0].width, read[i].width);
		EXPECT_EQ(controls[0].height, read[i].height);
		for (size_t frame = 1; frame < controls.size(); frame++) {
			bool whole = controls[frame].width == read[i].width
				&& controls[frame].height == read[i].height;
			EXPECT_EQ(whole, !test.rectangles) << "frame " << frame + 1;
		}
	}
}

TEST(HostAnimation, AFileFailingPartWayKeepsItsFrames)
{
	// Cut inside the fourth frame's image: three frames are shown before.
	Bytes whole = AnimatedMNG(16, 12, 6, 100);
	ChunkPlace fourth = FindChunk(whole, "IDAT", 3);
	ASSERT_TRUE(fourth.found);
	Bytes cut = Truncated(whole, fourth.dataOffset + fourth.length / 2);

	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("cut.mng");
	std::string wholeInput = directory.Child("whole.mng");
	ASSERT_TRUE(WriteFileBytes(input, cut));
	ASSERT_TRUE(WriteFileBytes(wholeInput, whole));

	ProgramOutcome frames = RunProgram(Translate(),
		{ "--frames", directory.Child("frames"), input, wholeInput });
	EXPECT_TRUE(frames.ExitedWith(1)) << frames.Describe();
	std::vector<std::string> errors;
	for (const std::string& line : Lines(frames.errors)) {
		if (line.find(" wrote ") == std::string::npos)
			errors.push_back(line);
	}
	ASSERT_EQ(errors.size(), 1u) << frames.errors;
	EXPECT_EQ(errors[0].rfind("kaviron: " + input + ": the decoder failed",
		0), 0u) << errors[0];

	FramesTable kept = ReadTable(directory.Child("frames/cut.frames.tsv"));
	FramesTable all = ReadTable(directory.Child("frames/whole.frames.tsv"));
	ASSERT_TRUE(kept.read && all.read);
	ASSERT_EQ(all.files.size(), 6u);
	ASSERT_GE(kept.files.size(), 3u);
	ASSERT_LT(kept.files.size(), all.files.size());
	// The frames before the fault are the intact stream's; the last may
	// be the canvas as the fault left it.
	for (size_t i = 0; i + 1 < kept.files.size(); i++) {
		EXPECT_EQ(kept.durations[i], all.durations[i]);
		EXPECT_EQ(ReadFileBytes(directory.Child("frames/" + kept.files[i])),
			ReadFileBytes(directory.Child("frames/" + all.files[i])))
			<< kept.files[i];
	}
	// Nothing listed is missing, nothing unlisted is there (no frame past
	// the fault, no part of one).
	std::set<std::string> present;
	std::istringstream listing(DirectoryListing(directory.Child("frames")));
	for (std::string name; listing >> name;) {
		if (name.compare(0, 3, "cut") == 0)
			present.insert(name);
	}
	std::set<std::string> listed(kept.files.begin(), kept.files.end());
	listed.insert("cut.frames.tsv");
	listed.insert("cut.ffconcat");
	EXPECT_EQ(present, listed);

	// The animated PNG of the same file holds the same frames.
	std::string output = directory.Child("cut.apng");
	ProgramOutcome animated = RunProgram(Translate(), { input, output });
	EXPECT_TRUE(animated.ExitedWith(1)) << animated.Describe();
	EXPECT_NE(animated.errors.find(output + " holds the "), std::string::npos)
		<< animated.errors;
	std::string failure;
	std::vector<PillowFile> read = ReadWithPillow({ output }, &failure);
	ASSERT_EQ(failure, "");
	EXPECT_EQ(Compare(directory.Child("frames"), "cut", read[0]), "");
}

TEST(HostAnimation, ManyFramesWidenEveryName)
{
	// 10001 frames, each brought by its own data, need five digits: every
	// name has them.
	Bytes stream = AnimatedMNG(1, 1, 10001, 1);
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("many.mng");
	ASSERT_TRUE(WriteFileBytes(input, stream));
	ProgramRun run;
	run.arguments = { "--frames", directory.Child("frames"),
		"--compression=fast", input };
	run.timeout = std::chrono::minutes(5);
	ProgramOutcome outcome = RunProgram(Translate(), run);
	EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	FramesTable table = ReadTable(directory.Child("frames/many.frames.tsv"));
	ASSERT_TRUE(table.read);
	ASSERT_EQ(table.files.size(), 10001u);
	EXPECT_EQ(table.files.front(), "many-00001.png");
	EXPECT_EQ(table.files.back(), "many-10001.png");
	struct stat info;
	EXPECT_EQ(stat(directory.Child("frames/many-00001.png").c_str(), &info), 0);
	EXPECT_NE(stat(directory.Child("frames/many-0001.png").c_str(), &info), 0);
}

// frames frames of noise, frame by frame a new pattern (which no
// compression makes small), 50 ms each: every byte out is a frame's own.
Bytes NoisyMNG(uint32_t width, uint32_t height, int frames)
{
	MNGHeader header;
	header.width = width;
	header.height = height;
	Bytes body;
	for (int frame = 0; frame < frames; frame++) {
		PNGImage image(width, height, kPNGRGB, 8);
		image.generator = [frame](uint32_t x, uint32_t y, int channel) {
			uint32_t mixed = (x * 73856093u) ^ (y * 19349663u)
				^ ((uint32_t)(frame * 3 + channel) * 83492791u);
			mixed ^= mixed >> 13;
			mixed *= 0x5bd1e995u;
			return (uint16_t)((mixed ^ (mixed >> 15)) & 0xff);
		};
		PutBytes(body, FRAMChunk(1, 50));
		PutBytes(body, PNGBody(image));
	}
	return MNGStream(header, body);
}

// The names in the folder that start with prefix.
std::set<std::string> NamesStarting(const std::string& folder,
	const std::string& prefix)
{
	std::set<std::string> names;
	std::istringstream listing(DirectoryListing(folder));
	for (std::string name; listing >> name;) {
		if (name.compare(0, prefix.size(), prefix) == 0)
			names.insert(name);
	}
	return names;
}

// The files of NAME a --frames run leaves when its lists are in place:
// the table's frames, the table and the ffconcat.
std::set<std::string> Listed(const std::string& folder,
	const std::string& name)
{
	FramesTable table = ReadTable(folder + "/" + name + ".frames.tsv");
	std::set<std::string> listed(table.files.begin(), table.files.end());
	listed.insert(name + ".frames.tsv");
	listed.insert(name + ".ffconcat");
	return listed;
}

// The durations of an ffconcat file, in microseconds, one per file line
// but the last (which only ends the one before it); "" when a line is
// not of the form written.
std::vector<uint64_t> ConcatDurations(const std::string& path,
	std::vector<std::string>* files = NULL)
{
	std::string content;
	std::vector<uint64_t> durations;
	if (!ReadWholeFile(path, &content))
		return durations;
	std::smatch match;
	for (const std::string& line : Lines(content)) {
		if (std::regex_match(line, match,
				std::regex("duration ([0-9]+)\\.([0-9]{6})"))) {
			durations.push_back(std::stoull(match[1]) * 1000000
				+ std::stoull(match[2]));
		} else if (files != NULL && std::regex_match(line, match,
				std::regex("file '(.*)'"))) {
			files->push_back(match[1]);
		}
	}
	return durations;
}

uint64_t FileSize(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? (uint64_t)info.st_size : 0;
}


// Frame times at the rates animations use: every output adds up to the
// playback's exact total (29 ticks, and libmng's final refresh of 1 ms),
// the animated PNG frame for frame, the others to the nearest step of
// their own (the table's and WebP's milliseconds, ffconcat's
// microseconds, GIF's centiseconds) of the whole.
TEST(HostAnimation, FrameTimesAreExactAtEveryRate)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	for (uint32_t rate : { 1000u, 100u, 60u, 30u, 25u, 24u, 7u }) {
		SCOPED_TRACE(testing::Message() << rate << " ticks a second");
		std::string name = "rate" + std::to_string(rate);
		std::string input = directory.Child(name + ".mng");
		ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(2, 2, 30, 1, rate)));
		// 29 / rate + 1 / 1000 seconds, over a common denominator.
		const uint64_t total = 29 * 1000 + rate;
		const uint64_t per = (uint64_t)rate * 1000;

		ASSERT_TRUE(RunProgram(Translate(), { "--frames",
			directory.Child("frames"), input }).ExitedWith(0));
		FramesTable table = ReadTable(directory.Child("frames/" + name
			+ ".frames.tsv"));
		ASSERT_TRUE(table.read);
		ASSERT_EQ(table.files.size(), 30u);
		uint64_t milliseconds = 0;
		long double seconds = 0;
		for (size_t i = 0; i < table.files.size(); i++) {
			milliseconds += std::stoul(table.durations[i]);
			seconds += ExactMilliseconds(table.exact[i]) / 1000;
		}
		EXPECT_EQ(milliseconds, (total * 1000 + per / 2) / per);
		EXPECT_NEAR((double)seconds, (double)total / per, 1e-9);
		EXPECT_EQ(table.exact.front(), rate == 1000 ? "1/1000"
			: "1/" + std::to_string(rate));

		std::string apng = directory.Child(name + ".png");
		ASSERT_TRUE(RunProgram(Translate(), { "--animate", input, apng })
			.ExitedWith(0));
		long double fractions = 0;
		Bytes written = ReadFileBytes(apng);
		for (const ChunkPlace& chunk : ListChunks(written)) {
			if (chunk.type != "fcTL")
				continue;
			const uint8_t* delay = written.data() + chunk.dataOffset + 20;
			fractions += (long double)(delay[0] << 8 | delay[1])
				/ (delay[2] << 8 | delay[3]);
		}
		EXPECT_NEAR((double)fractions, (double)total / per, 1e-9);

		ProgramOutcome identified = RunProgram(Translate(),
			{ "--identify", "-v", input });
		EXPECT_NE(identified.output.find("  time "
			+ std::to_string((total * 1000 + per / 2) / per) + " ms"),
			std::string::npos) << identified.output;

		// ffconcat to the microsecond, WebP to the millisecond, GIF to
		// the centisecond, each rounded where its frames end.
		uint64_t microseconds = 0;
		for (uint64_t duration : ConcatDurations(directory.Child("frames/"
				+ name + ".ffconcat")))
			microseconds += duration;
		EXPECT_EQ(microseconds, (total * 1000000 + per / 2) / per);

		std::string webp = directory.Child(name + ".webp");
		ASSERT_TRUE(RunProgram(Translate(), { input, webp }).ExitedWith(0));
		ProgramOutcome info = RunProgram("/usr/bin/webpmux",
			{ "-info", webp });
		ASSERT_TRUE(info.ExitedWith(0)) << info.Describe();
		uint64_t webpMilliseconds = 0;
		int webpFrames = 0;
		std::smatch row;
		for (const std::string& line : Lines(info.output)) {
			// No., width, height, alpha, x, y, duration, ...
			if (std::regex_search(line, row, std::regex("^ *[0-9]+: +[0-9]+"
					" +[0-9]+ +[a-z]+ +[0-9]+ +[0-9]+ +([0-9]+) "))) {
				webpMilliseconds += std::stoull(row[1]);
				webpFrames++;
			}
		}
		EXPECT_EQ(webpFrames, 30);
		EXPECT_EQ(webpMilliseconds, (total * 1000 + per / 2) / per);

		std::string gif = directory.Child(name + ".gif");
		ASSERT_TRUE(RunProgram(Translate(), { input, gif }).ExitedWith(0));
		ProgramOutcome read = RunProgram(kPython, { std::string(
			KAVIRON_SOURCE_DIR) + "/tests/anim/read-gif.py", gif });
		ASSERT_TRUE(read.ExitedWith(0)) << read.Describe();
		uint64_t gifMilliseconds = 0;
		for (const std::string& line : Lines(read.output)) {
			if (line.compare(0, 10, "durations ") != 0)
				continue;
			std::istringstream durations(line.substr(10));
			for (uint64_t duration; durations >> duration;)
				gifMilliseconds += duration;
		}
		EXPECT_EQ(gifMilliseconds, (total * 100 + per / 2) / per * 10);
	}
}

// A name may hold what the table's fields cannot: a tab, a line break, a
// backslash. The frames keep the name; the table escapes it.
TEST(HostAnimation, TheTableEscapesWhatANameHolds)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("a\tb\nc\\d\re.mng");
	ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(2, 2, 2, 10)));
	ProgramRun run;
	run.arguments = { "--frames", directory.Child("frames"), input };
	ProgramOutcome outcome = RunProgram(Translate(), run);
	ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	FramesTable table = ReadTable(directory.Child(
		"frames/a\tb\nc\\d\re.frames.tsv"));
	ASSERT_TRUE(table.read);
	ASSERT_EQ(table.files.size(), 2u);
	EXPECT_EQ(table.files[0], "a\\tb\\nc\\\\d\\re-0001.png");
	struct stat info;
	EXPECT_EQ(stat(directory.Child("frames/a\tb\nc\\d\re-0002.png").c_str(),
		&info), 0);
}

TEST(HostAnimation, AnimatedPNGOutputsTakeEveryWayAPictureDoes)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("in.mng");
	Bytes stream = LoopingMNG(8, 6, 4, 30);
	ASSERT_TRUE(WriteFileBytes(input, stream));

	ProgramOutcome named = RunProgram(Translate(),
		{ input, directory.Child("named.apng") });
	ASSERT_TRUE(named.ExitedWith(0)) << named.errors;
	EXPECT_EQ(named.errors, "kaviron: wrote " + directory.Child("named.apng")
		+ " (8 x 6, 4 frames, plays endless)\n");
	Bytes wanted = ReadFileBytes(directory.Child("named.apng"));
	ASSERT_FALSE(wanted.empty());

	struct WayCase {
		std::vector<std::string> arguments;
		std::string written;	// "" for standard output
	} ways[] = {
		{ { "--animate", input, directory.Child("animated.png") },
			directory.Child("animated.png") },
		{ { "--format=apng", input, directory.Child("any.name") },
			directory.Child("any.name") },
		{ { "--format", "apng", input, "-" }, "" },
		{ { "--animate", input, "-" }, "" },
		{ { "-o", directory.Child("batch"), "--animate", input },
			directory.Child("batch/in.png") },
		{ { "-o", directory.Child("batch"), "--format=apng", input },
			directory.Child("batch/in.apng") },
	};
	for (const WayCase& way : ways) {
		SCOPED_TRACE(testing::PrintToString(way.arguments));
		ProgramOutcome outcome = RunProgram(Translate(), way.arguments);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.errors;
		Bytes written = way.written.empty() ? TextBytes(outcome.output)
			: ReadFileBytes(way.written);
		EXPECT_TRUE(written == wanted);
	}

	// The input is never replaced, nor anything written for a file the
	// playback cannot play.
	ProgramOutcome same = RunProgram(Translate(),
		{ "--format=apng", input, input });
	EXPECT_TRUE(same.ExitedWith(1));
	EXPECT_EQ(same.errors, "kaviron: " + input + ": is the input file; it is"
		" never replaced\n");
	EXPECT_TRUE(ReadFileBytes(input) == stream);
	std::string text = directory.Child("text.mng");
	ASSERT_TRUE(WriteWholeFile(text, "not a picture"));
	ProgramOutcome refused = RunProgram(Translate(),
		{ text, directory.Child("text.apng") });
	EXPECT_TRUE(refused.ExitedWith(1));
	EXPECT_EQ(refused.errors.find("kaviron: " + text + ": the playback"
		" cannot play it"), 0u) << refused.errors;
	EXPECT_EQ(DirectoryListing(directory.Path()).find("text.apng"),
		std::string::npos);
}

TEST(HostAnimation, IdentifyVerboseSaysWhatAPlaybackFinds)
{
	// Two frames of 1 ms, repeated 2^31 - 2 times.
	MNGHeader header;
	Bytes frames;
	for (int i = 0; i < 2; i++) {
		PutBytes(frames, FRAMChunk(1, 1));
		PutBytes(frames, SolidPNGBody(1, 1, FrameColour(i)));
	}
	Bytes Looping = MNGStream(header, Join({ LOOPChunk(0, 0x7FFFFFFE),
		frames, ENDLChunk(0) }));
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	struct IdentifyCase {
		const char* name;
		Bytes stream;
		std::string ending;		// of the -v line
	} cases[] = {
		{ "five", AnimatedMNG(16, 12, 5, 100), "  size 16 x 12  frames 5  time 401 ms  plays 1" },
		{ "endless", LoopingMNG(8, 6, 4, 30),
			"  size 8 x 6  frames 4  time 120 ms  plays endless" },
		// A recording's frames bring their data: all of them play.
		{ "many", AnimatedMNG(1, 1, 10001, 1),
			"  frames 10001  time 10001 ms  plays 1" },
		// A loop replays what it read once: it stops at the frame bound.
		{ "looping", Looping, "" },
	};
	for (IdentifyCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string input = directory.Child(std::string(test.name) + ".mng");
		ASSERT_TRUE(WriteFileBytes(input, test.stream));
		ProgramOutcome plain = RunProgram(Translate(), { "--identify", input });
		ProgramOutcome verbose = RunProgram(Translate(),
			{ "--identify", "-v", input });
		ASSERT_TRUE(plain.ExitedWith(0)) << plain.errors;
		ASSERT_TRUE(verbose.ExitedWith(0)) << verbose.errors;
		ASSERT_EQ(Lines(plain.output).size(), 1u);
		ASSERT_EQ(Lines(verbose.output).size(), 1u);
		std::string line = Lines(verbose.output)[0];
		// Without -v the line stays as it was: the add-on's answer alone.
		EXPECT_EQ(plain.output.find("  size "), std::string::npos);
		EXPECT_EQ(line.compare(0, plain.output.size() - 1,
			plain.output.substr(0, plain.output.size() - 1)), 0) << line;
		if (test.ending.empty()) {
			// The bound: 3000 frames, one more for every 8 bytes read.
			std::smatch bound;
			ASSERT_TRUE(std::regex_search(line, bound, std::regex(
				"  frames ([0-9]+)  time ([0-9]+) ms  plays 1  cut short: the"
				" playback stopped at its bound of ([0-9]+) frames for the"
				" ([0-9]+) bytes it read \\(--max-frames raises it\\)$")))
				<< line;
			EXPECT_EQ(bound[1], bound[3]);
			EXPECT_EQ(bound[2], bound[3]);
			EXPECT_EQ(std::stoul(bound[3]), 3000 + std::stoul(bound[4]) / 8);
			continue;
		}
		EXPECT_GE(line.size(), test.ending.size());
		EXPECT_EQ(line.substr(line.size() - std::min(line.size(),
			test.ending.size())), test.ending);
	}
}

// --max-frames sets the frame bound, lower or higher than the input's own,
// and gives the work that many frames take.
TEST(HostAnimation, MaxFramesSetsThePlaybacksBound)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	// 600 passes of two frames of 256 x 256 from a few hundred bytes: a
	// loop replays what it read once, and its own bound stops it.
	Bytes frames;
	for (int i = 0; i < 2; i++) {
		PutBytes(frames, FRAMChunk(1, 1));
		PutBytes(frames, SolidPNGBody(256, 256, FrameColour(i)));
	}
	MNGHeader header;
	header.width = header.height = 256;
	std::string input = directory.Child("spinner.mng");
	ASSERT_TRUE(WriteFileBytes(input, MNGStream(header, Join({
		LOOPChunk(0, 600), frames, ENDLChunk(0) }))));
	const struct {
		std::vector<std::string> arguments;
		std::string ending;
	} kCases[] = {
		{ { "--identify", "-v", input }, "(--max-frames raises it)" },
		{ { "--max-frames", "1200", "--identify", "-v", input },
			"  frames 1200  time 1200 ms  plays 1" },
		{ { "--max-frames=25", "--identify", "-v", input },
			"  frames 25  time 25 ms  plays 1  cut short: the playback"
			" stopped at its bound of 25 frames for the " },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.arguments[0]);
		ProgramOutcome outcome = RunProgram(Translate(), test.arguments);
		ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		EXPECT_NE(outcome.output.find(test.ending), std::string::npos)
			<< outcome.output;
	}
	EXPECT_EQ(RunProgram(Translate(), { "--max-frames", "0", "--identify",
		input }).errors, "kaviron: --max-frames takes a number of frames"
		" from 1 to 10^12, not '0'\nTry 'kaviron --help'.\n");
}

// Of the animations whose still is taken after they end, those the
// add-on's Identify refuses: the host makes no still of them, though
// Translate alone paints one.
const std::set<std::string> kRefusedByIdentify = {
	"qtimageformats/corrupt.mng",
};

TEST(HostAnimation, TheCorpusAnimationsAgreeAndEndOnTheAddOnsPicture)
{
	if (CorpusDirectory().empty())
		GTEST_SKIP() << "no corpus at " << KAVIRON_CORPUS_DIR;
	std::string corpus = CorpusDirectory();
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());

	// Each file under a name of its own: the corpus's folders repeat
	// names.
	ASSERT_EQ(mkdir(directory.Child("in").c_str(), 0777), 0);
	std::map<std::string, std::string> names;	// corpus name -> own name
	std::vector<std::string> inputs;
	for (const std::string& path : CorpusFiles()) {
		std::string name = path.substr(corpus.size() + 1);
		bool named = name.size() > 4
			&& name.compare(name.size() - 4, 4, ".mng") == 0;
		if (!named && !StartsWith(ReadFileBytes(path), MNGSignature()))
			continue;
		std::string own = name;
		for (char& c : own) {
			if (c == '/' || c == '.')
				c = '_';
		}
		std::string link = directory.Child("in/" + own + ".mng");
		ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0) << link;
		names[name] = own;
		inputs.push_back(link);
	}
	ASSERT_FALSE(inputs.empty());
	for (const std::set<std::string>* list : { &kPictureAfterTheEnd,
			&kRefusedByIdentify }) {
		for (const std::string& name : *list)
			EXPECT_EQ(names.count(name), 1u) << name;
	}

	// One process for each kind of output, every file in it.
	ASSERT_TRUE(WriteWholeFile(directory.Child("Kaviron_settings"),
		kSettingsOn));
	Environment environment = { { "HOME", directory.Path().c_str() },
		{ "XDG_CONFIG_HOME", directory.Path().c_str() } };
	const std::vector<std::vector<std::string>> kRuns = {
		{ "--frames", directory.Child("frames") },
		{ "-o", directory.Child("apng"), "--format", "apng" },
		{ "-o", directory.Child("stills"), "--format", "bits" },
	};
	std::map<std::string, std::string> errors;	// own name -> its lines
	for (const std::vector<std::string>& arguments : kRuns) {
		ProgramRun run;
		run.arguments = arguments;
		run.arguments.insert(run.arguments.end(), inputs.begin(),
			inputs.end());
		run.environment = environment;
		run.timeout = std::chrono::minutes(15);
		ProgramOutcome outcome = RunProgram(Translate(), run);
		ASSERT_TRUE(outcome.ExitedWith(0) || outcome.ExitedWith(1))
			<< arguments[0] << ": " << outcome.Describe();
		for (const std::string& line : Lines(outcome.errors)) {
			for (const auto& entry : names) {
				if (line.find("/" + entry.second + ".mng:") != std::string::npos)
					errors[entry.second] += arguments[0] + ": " + line + "\n";
			}
		}
	}

	// What paints no picture gives neither frames nor an animated PNG.
	for (const std::string& name : kPaintsNoPicture) {
		SCOPED_TRACE(name);
		ASSERT_EQ(names.count(name), 1u);
		const std::string& own = names[name];
		struct stat info;
		EXPECT_NE(stat(directory.Child("apng/" + own + ".apng").c_str(),
			&info), 0);
		EXPECT_NE(stat(directory.Child("frames/" + own + ".frames.tsv")
			.c_str(), &info), 0);
		EXPECT_NE(errors[own].find("the playback cannot play it"),
			std::string::npos) << errors[own];
		names.erase(name);
	}
	std::vector<std::string> animations;
	for (const auto& entry : names)
		animations.push_back(directory.Child("apng/" + entry.second + ".apng"));
	std::string failure;
	std::vector<PillowFile> read = ReadWithPillow(animations, &failure);
	ASSERT_EQ(failure, "");

	size_t index = 0;
	for (const auto& entry : names) {
		const std::string& name = entry.first;
		SCOPED_TRACE(name + "\n" + errors[entry.second]);
		RGBAImage last;
		EXPECT_EQ(Compare(directory.Child("frames"), entry.second,
			read[index++], &last), "");
		if (kPictureAfterTheEnd.count(name) == 0)
			continue;
		// The host converts only what the add-on's Identify accepts; the
		// playback is not asked.
		bool refused = errors[entry.second].find(
			"no translator accepts this file") != std::string::npos;
		EXPECT_EQ(refused, kRefusedByIdentify.count(name) == 1);
		if (refused)
			continue;
		Bytes still = ReadFileBytes(directory.Child("stills/" + entry.second
			+ ".bits"));
		ASSERT_GT(still.size(), 32u);
		EXPECT_EQ(BigEndian32(still, 20), 4 * last.width);
		EXPECT_TRUE(BGRAToRGBA(Bytes(still.begin() + 32, still.end()))
			== last.pixels) << "the last frame is not the add-on's picture";
	}
}

}	// namespace

// Over --max-output, every animated output stops with one line naming the
// bound: a file of one piece is not written at all, --frames keeps the
// frames before the bound, listed, within it.
TEST(HostAnimation, TheOutputBoundStopsEveryOutputWhole)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("noise.mng");
	Bytes stream = NoisyMNG(64, 64, 12);
	ASSERT_TRUE(WriteFileBytes(input, stream));
	const uint64_t kBound = 20000;
	std::string bound = "the output bound of 20000 bytes for the "
		+ std::to_string(stream.size()) + " bytes of the input (--max-output"
		" raises it)";

	for (const char* extension : { ".apng", ".webp", ".gif" }) {
		SCOPED_TRACE(extension);
		std::string output = directory.Child(std::string("out") + extension);
		ProgramOutcome over = RunProgram(Translate(),
			{ "--max-output=20000", input, output });
		EXPECT_TRUE(over.ExitedWith(1)) << over.Describe();
		EXPECT_EQ(over.errors, "kaviron: " + output + ": not written: it"
			" would pass " + bound + "\n");
		EXPECT_EQ(NamesStarting(directory.Path(), "out"),
			std::set<std::string>());
		// Standard output gets what was written before the bound, and says
		// so; a WebP, whose header is written again at its end, is made
		// whole in memory first, so a pipe gets none of it.
		ProgramOutcome direct = RunProgram(Translate(), { "--max-output=20000",
			std::string("--format=") + (extension + 1), input, "-" });
		EXPECT_TRUE(direct.ExitedWith(1)) << direct.Describe();
		bool whole = std::string(extension) == ".webp";
		EXPECT_EQ(direct.errors, "kaviron: -: " + std::string(whole
			? "not written: it would pass " : "cut short: it passed ") + bound
			+ "\n");
		EXPECT_LE(direct.output.size(), whole ? 0 : kBound);
		// The default bound is far above what the same file needs.
		ProgramOutcome within = RunProgram(Translate(), { input, output });
		EXPECT_TRUE(within.ExitedWith(0)) << within.errors;
		EXPECT_GT(FileSize(output), kBound);
		ASSERT_EQ(unlink(output.c_str()), 0);
	}

	std::string folder = directory.Child("frames");
	ProgramOutcome frames = RunProgram(Translate(),
		{ "--max-output", "20000", "--frames", folder, input });
	EXPECT_TRUE(frames.ExitedWith(1)) << frames.Describe();
	std::vector<std::string> lines = Lines(frames.errors);
	ASSERT_EQ(lines.size(), 2u) << frames.errors;
	FramesTable table = ReadTable(folder + "/noise.frames.tsv");
	ASSERT_TRUE(table.read);
	ASSERT_GE(table.files.size(), 1u);
	ASSERT_LT(table.files.size(), 12u);
	EXPECT_EQ(lines[1], "kaviron: " + input + ": the frames stopped at "
		+ bound + "; written: the " + std::to_string(table.files.size())
		+ (table.files.size() == 1 ? " frame" : " frames") + " before that");
	EXPECT_EQ(NamesStarting(folder, "noise"), Listed(folder, "noise"));
	uint64_t written = 0;
	for (const std::string& name : NamesStarting(folder, "noise"))
		written += FileSize(folder + "/" + name);
	EXPECT_LE(written, kBound);
	EXPECT_EQ(ConcatDurations(folder + "/noise.ffconcat").size(),
		table.files.size());

	EXPECT_EQ(RunProgram(Translate(), { "--max-output", "lots", input,
		directory.Child("x.gif") }).errors, "kaviron: --max-output takes a"
		" size in bytes, such as 500M or 2G, not 'lots'\nTry 'kaviron"
		" --help'.\n");
}

// A second run under the same name leaves exactly the frames its table
// lists: an earlier run's other frames go, files of other names or of
// other patterns stay.
TEST(HostAnimation, ASecondRunLeavesOnlyTheFramesItLists)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string folder = directory.Child("frames");
	std::string input = directory.Child("clip.mng");
	ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(4, 4, 12, 10)));
	ASSERT_TRUE(RunProgram(Translate(), { "--frames", folder, input })
		.ExitedWith(0));
	ASSERT_EQ(NamesStarting(folder, "clip").size(), 14u);

	const std::vector<std::string> kOthers = { "clip-001.png",
		"clip-00001.pngx", "clip-0001.png.bak", "clip-00a1.png",
		"clip-12345678901.png", "clipper-0001.png", "clip.txt",
		"clip-0009.PNG" };
	for (const std::string& other : kOthers)
		ASSERT_TRUE(WriteWholeFile(folder + "/" + other, other));
	ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(4, 4, 3, 10)));
	ProgramOutcome second = RunProgram(Translate(),
		{ "--frames", folder, input });
	ASSERT_TRUE(second.ExitedWith(0)) << second.errors;

	std::set<std::string> wanted = Listed(folder, "clip");
	EXPECT_EQ(wanted.size(), 5u);
	wanted.insert(kOthers.begin(), kOthers.end());
	wanted.insert("clipper-0001.png");
	EXPECT_EQ(NamesStarting(folder, "clip"), wanted);
	for (const std::string& other : kOthers) {
		std::string content;
		EXPECT_TRUE(ReadWholeFile(folder + "/" + other, &content));
		EXPECT_EQ(content, other);
	}
}

// A stream that never shows a picture writes nothing, and leaves an
// earlier run's frames of the name as they were.
TEST(HostAnimation, AStreamWithoutAPictureWritesNoFrame)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string folder = directory.Child("frames");
	std::string input = directory.Child("empty.mng");
	ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(4, 4, 2, 10)));
	ASSERT_TRUE(RunProgram(Translate(), { "--frames", folder, input })
		.ExitedWith(0));
	std::set<std::string> before = NamesStarting(folder, "empty");
	ASSERT_EQ(before.size(), 4u);

	// A header, then an image cut inside its IHDR.
	MNGHeader header;
	header.width = header.height = 4;
	Bytes image = SolidPNGBody(4, 4, FrameColour(0));
	ASSERT_TRUE(WriteFileBytes(input, MNGStream(header,
		Join({ FRAMChunk(1, 10), Truncated(image, 12) }))));
	ProgramOutcome outcome = RunProgram(Translate(),
		{ "--frames", folder, input });
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(Lines(outcome.errors).size(), 1u) << outcome.errors;
	EXPECT_EQ(outcome.errors.find("kaviron: " + input + ": "), 0u);
	EXPECT_EQ(NamesStarting(folder, "empty"), before);
}

// A write that fails part-way (here each file's size is capped, as a full
// disk would stop it) keeps the frames written before it, listed. The cap
// would also stop the canvas a worker shares, so this run decodes in
// process: what it checks is the writing.
TEST(HostAnimation, AFailingWriteKeepsTheFramesBeforeItListed)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	MNGHeader header;
	header.width = header.height = 64;
	Bytes body;
	for (int frame = 0; frame < 3; frame++) {
		PutBytes(body, FRAMChunk(1, 10));
		PutBytes(body, SolidPNGBody(64, 64, FrameColour(frame)));
	}
	// 12 KB of noise, past the cap; the solid frames take a few hundred
	// bytes each.
	Bytes noise = NoisyMNG(64, 64, 1);
	ChunkPlace noiseHeader = FindChunk(noise, "IHDR");
	ASSERT_TRUE(noiseHeader.found);
	PutBytes(body, FRAMChunk(1, 10));
	body.insert(body.end(), noise.begin() + noiseHeader.start,
		noise.end() - 12);
	std::string input = directory.Child("full.mng");
	ASSERT_TRUE(WriteFileBytes(input, MNGStream(header, body)));

	std::string folder = directory.Child("frames");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	ProgramRun run;
	run.arguments = { "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
		Translate(), "--no-confine", "--frames", folder, input };
	ProgramOutcome outcome = RunProgram("/bin/sh", run);
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	std::vector<std::string> lines = Lines(outcome.errors);
	ASSERT_EQ(lines.size(), 1u) << outcome.errors;
	EXPECT_EQ(lines[0], "kaviron: " + folder + "/full-0004.png: cannot"
		" write: file too large; kept: the 3 frames before it, listed");
	FramesTable table = ReadTable(folder + "/full.frames.tsv");
	ASSERT_TRUE(table.read);
	EXPECT_EQ(table.files.size(), 3u);
	EXPECT_EQ(NamesStarting(folder, "full"), Listed(folder, "full"));
}

// --frame N: the frame --frames numbers N, as a PNG or the bitmap stream;
// past the last, an error that says how many there are.
TEST(HostAnimation, FrameTakesOneFrameByItsNumber)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("five.mng");
	ASSERT_TRUE(WriteFileBytes(input, AnimatedMNG(16, 12, 5, 100)));
	std::string folder = directory.Child("frames");
	ASSERT_TRUE(RunProgram(Translate(), { "--frames", folder, input })
		.ExitedWith(0));

	for (int number : { 1, 3, 5 }) {
		SCOPED_TRACE(number);
		std::string output = directory.Child("still.png");
		ProgramOutcome still = RunProgram(Translate(),
			{ "--frame", std::to_string(number), input, output });
		ASSERT_TRUE(still.ExitedWith(0)) << still.errors;
		EXPECT_EQ(still.errors, "kaviron: wrote " + output + " (16 x 12,"
			" frame " + std::to_string(number) + ")\n");
		EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(folder + "/five-000"
			+ std::to_string(number) + ".png"));

		ProgramOutcome bits = RunProgram(Translate(), { "--frame="
			+ std::to_string(number), "--format=bits", input, "-" });
		ASSERT_TRUE(bits.ExitedWith(0)) << bits.errors;
		ASSERT_EQ(bits.output.size(), 32u + 16 * 12 * 4);
		RGBAImage frame;
		std::string message;
		ASSERT_TRUE(DecodePNG(ReadFileBytes(output), &frame, kGammaOff,
			&message)) << message;
		// B_RGBA32 is blue, green, red, alpha in memory.
		const uint8_t* pixel = (const uint8_t*)bits.output.data() + 32;
		EXPECT_EQ(pixel[2], frame.pixels[0]);
		EXPECT_EQ(pixel[1], frame.pixels[1]);
		EXPECT_EQ(pixel[0], frame.pixels[2]);
		EXPECT_EQ(pixel[3], frame.pixels[3]);
	}

	ProgramOutcome past = RunProgram(Translate(),
		{ "--frame", "6", input, directory.Child("six.png") });
	EXPECT_TRUE(past.ExitedWith(1));
	EXPECT_EQ(past.errors, "kaviron: " + input + ": has no frame 6: its"
		" playback has 5 frames\n");
	EXPECT_EQ(NamesStarting(directory.Path(), "six"), std::set<std::string>());
	EXPECT_EQ(RunProgram(Translate(), { "--frame", "0", input,
		directory.Child("none.png") }).errors, "kaviron: --frame takes a"
		" frame's number, from 1, not '0'\nTry 'kaviron --help'.\n");
}

// Debian's ffmpeg reads the ffconcat of --frames as a video: every frame
// at its time (the last file, named twice, ends the last frame), and a
// lossless encode of it holds the frames' own pixels; so does the
// animated PNG of the same stream, as ffmpeg decodes it.
TEST(HostAnimation, FfmpegPlaysTheFramesAtTheirTimes)
{
	const char kFfmpeg[] = "/usr/bin/ffmpeg";
	const char kFfprobe[] = "/usr/bin/ffprobe";
	if (access(kFfmpeg, X_OK) != 0 || access(kFfprobe, X_OK) != 0)
		GTEST_SKIP() << "no ffmpeg here";
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string folder = directory.Child("frames");
	std::vector<AnimationCase> cases = AnimationCases();
	cases.push_back({ "SixtyTicks", AnimatedMNG(6, 4, 20, 1, 60), "1", 20,
		false });
	cases.push_back({ "SevenTicks", AnimatedMNG(6, 4, 9, 2, 7), "1", 9,
		false });
	// The decoded frames, as md5 sums of their RGBA bytes.
	auto sums = [&](const std::vector<std::string>& input,
			std::string* failure) {
		std::vector<std::string> arguments = { "-v", "error" };
		arguments.insert(arguments.end(), input.begin(), input.end());
		for (const char* argument : { "-pix_fmt", "rgba", "-fps_mode",
				"passthrough", "-f", "framemd5", "-" })
			arguments.push_back(argument);
		ProgramOutcome outcome = RunProgram(kFfmpeg, arguments);
		std::vector<std::string> found;
		if (!outcome.ExitedWith(0))
			*failure = outcome.Describe() + "\n" + outcome.errors;
		for (const std::string& line : Lines(outcome.output)) {
			if (!line.empty() && line[0] != '#')
				found.push_back(line.substr(line.rfind(' ') + 1));
		}
		return found;
	};
	for (const AnimationCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string input = directory.Child(std::string(test.name) + ".mng");
		ASSERT_TRUE(WriteFileBytes(input, test.stream));
		ASSERT_TRUE(RunProgram(Translate(), { "--frames", folder, input })
			.ExitedWith(0));
		std::string concat = folder + "/" + test.name + ".ffconcat";
		std::vector<std::string> files;
		std::vector<uint64_t> durations = ConcatDurations(concat, &files);
		FramesTable table = ReadTable(folder + "/" + test.name
			+ ".frames.tsv");
		ASSERT_EQ(durations.size(), table.files.size());
		ASSERT_EQ(files.size(), table.files.size() + 1);
		EXPECT_EQ(files.back(), table.files.back());

		ProgramOutcome probed = RunProgram(kFfprobe, { "-v", "error", "-f",
			"concat", "-safe", "0", "-i", concat, "-show_entries",
			"frame=pts_time", "-of", "csv=p=0" });
		ASSERT_TRUE(probed.ExitedWith(0)) << probed.errors;
		std::vector<std::string> times = Lines(probed.output);
		ASSERT_EQ(times.size(), files.size());
		uint64_t start = 0;
		for (size_t i = 0; i < times.size(); i++) {
			char expected[32];
			snprintf(expected, sizeof(expected), "%llu.%06llu",
				(unsigned long long)(start / 1000000),
				(unsigned long long)(start % 1000000));
			EXPECT_EQ(times[i], expected) << "frame " << i + 1;
			if (i < durations.size())
				start += durations[i];
		}

		std::string video = directory.Child(std::string(test.name) + ".mkv");
		ProgramOutcome encoded = RunProgram(kFfmpeg, { "-v", "error", "-f",
			"concat", "-safe", "0", "-i", concat, "-fps_mode", "passthrough",
			"-c:v", "ffv1", "-pix_fmt", "bgra", video });
		ASSERT_TRUE(encoded.ExitedWith(0)) << encoded.errors;
		std::string failure;
		std::vector<std::string> decoded = sums({ "-i", video }, &failure);
		ASSERT_EQ(failure, "");
		ASSERT_EQ(decoded.size(), files.size());
		std::string apng = directory.Child(std::string(test.name) + ".apng");
		ASSERT_TRUE(RunProgram(Translate(), { input, apng }).ExitedWith(0));
		std::vector<std::string> animated = sums({ "-i", apng }, &failure);
		ASSERT_EQ(failure, "");
		ASSERT_EQ(animated.size(), table.files.size());
		for (size_t i = 0; i < table.files.size(); i++) {
			std::vector<std::string> own = sums({ "-i", folder + "/"
				+ table.files[i] }, &failure);
			ASSERT_EQ(failure, "");
			ASSERT_EQ(own.size(), 1u);
			EXPECT_EQ(decoded[i], own[0]) << table.files[i];
			EXPECT_EQ(animated[i], own[0]) << "frame " << i + 1
				<< " of the animated PNG";
		}
	}
}

// An emulator's capture of a few thousand frames at 60 a second plays whole
// through every animated output: the playback's bounds follow the data a
// recording brings, and no frame is dropped or merged but GIF's.
TEST(HostAnimation, ACaptureOfThousandsOfFramesPlaysWhole)
{
	CaptureShape shape;
	shape.frames = 3000;
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("capture.mng");
	ASSERT_TRUE(WriteFileBytes(input, CaptureMNG(shape)));

	// 2999 ticks at 60 a second, and libmng's final refresh of 1 ms.
	ProgramOutcome identified = RunProgram(Translate(),
		{ "--identify", "-v", input });
	ASSERT_TRUE(identified.ExitedWith(0)) << identified.errors;
	EXPECT_NE(identified.output.find("  size 160 x 144  frames 3000  time"
		" 49984 ms  plays 1\n"), std::string::npos) << identified.output;

	std::string folder = directory.Child("frames");
	ProgramRun run;
	run.arguments = { "--frames", folder, "--compression=fast", input };
	run.timeout = std::chrono::minutes(2);
	ProgramOutcome frames = RunProgram(Translate(), run);
	ASSERT_TRUE(frames.ExitedWith(0)) << frames.errors;
	FramesTable table = ReadTable(folder + "/capture.frames.tsv");
	ASSERT_TRUE(table.read);
	ASSERT_EQ(table.files.size(), 3000u);
	for (uint32_t frame : { 0u, 1u, 1499u, 2999u }) {
		SCOPED_TRACE(frame + 1);
		EXPECT_EQ(table.exact[frame], frame == 2999 ? "1/1000" : "1/60");
		RGBAImage picture;
		std::string message;
		ASSERT_TRUE(DecodePNG(ReadFileBytes(folder + "/"
			+ table.files[frame]), &picture, kGammaOff, &message)) << message;
		Bytes screen = CaptureScreen(shape, frame);
		ASSERT_EQ(picture.pixels.size() / 4, screen.size() / 3);
		size_t wrong = 0;
		for (size_t pixel = 0; pixel < screen.size() / 3; pixel++) {
			for (int channel = 0; channel < 3; channel++) {
				wrong += picture.pixels[pixel * 4 + channel]
					!= screen[pixel * 3 + channel];
			}
		}
		EXPECT_EQ(wrong, 0u);
	}

	for (const char* extension : { ".apng", ".webp", ".gif" }) {
		SCOPED_TRACE(extension);
		std::string output = directory.Child(std::string("capture")
			+ extension);
		run.arguments = { input, output };
		ProgramOutcome converted = RunProgram(Translate(), run);
		ASSERT_TRUE(converted.ExitedWith(0)) << converted.errors;
		EXPECT_EQ(converted.errors.find("kaviron: wrote " + output
			+ " (160 x 144, 3000 frames, plays 1"), 0u) << converted.errors;
	}
}
