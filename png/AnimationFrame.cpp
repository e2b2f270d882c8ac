// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "AnimationFrame.h"

#include <algorithm>

BitmapStream PartOf(const BitmapStream& canvas, const FrameRect& rect)
{
	BitmapStream part = canvas;
	part.width = (int32)(rect.right - rect.left);
	part.height = (int32)(rect.bottom - rect.top);
	part.pixels = canvas.pixels + (size_t)rect.top * canvas.rowBytes
		+ (size_t)rect.left * 4;
	return part;
}

uint64 DurationRounder::Next(const FrameDuration& duration)
{
	typedef unsigned __int128 Wide;
	const uint64 kNanoseconds = 1000000000;
	if (duration.denominator == 0)
		return 0;
	uint64 numerator = duration.numerator;
	if (fEndNumerator == 0)
		fEndDenominator = duration.denominator;
	else if (duration.denominator != fEndDenominator) {
		// Frames of one stream share its rate; where they do not, the end
		// is kept in nanoseconds, finer than any frame rate.
		auto nanoseconds = [&](uint64 count, uint64 per) {
			return (uint64)std::min<Wide>((Wide)count * kNanoseconds / per,
				UINT64_MAX);
		};
		fEndNumerator = nanoseconds(fEndNumerator, fEndDenominator);
		numerator = nanoseconds(numerator, duration.denominator);
		fEndDenominator = kNanoseconds;
	}
	fEndNumerator = numerator > UINT64_MAX - fEndNumerator ? UINT64_MAX
		: fEndNumerator + numerator;
	uint64 end = (uint64)(((Wide)fEndNumerator * fUnits * 2 + fEndDenominator)
		/ ((Wide)fEndDenominator * 2));
	uint64 units = end - fGiven;
	fGiven = end;
	return units;
}
