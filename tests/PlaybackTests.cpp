// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The playback of whole animations: frames and durations, play counts,
// where it stops, faults, what it refuses, and its canvases against libmng
// alone and against the reference decoders.

#include "Playback.h"
#include "PlaybackRecording.h"
#include "fixtures/Process.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"
#include "testing/Regressions.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <malloc.h>
#include <string.h>

#include <functional>
#include <sstream>

namespace {

const uint32 kForever = 0x7FFFFFFF;

// count solid frames of FrameColour(first), FrameColour(first + 1)...,
// each after a FRAM of mode 1 that makes its delay (in ticks) the default.
Bytes FrameRun(uint32 width, uint32 height, int count, uint32 delay,
	int first = 0)
{
	Bytes body;
	for (int i = 0; i < count; i++) {
		PutBytes(body, FRAMChunk(1, delay));
		PutBytes(body, SolidPNGBody(width, height, FrameColour(first + i)));
	}
	return body;
}

MNGHeader Header(uint32 width, uint32 height, uint32 ticksPerSecond = 1000)
{
	MNGHeader header;
	header.width = width;
	header.height = height;
	header.ticksPerSecond = ticksPerSecond;
	return header;
}

// The frames are solid canvases of FrameColour(colours[i]) shown for
// durations[i], one after another from 0.
void ExpectSolidFrames(const Recording& recording, uint32 width,
	uint32 height, const std::vector<int>& colours,
	const std::vector<uint32>& durations)
{
	EXPECT_EQ(recording.Inconsistencies(), "");
	EXPECT_EQ(recording.Durations(), durations);
	ASSERT_EQ(recording.frames.size(), colours.size());
	for (size_t i = 0; i < colours.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(recording.frames[i].bits
			== SolidBits(width, height, FrameColour(colours[i])));
	}
}

// A playback summed up in one line, for the cases played in a child.
std::string Summary(const Recording& recording)
{
	std::ostringstream line;
	line << PlaybackEndText(recording.result.end) << ", plays "
		<< recording.result.plays << ", durations";
	for (uint32 duration : recording.Durations())
		line << " " << duration;
	return line.str();
}

// Plays the stream in a child process, so that a playback that never ends
// fails the test instead of hanging it; the child's output is Summary().
ProgramOutcome SummaryInChild(const Bytes& stream)
{
	return RunInChild([&] {
		printf("%s", Summary(Record(stream, false)).c_str());
		return 0;
	});
}

// A stream that can be read forward only.
class ForwardOnlyInput : public BPositionIO {
public:
	explicit ForwardOnlyInput(const Bytes& bytes)
		:
		fMemory(bytes.data(), bytes.size())
	{
	}

	virtual ssize_t Read(void* buffer, size_t size)
	{
		return fMemory.Read(buffer, size);
	}

	virtual ssize_t ReadAt(off_t, void*, size_t) { return B_NOT_ALLOWED; }
	virtual ssize_t WriteAt(off_t, const void*, size_t)
	{
		return B_NOT_ALLOWED;
	}
	virtual off_t Seek(off_t, uint32) { return B_NOT_ALLOWED; }
	virtual off_t Position() const { return fMemory.Position(); }

private:
	BMemoryIO fMemory;
};

size_t HeapInUse()
{
	struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

}	// namespace


TEST(Playback, AnAnimationIsItsFramesWithTheirDelays)
{
	// A frame lasts its delay (ticks at the stream's rate); the last one
	// lasts the decoder's final 1 ms refresh. A frame without a delay is
	// painted over before it is shown.
	struct Case {
		const char* name;
		uint32 ticksPerSecond;
		std::vector<uint32> delays;		// of each frame, in ticks
		std::vector<int> colours;		// of the frames shown
		std::vector<uint32> durations;
	} cases[] = {
		{ "one frame", 1000, { 100 }, { 0 }, { 1 } },
		{ "three frames", 1000, { 250, 250, 250 }, { 0, 1, 2 },
			{ 250, 250, 1 } },
		{ "seven frames", 1000, std::vector<uint32>(7, 40),
			{ 0, 1, 2, 3, 4, 5, 6 }, { 40, 40, 40, 40, 40, 40, 1 } },
		{ "ticks of 10 ms", 100, { 25, 25, 25 }, { 0, 1, 2 },
			{ 250, 250, 1 } },
		{ "three ticks a second", 3, { 1, 2, 1 }, { 0, 1, 2 },
			{ 333, 666, 1 } },
		{ "no delays", 1000, { 0, 0, 0 }, { 2 }, { 1 } },
		{ "one frame without a delay", 1000, { 100, 0, 100 }, { 0, 2 },
			{ 100, 1 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Bytes body;
		for (size_t i = 0; i < c.delays.size(); i++)
			PutBytes(body, FrameRun(5, 4, 1, c.delays[i], (int)i));
		Recording recording = Record(MNGStream(Header(5, 4,
			c.ticksPerSecond), body));
		EXPECT_EQ(recording.result.end, kPlaybackComplete);
		EXPECT_EQ(recording.result.plays, 1u);
		EXPECT_EQ(recording.result.width, 5u);
		EXPECT_EQ(recording.result.height, 4u);
		ExpectSolidFrames(recording, 5, 4, c.colours, c.durations);
	}
}

TEST(Playback, ARepeatingTERMPlaysOnePassAndCountsThePlays)
{
	// The last frame lasts until the second pass shows its first: the
	// frame's delay, or TERM's delay between passes when that is longer
	// (after the 1 ms libmng waits for the refresh it makes first).
	struct Case {
		const char* name;
		Bytes term;
		PlaybackEnd end;
		uint32 plays;
		std::vector<uint32> durations;
	} cases[] = {
		{ "endless", LoopForeverTERMChunk(), kPlaybackPassComplete, 0,
			{ 40, 40, 40 } },
		{ "beyond the endless count", TERMChunk(0, 0, 0xFFFFFFFF),
			kPlaybackPassComplete, 0, { 40, 40, 40 } },
		{ "three plays", TERMChunk(0, 0, 3), kPlaybackPassComplete, 3,
			{ 40, 40, 40 } },
		{ "a longer delay between plays", TERMChunk(0, 500, 3),
			kPlaybackPassComplete, 3, { 40, 40, 501 } },
		{ "one play", TERMChunk(0, 0, 1), kPlaybackComplete, 1,
			{ 40, 40, 1 } },
		{ "no count", TERMChunk(0, 0, 0), kPlaybackComplete, 1,
			{ 40, 40, 1 } },
		{ "show the last frame", TERMChunk(0), kPlaybackComplete, 1,
			{ 40, 40, 1 } },
		{ "no TERM", Bytes(), kPlaybackComplete, 1, { 40, 40, 1 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Recording recording = Record(MNGStream(Header(3, 3),
			Join({ c.term, FrameRun(3, 3, 3, 40) })));
		EXPECT_EQ(recording.result.end, c.end);
		EXPECT_EQ(recording.result.plays, c.plays);
		ExpectSolidFrames(recording, 3, 3, { 0, 1, 2 }, c.durations);
	}
}

TEST(Playback, WhatTERMShowsAfterTheAnimationIsAFrame)
{
	// Action 1 ceases the display after the last frame's delay: the
	// canvas goes back to the (here transparent) background. Action 2
	// shows the first frame again, and ends there.
	Bytes body = FrameRun(3, 3, 3, 40);
	Recording cease = Record(MNGStream(Header(3, 3),
		Join({ TERMChunk(1), body })));
	EXPECT_EQ(cease.result.end, kPlaybackComplete);
	EXPECT_EQ(cease.Durations(), std::vector<uint32>({ 40, 40, 40, 1 }));
	ASSERT_EQ(cease.frames.size(), 4u);
	EXPECT_EQ(cease.frames[3].bits, Bytes(3 * 3 * 4, 0));

	Recording first = Record(MNGStream(Header(3, 3),
		Join({ TERMChunk(2), body })));
	EXPECT_EQ(first.result.end, kPlaybackComplete);
	EXPECT_EQ(first.result.plays, 1u);
	ExpectSolidFrames(first, 3, 3, { 0, 1, 2, 0 }, { 40, 40, 40, 0 });
}

TEST(Playback, AnEndlessLOOPPlaysOnePassAndAFiniteOneIsPlayedOut)
{
	struct Case {
		const char* name;
		Bytes body;
		PlaybackEnd end;
		uint32 plays;
		std::vector<int> colours;
		std::vector<uint32> durations;
	} cases[] = {
		{ "endless", Join({ LOOPChunk(0, kForever), FrameRun(3, 3, 3, 40),
				ENDLChunk(0) }),
			kPlaybackPassComplete, 0, { 0, 1, 2 }, { 40, 40, 40 } },
		{ "endless after a first frame", Join({ FrameRun(3, 3, 1, 40, 5),
				LOOPChunk(0, kForever), FrameRun(3, 3, 2, 40),
				ENDLChunk(0) }),
			kPlaybackPassComplete, 0, { 5, 0, 1 }, { 40, 40, 40 } },
		{ "endless inside a finite one", Join({ LOOPChunk(0, 3),
				LOOPChunk(1, kForever), FrameRun(3, 3, 2, 40), ENDLChunk(1),
				ENDLChunk(0) }),
			kPlaybackPassComplete, 0, { 0, 1 }, { 40, 40 } },
		{ "three times", Join({ LOOPChunk(0, 3), FrameRun(3, 3, 2, 40),
				ENDLChunk(0) }),
			kPlaybackComplete, 1, { 0, 1, 0, 1, 0, 1 },
			{ 40, 40, 40, 40, 40, 1 } },
		{ "finite inside an endless TERM", Join({ LoopForeverTERMChunk(),
				LOOPChunk(0, 2), FrameRun(3, 3, 2, 40), ENDLChunk(0) }),
			kPlaybackPassComplete, 0, { 0, 1, 0, 1 }, { 40, 40, 40, 40 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Bytes stream = MNGStream(Header(3, 3), c.body);
		Recording recording = Record(stream);
		EXPECT_EQ(recording.result.end, c.end);
		EXPECT_EQ(recording.result.plays, c.plays);
		ExpectSolidFrames(recording, 3, 3, c.colours, c.durations);
		EXPECT_EQ(CompareWithBareDecoder(stream, recording), "");
	}
}

TEST(Playback, ALoopThatPlaysNothingStops)
{
	// libmng would replay each of these without end and without asking
	// for time; each is played in a child, so that one that does not stop
	// fails here.
	struct Case {
		const char* name;
		Bytes stream;
		const char* summary;
	} cases[] = {
		{ "endless TERM over frames without delays",
			LoopingMNG(3, 3, 3, 0),
			"first pass played, plays 0, durations 0" },
		// Nothing painted is no frame.
		{ "endless TERM and nothing to show",
			MNGStream(Header(3, 3), LoopForeverTERMChunk()),
			"refused, plays 0, durations" },
		{ "endless LOOP over frames without delays",
			MNGStream(Header(3, 3), Join({ LOOPChunk(0, kForever),
				FrameRun(3, 3, 3, 0), ENDLChunk(0) })),
			"first pass played, plays 0, durations 0" },
		{ "endless LOOP with nothing in it",
			MNGStream(Header(3, 3), Join({ FrameRun(3, 3, 1, 40),
				LOOPChunk(0, kForever), ENDLChunk(0) })),
			"first pass played, plays 0, durations 0" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ProgramOutcome outcome = SummaryInChild(c.stream);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		EXPECT_EQ(outcome.output, c.summary);
	}
}

// The regression table's input of that name.
Bytes RegressionNamed(const std::string& name)
{
	for (const Regression& regression : ImageRegressions()) {
		if (regression.name == name)
			return RegressionInput(regression);
	}
	ADD_FAILURE() << "no regression row " << name;
	return Bytes();
}

TEST(Playback, StopsAtTheCeilings)
{
	struct CeilingCase {
		const char* name;
		Bytes stream;
		std::function<bool(const Recording&)> stopped;
	};
	const CeilingCase kCases[] = {
		{ "frame ceiling: two frames of 1 ms repeated 2^31 - 2 times",
			MNGStream(Header(4, 4), Join({ LOOPChunk(0, kForever - 1),
				FrameRun(4, 4, 2, 1), ENDLChunk(0) })),
			[](const Recording& recording) {
				const PlaybackResult& result = recording.result;
				return result.end == kPlaybackFrameCeiling
					&& result.frameBound
						== PlaybackFrameBound(result.bytesRead)
					&& result.frames == result.frameBound
					&& result.playTime == result.frameBound
					&& recording.Inconsistencies().empty();
			} },
		{ "time ceiling: two frames of 4000 s",
			MNGStream(Header(4, 4), Join({ LOOPChunk(0, kForever - 1),
				FrameRun(4, 4, 2, 4000000), ENDLChunk(0) })),
			[](const Recording& recording) {
				std::vector<uint32> durations(21, 4000000);
				durations.push_back(kMaxPlaybackTime - 21 * 4000000);
				return recording.result.end == kPlaybackTimeCeiling
					&& recording.Durations() == durations
					&& recording.result.playTime == kMaxPlaybackTime;
			} },
		{ "work ceiling: two frames without delays",
			MNGStream(Header(64, 64), Join({ LOOPChunk(0, kForever - 1),
				FrameRun(64, 64, 2, 0), ENDLChunk(0) })),
			[](const Recording& recording) {
				return recording.result.end == kPlaybackWorkCeiling
					&& recording.result.frames <= 2;
			} },
		// Without the waits counted as work, hours to the time ceiling.
		{ "work ceiling over 1 ms waits that repaint one pixel the same",
			MNGStream(Header(1000, 1000), Join({ LOOPChunk(0, kForever - 1),
				FrameRun(1, 1, 1, 1), ENDLChunk(0) })),
			[](const Recording& recording) {
				return recording.result.end == kPlaybackWorkCeiling
					&& recording.result.frames == 1;
			} },
		// Frames that cost little to paint: handing each on is what
		// stops them, before the frame bound the text raised.
		{ "work ceiling over tiny frames, each handed on",
			RegressionNamed("TinyFramesAfterText"),
			[](const Recording& recording) {
				const PlaybackResult& result = recording.result;
				return result.end == kPlaybackWorkCeiling
					&& result.frames < result.frameBound
					&& result.frames <= result.workBound / kMinYieldWork
					&& recording.Inconsistencies().empty();
			} },
		// No row painted and no wait: only the allocations count, and
		// the canvas never painted is no frame.
		{ "work ceiling over an object magnified out of sight",
			RegressionNamed("MagnifiedOutOfSightInALoop"),
			[](const Recording& recording) {
				return recording.result.end == kPlaybackRefused
					&& recording.result.frames == 0
					&& recording.result.error == "the stream paints no"
						" picture before the playback's work ceiling";
			} },
	};
	// Each in a child, for a ceiling that does not hold.
	for (const CeilingCase& test : kCases) {
		SCOPED_TRACE(test.name);
		ProgramOutcome outcome = RunInChild([&] {
			return test.stopped(Record(test.stream, false)) ? 0 : 1;
		});
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	}
}

// What a loop out of sight is charged (an allocation, a magnification)
// leaves a valid picture its work: a 1024 x 1024 object of 16-bit RGBA,
// one opaque colour, magnified by 4 to fill a canvas of 4096 x 4096, 134
// MB of magnified image from 15 KB of file, plays whole (at 8 units a
// byte magnified, not 2, it stopped at the work ceiling).
TEST(Playback, AMagnifiedObjectFillingALargeCanvasPlaysWhole)
{
	PNGImage image(1024, 1024, kPNGRGBA, 16);
	image.generator = [](uint32_t, uint32_t, int channel) {
		return (uint16_t)(channel == 3 ? 0xFFFF : 1000 + channel * 4096);
	};
	Magnification byFour;
	byFour.x = byFour.y = byFour.left = byFour.right = 4;
	byFour.top = byFour.bottom = 4;
	Bytes stream = MNGStream(Header(4096, 4096), Join({ DEFIChunk(1),
		PNGBody(image), MAGNChunk(byFour), SHOWChunk(1, 1, 0) }));
	Recording recording = Record(stream, false);
	EXPECT_EQ(recording.result.end, kPlaybackComplete)
		<< DescribeResult(recording.result);
	EXPECT_EQ(recording.Inconsistencies(), "");
	const Bytes& last = recording.lastBits;
	ASSERT_EQ(last.size(), (size_t)4096 * 4096 * 4);
	EXPECT_TRUE(last == SolidBits(4096, 4096, { last[2], last[1], last[0] }));
}

TEST(Playback, LowerCeilingsAndTheSinkStopItSooner)
{
	Bytes stream = AnimatedMNG(3, 3, 7, 3000);
	PlaybackOptions fewer;
	fewer.maxFrames = 5;
	Recording five = Record(stream, true, fewer);
	EXPECT_EQ(five.result.end, kPlaybackFrameCeiling);
	ExpectSolidFrames(five, 3, 3, { 0, 1, 2, 3, 4 },
		{ 3000, 3000, 3000, 3000, 3000 });

	PlaybackOptions shorter;
	shorter.maxPlayTime = 10000;
	Recording tenSeconds = Record(stream, true, shorter);
	EXPECT_EQ(tenSeconds.result.end, kPlaybackTimeCeiling);
	ExpectSolidFrames(tenSeconds, 3, 3, { 0, 1, 2, 3 },
		{ 3000, 3000, 3000, 1000 });

	// A frame bound above the input's own, and a play time above 24 hours,
	// which counts as 24 hours.
	PlaybackOptions more;
	more.maxFrames = 2 * kPlaybackFrameFloor;
	more.maxPlayTime = 2 * kMaxPlaybackTime;
	EXPECT_EQ(Record(stream, false, more).result.end, kPlaybackComplete);

	int calls = 0;
	BMemoryIO input(stream.data(), stream.size());
	PlaybackResult stopped = Play(&input, [&](const Frame& frame) {
		calls++;
		return frame.index < 1;
	});
	EXPECT_EQ(stopped.end, kPlaybackStopped);
	EXPECT_EQ(calls, 2);
	EXPECT_EQ(stopped.frames, 2u);
}

TEST(Playback, AFaultKeepsTheFramesBefore)
{
	// The fourth frame's image is 8 rows in two IDATs of 4.
	PNGImage fourth(3, 8, kPNGRGB, 8);
	fourth.generator = [](uint32_t, uint32_t, int channel) {
		return (uint16_t)FrameColour(3)[channel];
	};
	fourth.rowsPerIDAT = 4;
	Bytes stream = MNGStream(Header(3, 8), Join({ FrameRun(3, 8, 3, 40),
		FRAMChunk(1, 40), PNGBody(fourth) }));
	ChunkPlace firstIDAT = FindChunk(stream, "IDAT", 3);
	ChunkPlace secondIDAT = FindChunk(stream, "IDAT", 4);
	ASSERT_TRUE(firstIDAT.found && secondIDAT.found);

	// A bad CRC stops the decoder before the chunk is painted.
	Bytes badCRC = WithByte(stream, firstIDAT.end - 1,
		stream[firstIDAT.end - 1] ^ 1);
	Recording crc = Record(badCRC);
	EXPECT_EQ(crc.result.end, kPlaybackFault);
	EXPECT_EQ(crc.result.errorCode, 1027);	// MNG_INVALIDCRC
	EXPECT_NE(crc.result.error, "");
	ExpectSolidFrames(crc, 3, 8, { 0, 1, 2 }, { 40, 40, 40 });
	EXPECT_EQ(CompareWithBareDecoder(badCRC, crc), "");

	// Cut after the first IDAT: the canvas as the fault left it, half of
	// it painted, is the last frame.
	Bytes cut = Truncated(stream, secondIDAT.start);
	Recording truncated = Record(cut);
	EXPECT_EQ(truncated.result.end, kPlaybackFault);
	EXPECT_EQ(truncated.Inconsistencies(), "");
	ASSERT_EQ(truncated.frames.size(), 4u);
	EXPECT_EQ(truncated.Durations(), std::vector<uint32>({ 40, 40, 40, 0 }));
	Bytes half = SolidBits(3, 4, FrameColour(3));
	PutBytes(half, SolidBits(3, 4, FrameColour(2)));
	EXPECT_EQ(truncated.frames[3].bits, half);
	PlaybackRect changed = truncated.frames[3].changed;
	EXPECT_EQ(std::vector<uint32>({ changed.left, changed.top, changed.right,
		changed.bottom }), std::vector<uint32>({ 0, 0, 3, 4 }));
	EXPECT_EQ(CompareWithBareDecoder(cut, truncated), "");
}

TEST(Playback, RefusesWhatItCannotPlay)
{
	MNGHeader huge = Header(10001, 1);
	struct Case {
		const char* name;
		Bytes stream;
	} cases[] = {
		{ "nothing", EmptyStream() },
		{ "a GIF", TinyGIF() },
		{ "a PNG signature alone", PNGSignature() },
		{ "an MNG cut in its header", Truncated(AnimatedMNG(3, 3, 2, 40), 20) },
		{ "wider than libmng's 10000", MNGStream(huge, FrameRun(1, 1, 1, 40)) },
		{ "no canvas at all", MNGStream(Header(0, 0), FrameRun(1, 1, 1, 40)) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Recording recording = Record(c.stream);
		EXPECT_EQ(recording.result.end, kPlaybackRefused);
		EXPECT_TRUE(recording.frames.empty());
		EXPECT_NE(recording.result.error, "");
		EXPECT_EQ(recording.result.peakCanvases, 0);
	}
	EXPECT_EQ(Record(cases[5].stream).result.error, "no canvas of 0 x 0 pixels");

	// The loops are found with ReadAt.
	ForwardOnlyInput forward(AnimatedMNG(3, 3, 2, 40));
	int frames = 0;
	PlaybackResult result = Play(&forward, [&](const Frame&) {
		frames++;
		return true;
	});
	EXPECT_EQ(result.end, kPlaybackRefused);
	EXPECT_EQ(frames, 0);
}

TEST(Playback, AFrameSaysWhereItChangedAndEqualFramesAreOne)
{
	// Frame 1 puts a 3 x 2 square at (2, 3) on frame 0; frame 2 puts the
	// same square there again, which shows nothing new; frame 3 covers the
	// canvas (placed at 0, 0 again: libmng keeps the last DEFI's place).
	Bytes square = Join({ DEFIChunk(1, true, 2, 3),
		SolidPNGBody(3, 2, FrameColour(1)) });
	Bytes stream = MNGStream(Header(8, 6), Join({ FrameRun(8, 6, 1, 40),
		FRAMChunk(1, 40), square, FRAMChunk(1, 40), square,
		FRAMChunk(1, 40), DEFIChunk(2, true, 0, 0),
		SolidPNGBody(8, 6, FrameColour(2)) }));
	Recording recording = Record(stream);
	EXPECT_EQ(recording.Inconsistencies(), "");
	EXPECT_EQ(recording.Durations(), std::vector<uint32>({ 40, 80, 1 }));
	ASSERT_EQ(recording.frames.size(), 3u);

	Bytes expected = SolidBits(8, 6, FrameColour(0));
	Bytes squareBits = SolidBits(1, 1, FrameColour(1));
	for (uint32 y = 3; y < 5; y++) {
		for (uint32 x = 2; x < 5; x++)
			memcpy(&expected[(y * 8 + x) * 4], squareBits.data(), 4);
	}
	EXPECT_EQ(recording.frames[1].bits, expected);
	PlaybackRect changed = recording.frames[1].changed;
	EXPECT_EQ(std::vector<uint32>({ changed.left, changed.top, changed.right,
		changed.bottom }), std::vector<uint32>({ 2, 3, 5, 5 }));
	EXPECT_EQ(recording.frames[2].bits, SolidBits(8, 6, FrameColour(2)));
	changed = recording.frames[2].changed;
	EXPECT_EQ(std::vector<uint32>({ changed.left, changed.top, changed.right,
		changed.bottom }), std::vector<uint32>({ 0, 0, 8, 6 }));
	EXPECT_EQ(CompareWithBareDecoder(stream, recording), "");
}

TEST(Playback, AProgressiveImageIsOneFrame)
{
	// Images that libmng would show progressively, in pauses: a tall PNG
	// (rows in IDATs of 20) and a tall image inside an MNG, each one frame
	// that the reference decoder's picture is; and a JNG.
	PNGImage tall(64, 2200, kPNGRGB, 8);
	tall.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)((x + y + channel) | 1);
	};
	tall.rowsPerIDAT = 20;
	Bytes png = PNGStream(tall);
	RGBAImage reference;
	ASSERT_TRUE(DecodePNG(png, &reference));
	Recording pngPlayed = Record(png);
	EXPECT_EQ(pngPlayed.result.end, kPlaybackComplete);
	ASSERT_EQ(pngPlayed.frames.size(), 1u);
	EXPECT_EQ(pngPlayed.Durations(), std::vector<uint32>({ 1 }));
	EXPECT_TRUE(BGRAToRGBA(pngPlayed.frames[0].bits) == reference.pixels);
	// The one frame is the decoder's canvas itself: a still needs no copy.
	EXPECT_EQ(pngPlayed.result.peakCanvases, 1);

	PNGImage inside = tall;
	inside.height = 400;
	Bytes mng = MNGStream(Header(64, 400), PNGBody(inside));
	Recording mngPlayed = Record(mng);
	EXPECT_EQ(mngPlayed.result.end, kPlaybackComplete);
	ASSERT_EQ(mngPlayed.frames.size(), 1u);
	EXPECT_TRUE(BGRAToRGBA(mngPlayed.frames[0].bits)
		== Bytes(reference.pixels.begin(),
			reference.pixels.begin() + 64 * 400 * 4));

	JNGImage grey(16, 8, kJNGGrey);
	JNGParts jng = BuildJNG(grey);
	JPEGImage jpeg;
	ASSERT_TRUE(DecodeJPEG(jng.jpeg, &jpeg));
	Recording jngPlayed = Record(jng.stream);
	EXPECT_EQ(jngPlayed.result.end, kPlaybackComplete);
	EXPECT_EQ(jngPlayed.result.plays, 1u);
	ASSERT_EQ(jngPlayed.frames.size(), 1u);
	const Bytes& bits = jngPlayed.frames[0].bits;
	for (size_t i = 0; i < jpeg.samples.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(bits[i * 4], jpeg.samples[i]);
		EXPECT_EQ(bits[i * 4 + 3], 255);
	}
}

TEST(Playback, FramesAreTheCanvasesLibmngShows)
{
	struct Case {
		const char* name;
		Bytes stream;
	} cases[] = {
		{ "seven frames", AnimatedMNG(5, 4, 7, 40) },
		{ "ticks of 10 ms", AnimatedMNG(5, 4, 3, 25, 100) },
		{ "endless TERM", LoopingMNG(5, 4, 3, 40) },
		{ "TERM of three plays", MNGStream(Header(5, 4),
			Join({ TERMChunk(0, 0, 3), FrameRun(5, 4, 3, 40) })) },
		{ "TERM ceasing the display", MNGStream(Header(5, 4),
			Join({ TERMChunk(1), FrameRun(5, 4, 3, 40) })) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Recording recording = Record(c.stream);
		EXPECT_EQ(recording.Inconsistencies(), "");
		EXPECT_EQ(CompareWithBareDecoder(c.stream, recording), "");
	}
}

TEST(Playback, HoldsTwoCanvasesHoweverManyFrames)
{
	// 1200 frames of 256 x 256 replayed from two images, so that libmng's
	// own memory stays as it is: a frame kept would add 256 KiB. A loop
	// replays what it read once: that many frames are asked for.
	Bytes stream = MNGStream(Header(256, 256), Join({ LOOPChunk(0, 600),
		FrameRun(256, 256, 2, 1), ENDLChunk(0) }));
	size_t lowest = SIZE_MAX;
	size_t highest = 0;
	BMemoryIO input(stream.data(), stream.size());
	PlaybackOptions many;
	many.maxFrames = 1200;
	PlaybackResult result = Play(&input, [&](const Frame& frame) {
		if (frame.index >= 10) {
			size_t inUse = HeapInUse();
			lowest = std::min(lowest, inUse);
			highest = std::max(highest, inUse);
		}
		return true;
	}, many);
	EXPECT_EQ(result.end, kPlaybackComplete);
	EXPECT_EQ(result.frames, 1200u);
	EXPECT_EQ(result.peakCanvases, 2);
	EXPECT_LT(highest - lowest, (size_t)256 * 256 * 4);

	// On a canvas of 1024 x 1024 the images are 1 x 1, so that libmng
	// holds next to nothing: all the playback holds, from before it starts
	// to its last frame, stays below three canvases of 4 MiB.
	const size_t canvas = (size_t)1024 * 1024 * 4;
	Bytes small = MNGStream(Header(1024, 1024), Join({ LOOPChunk(0, 100),
		FrameRun(1, 1, 2, 1), ENDLChunk(0) }));
	BMemoryIO smallInput(small.data(), small.size());
	size_t before = HeapInUse();
	size_t most = before;
	many.maxFrames = 200;
	result = Play(&smallInput, [&](const Frame&) {
		most = std::max(most, HeapInUse());
		return true;
	}, many);
	EXPECT_EQ(result.end, kPlaybackComplete);
	EXPECT_EQ(result.frames, 200u);
	EXPECT_EQ(result.peakCanvases, 2);
	EXPECT_GE(most - before, 2 * canvas);
	EXPECT_LT(most - before, 3 * canvas);
}
