// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A frame's duration as the animated PNG's fcTL holds it, and the
// rounding of durations to whole units without drift.

#include "png/ApngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ApngDelays, AreExactWhereSixteenBitsAllow)
{
	struct DelayCase {
		uint32 milliseconds;
		uint16 numerator;
		uint16 denominator;
	} cases[] = {
		{ 0, 0, 1 },
		{ 1, 1, 1000 },
		{ 100, 1, 10 },
		{ 120, 3, 25 },
		{ 1001, 1001, 1000 },
		{ 65535, 13107, 200 },
		// Past 65535 ms, in larger units where they are exact.
		{ 65540, 3277, 50 },
		{ 100000, 100, 1 },
		{ 3600000, 3600, 1 },
		{ 65535000, 65535, 1 },
		// Else the nearest fraction that fits.
		{ 70001, 65521, 936 },
		{ 86400001, 65535, 1 },
	};
	for (const DelayCase& test : cases) {
		SCOPED_TRACE(test.milliseconds);
		uint16 numerator = 0, denominator = 0;
		ApngDelays().Next({ test.milliseconds, 1000 }, &numerator,
			&denominator);
		EXPECT_EQ(numerator, test.numerator);
		EXPECT_EQ(denominator, test.denominator);
	}
}

// Where a duration has no 16-bit fraction, each frame takes the nearest to
// what the frames so far should last: over many frames the total stays
// right.
TEST(ApngDelays, CarryWhatRoundingTakesToTheNextFrame)
{
	const struct {
		FrameDuration each;
		uint32 frames;
	} kCases[] = {
		{ { 1, 60 }, 432000 },		// two hours at 60 ticks a second
		{ { 1, 70000 }, 70000 },	// a rate of more than 16 bits
		{ { 70001, 1000 }, 100 },	// longer than 16 bits of milliseconds
		{ { 3, 7 }, 7000 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::Message() << test.each.numerator << "/"
			<< test.each.denominator);
		ApngDelays delays;
		long double total = 0;
		uint16 numerator = 0, denominator = 1;
		for (uint32 i = 0; i < test.frames; i++) {
			delays.Next(test.each, &numerator, &denominator);
			ASSERT_NE(denominator, 0);
			total += (long double)numerator / denominator;
		}
		// Off by no more than what one step of the last fraction could
		// not give.
		long double exact = (long double)test.each.numerator * test.frames
			/ test.each.denominator;
		EXPECT_NEAR((double)total, (double)exact, 1.0 / denominator + 1e-9);
	}
}

TEST(DurationRounder, EndsEachFrameAtTheNearestUnit)
{
	const struct {
		FrameDuration each;
		uint32 frames;
		uint64 units;
		uint64 total;
	} kCases[] = {
		{ { 1, 60 }, 432000, 1000, 7200000 },	// ms: 17, 17, 16, ...
		{ { 1, 60 }, 30, 100, 50 },				// GIF's centiseconds
		{ { 1, 7 }, 7, 1000, 1000 },
		{ { 40, 1000 }, 25, 100, 100 },
		{ { 1, 30 }, 3, 1000000, 100000 },		// microseconds
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::Message() << test.each.numerator << "/"
			<< test.each.denominator << " in 1/" << test.units);
		DurationRounder rounder(test.units);
		uint64 total = 0;
		uint64 least = UINT64_MAX, most = 0;
		for (uint32 i = 0; i < test.frames; i++) {
			uint64 units = rounder.Next(test.each);
			least = std::min(least, units);
			most = std::max(most, units);
			total += units;
		}
		EXPECT_EQ(total, test.total);
		EXPECT_LE(most - least, 1u);
	}
	// Durations of two rates: the end is kept finer than either.
	DurationRounder mixed(1000);
	EXPECT_EQ(mixed.Next({ 1, 3 }) + mixed.Next({ 1, 6 })
		+ mixed.Next({ 1, 2 }), 1000u);
}

}	// namespace
