// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Scale.h"

#include <math.h>

#include <algorithm>

namespace {

// The source pixels under one new pixel along one edge: the first, and
// the share of the new pixel each covers, from the first on (they add up
// to one).
struct Span {
	uint32 first;
	std::vector<float> weights;
};

// The spans of count new pixels over length old ones.
std::vector<Span> Spans(uint32 length, uint32 count)
{
	std::vector<Span> spans(count);
	double step = (double)length / count;
	for (uint32 i = 0; i < count; i++) {
		double start = i * step;
		double end = std::min((double)length, (i + 1) * step);
		Span& span = spans[i];
		span.first = (uint32)start;
		for (uint32 old = span.first; old < end; old++) {
			double covered = std::min(end, old + 1.0)
				- std::max(start, (double)old);
			span.weights.push_back((float)(covered / step));
		}
	}
	return spans;
}

uint8 Rounded(float value)
{
	return (uint8)std::min(255.0f, std::max(0.0f, floorf(value + 0.5f)));
}

}	// namespace


Dimensions2D ThumbnailDimensions(uint32 width, uint32 height, uint32 size)
{
	uint32 longer = std::max(width, height);
	if (longer <= size)
		return { width, height };
	auto scaled = [&](uint32 edge) {
		uint64 rounded = ((uint64)edge * size * 2 + longer) / (2 * longer);
		return (uint32)std::max<uint64>(1, rounded);
	};
	return { scaled(width), scaled(height) };
}

std::vector<uint8> ScaleDown(const BitmapStream& picture, uint32 width,
	uint32 height)
{
	uint32 oldWidth = picture.width;
	std::vector<uint8> pixels((size_t)width * height * 4);
	if (width == oldWidth && height == (uint32)picture.height) {
		for (uint32 y = 0; y < height; y++) {
			const uint8* row = picture.pixels + (size_t)y * picture.rowBytes;
			uint8* to = &pixels[(size_t)y * width * 4];
			std::copy(row, row + (size_t)width * 4, to);
		}
		return pixels;
	}

	std::vector<Span> columns = Spans(oldWidth, width);
	std::vector<Span> rows = Spans(picture.height, height);
	// One old row taken across to the new width, and the sum of those
	// under one new row: premultiplied blue, green, red, then alpha.
	std::vector<float> across((size_t)width * 4);
	std::vector<float> sum((size_t)width * 4);
	for (uint32 y = 0; y < height; y++) {
		std::fill(sum.begin(), sum.end(), 0.0f);
		const Span& rowSpan = rows[y];
		for (size_t r = 0; r < rowSpan.weights.size(); r++) {
			const uint8* row = picture.pixels
				+ (size_t)(rowSpan.first + r) * picture.rowBytes;
			for (uint32 x = 0; x < width; x++) {
				const Span& span = columns[x];
				float blue = 0, green = 0, red = 0, alpha = 0;
				const uint8* pixel = row + (size_t)span.first * 4;
				for (float weight : span.weights) {
					float share = weight * pixel[3];
					blue += share * pixel[0];
					green += share * pixel[1];
					red += share * pixel[2];
					alpha += share;
					pixel += 4;
				}
				float* to = &across[(size_t)x * 4];
				to[0] = blue;
				to[1] = green;
				to[2] = red;
				to[3] = alpha;
			}
			float weight = rowSpan.weights[r];
			for (size_t i = 0; i < sum.size(); i++)
				sum[i] += weight * across[i];
		}
		uint8* to = &pixels[(size_t)y * width * 4];
		for (uint32 x = 0; x < width; x++) {
			const float* total = &sum[(size_t)x * 4];
			float alpha = total[3];
			for (int channel = 0; channel < 3; channel++)
				to[channel] = alpha > 0 ? Rounded(total[channel] / alpha) : 0;
			to[3] = Rounded(alpha);
			to += 4;
		}
	}
	return pixels;
}
