// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Both writers' time: at the frame rates people use the delays read back
// add up to the animation's exact length within one unit of the format,
// each frame ends where one of the animation's does, and GIF writes no
// frame shorter than 2 cs, showing a later picture of those it takes
// together; and the plays as each format counts them.

#include "Readers.h"
#include "Writing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

struct Rate {
	FrameDuration each;
	uint32_t frames;
	// What the GIF holds: its frames and the delays among them.
	uint32_t gifFrames;
	std::set<uint64_t> gifDelays;
};

const Rate kRates[] = {
	{ { 1, 60 }, 120, 80, { 2, 3 } },
	{ { 1, 25 }, 50, 50, { 4 } },
	{ { 1, 30 }, 60, 60, { 3, 4 } },
	{ { 1, 24 }, 48, 48, { 4, 5 } },
	{ { 1, 50 }, 100, 100, { 2 } },
	{ { 1, 100 }, 200, 100, { 2 } },
	{ { 1, 1000 }, 2000, 100, { 2 } },
	{ { 1, 7 }, 14, 14, { 14, 15 } },
	// ms as the player gives them, 1/60 s each.
	{ { 17, 1000 }, 120, 84, { 2, 3 } },
};

// A different pixel in every frame, so that none is the one before.
Animation AtRate(const Rate& rate)
{
	Animation animation = MakeAnimation(std::to_string(rate.each.numerator)
		+ "/" + std::to_string(rate.each.denominator) + " s", 4, 4,
		rate.frames, rate.each, [](uint32_t frame, uint32_t x, uint32_t y) {
			return x == 0 && y == 0 ? Colour(frame) : RGBA{ 9, 9, 9, 255 };
		});
	animation.plays = 0;
	return animation;
}

std::set<uint64_t> Delays(const std::vector<uint64_t>& ends)
{
	std::set<uint64_t> delays;
	for (size_t i = 0; i < ends.size(); i++)
		delays.insert(ends[i] - (i == 0 ? 0 : ends[i - 1]));
	return delays;
}

// Off by no more than one unit of the format from the exact whole, and
// ending where the animation's last frame does.
::testing::AssertionResult EndsRight(const ReadBack& read,
	const Animation& animation, uint64_t unitsPerSecond)
{
	if (!read.error.empty())
		return ::testing::AssertionFailure() << read.error;
	long double total = animation.Total(unitsPerSecond);
	if (read.ends.empty() || std::fabs(read.ends.back() - total) > 1
		|| read.ends.back() != animation.Ends(unitsPerSecond).back()) {
		return ::testing::AssertionFailure() << "ends at "
			<< (read.ends.empty() ? 0 : read.ends.back()) << ", not "
			<< (double)total;
	}
	return ::testing::AssertionSuccess();
}

TEST(AnimationRates, DelaysAddUpToTheWhole)
{
	for (const Rate& rate : kRates) {
		Animation animation = AtRate(rate);
		SCOPED_TRACE(animation.name);
		Written webp = WriteWebp(animation);
		ASSERT_TRUE(webp.done) << webp.error;
		ReadBack demuxed = ReadWebp(webp.file);
		ReadBack listed = ReadWebpWithTools(webp.file, false);
		EXPECT_TRUE(EndsRight(demuxed, animation, 1000));
		EXPECT_TRUE(EndsRight(listed, animation, 1000));
		EXPECT_EQ(listed.ends, demuxed.ends);
		EXPECT_TRUE(ReadsBackAs(demuxed, animation, 1000, kEveryByte, false));

		// GIF, in frames of 2 cs or more.
		Written gif = WriteGif(animation);
		ASSERT_TRUE(gif.done) << gif.error;
		ReadBack read = ReadGif(gif.file);
		ReadBack pillow = ReadGifWithPillow(gif.file);
		EXPECT_TRUE(EndsRight(read, animation, 100));
		EXPECT_EQ(pillow.ends, read.ends);
		EXPECT_EQ(read.ends.size(), rate.gifFrames);
		EXPECT_EQ(gif.framesWritten, rate.gifFrames);
		EXPECT_EQ(Delays(read.ends), rate.gifDelays);
		EXPECT_TRUE(ReadsBackAs(read, animation, 100, kAsGif, true));
	}
}

// WebP's loop count counts plays, as the animated PNG does, in 16 bits;
// GIF's NETSCAPE2.0 counts the plays after the first, and is left out for
// one play.
TEST(AnimationPlays, AreCountedAsEachFormatCounts)
{
	const struct {
		uint32_t plays;
		uint32_t webpLoopCount;
		uint32_t gifPlays;
	} kCases[] = { { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 }, { 7, 7, 7 },
		{ 65535, 65535, 65535 }, { 65536, 65535, 65536 },
		{ 70000, 65535, 65536 } };
	Animation animation = FewColourAnimations()[0];
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.plays);
		animation.plays = test.plays;
		Written webp = WriteWebp(animation);
		ASSERT_TRUE(webp.done) << webp.error;
		EXPECT_EQ(ReadWebp(webp.file).plays, test.webpLoopCount);
		EXPECT_EQ(ReadWebpWithTools(webp.file, false).plays,
			test.webpLoopCount);
		Written gif = WriteGif(animation);
		ASSERT_TRUE(gif.done) << gif.error;
		EXPECT_EQ(ReadGif(gif.file).plays, test.gifPlays);
		EXPECT_EQ(ReadGifWithPillow(gif.file).plays, test.gifPlays);
	}
}

// The frames of an animation shorter than 2 cs in all stay one frame;
// one too short at the end shows in the time of the one before.
TEST(AnimationRates, GifTakesShortFramesAtTheEndIntoTheOneBefore)
{
	const struct {
		std::vector<FrameDuration> durations;
		std::vector<uint64_t> ends;
	} kCases[] = {
		{ { { 1, 1000 }, { 1, 1000 } }, { 0 } },
		{ { { 15, 1000 } }, { 2 } },
		{ { { 5, 100 }, { 1, 100 } }, { 6 } },
		{ { { 5, 100 }, { 5, 100 }, { 1, 1000 } }, { 5, 10 } },
		{ { { 5, 100 }, { 5, 100 }, { 5, 100 }, { 1, 100 } }, { 5, 10, 16 } },
	};
	for (const auto& test : kCases) {
		Animation animation = MakeAnimation("short", 3, 3,
			(uint32_t)test.durations.size(), { 1, 1 },
			[](uint32_t frame, uint32_t x, uint32_t) {
				return x == 1 ? Colour(frame) : RGBA{ 1, 2, 3, 255 };
			});
		animation.durations = test.durations;
		SCOPED_TRACE(testing::Message() << test.durations.size() << " frames");
		Written written = WriteGif(animation);
		ASSERT_TRUE(written.done) << written.error;
		ReadBack read = ReadGif(written.file);
		EXPECT_EQ(read.ends, test.ends);
		EXPECT_TRUE(ReadsBackAs(read, animation, 100, kAsGif, true));
	}
}

}	// namespace
