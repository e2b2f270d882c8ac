// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The writers' time: at the frame rates people use the delays read back
// add up to the animation's exact length within one unit of the format,
// and each frame ends where one of the animation's does; and the plays as
// each format counts them.

#include "Readers.h"
#include "Writing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Rate {
	FrameDuration each;
	uint32_t frames;
};

const Rate kRates[] = {
	{ { 1, 60 }, 120 },
	{ { 1, 25 }, 50 },
	{ { 1, 30 }, 60 },
	{ { 1, 24 }, 48 },
	{ { 1, 50 }, 100 },
	{ { 1, 100 }, 200 },
	{ { 1, 1000 }, 2000 },
	{ { 1, 7 }, 14 },
	// ms as the player gives them, 1/60 s each.
	{ { 17, 1000 }, 120 },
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
	}
}

// WebP's loop count counts plays, as the animated PNG does, in 16 bits.
TEST(AnimationPlays, AreCountedAsEachFormatCounts)
{
	const struct {
		uint32_t plays;
		uint32_t webpLoopCount;
	} kCases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 7, 7 }, { 65535, 65535 },
		{ 65536, 65535 }, { 70000, 65535 } };
	Animation animation = FewColourAnimations()[0];
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.plays);
		animation.plays = test.plays;
		Written webp = WriteWebp(animation);
		ASSERT_TRUE(webp.done) << webp.error;
		EXPECT_EQ(ReadWebp(webp.file).plays, test.webpLoopCount);
		EXPECT_EQ(ReadWebpWithTools(webp.file, false).plays,
			test.webpLoopCount);
	}
}

}	// namespace
