// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A frame's duration as the animated PNG's fcTL holds it.

#include "png/ApngWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(ApngDelay, IsExactWhereSixteenBitsAllow)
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
		ApngDelay(test.milliseconds, &numerator, &denominator);
		EXPECT_EQ(numerator, test.numerator);
		EXPECT_EQ(denominator, test.denominator);
	}
}

}	// namespace
