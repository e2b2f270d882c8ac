// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A thumbnail's size, and the picture made smaller for it: small pictures
// the test spells out pixel by pixel.

#include "thumbnailer/Scale.h"

#include <GraphicsDefs.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

typedef std::array<uint8, 4> Pixel;	// blue, green, red, alpha

// A picture of the given pixels, row after row, with rowPadding bytes
// after each row.
struct Picture {
	Picture(uint32 width, uint32 height, const std::vector<Pixel>& pixels,
		uint32 rowPadding = 0, uint32 colors = B_RGBA32)
		:
		bytes((size_t)(width * 4 + rowPadding) * height, 0xEE)
	{
		stream = { (int32)width, (int32)height, width * 4 + rowPadding,
			colors, NULL };
		for (size_t i = 0; i < pixels.size(); i++) {
			size_t at = (i / width) * stream.rowBytes + (i % width) * 4;
			std::copy(pixels[i].begin(), pixels[i].end(), &bytes[at]);
		}
		stream.pixels = bytes.data();
	}

	std::vector<uint8> bytes;
	BitmapStream stream;
};

std::vector<Pixel> Pixels(const std::vector<uint8>& bytes)
{
	std::vector<Pixel> pixels(bytes.size() / 4);
	for (size_t i = 0; i < pixels.size(); i++)
		std::copy(&bytes[i * 4], &bytes[i * 4 + 4], pixels[i].begin());
	return pixels;
}

std::vector<Pixel> Scaled(const Picture& picture, uint32 width,
	uint32 height)
{
	return Pixels(ScaleDown(picture.stream, width, height));
}

TEST(ThumbnailDimensions, FitTheLongerEdgeAndNeverGrow)
{
	const struct {
		uint32 width, height, size;
		uint32 wantWidth, wantHeight;
	} kCases[] = {
		{ 1500, 600, 128, 128, 51 },	// 51.2
		{ 1500, 600, 256, 256, 102 },	// 102.4
		{ 1500, 600, 512, 512, 205 },	// 204.8
		{ 1500, 600, 1024, 1024, 410 },	// 409.6
		{ 600, 1500, 256, 102, 256 },
		{ 1000, 1000, 128, 128, 128 },
		{ 1000, 2, 128, 128, 1 },		// 0.256, but never none
		{ 257, 3, 256, 256, 3 },		// 2.988
		{ 1024, 512, 1024, 1024, 512 },	// fits exactly
		{ 100, 40, 128, 100, 40 },		// smaller than every size asked
		{ 100, 40, 1024, 100, 40 },
		{ 1, 1, 1, 1, 1 },
		{ 20000, 20000, 4096, 4096, 4096 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::to_string(test.width) + " x "
			+ std::to_string(test.height) + " at " + std::to_string(test.size));
		Dimensions2D got = ThumbnailDimensions(test.width, test.height,
			test.size);
		EXPECT_EQ(got.width, test.wantWidth);
		EXPECT_EQ(got.height, test.wantHeight);
	}
}

// A transparent pixel's colour counts for nothing: averaged without
// premultiplying, the transparent green next to opaque red would turn the
// edge brown.
TEST(ScaleDown, AveragesOverPremultipliedAlpha)
{
	const Pixel kRed = { 0, 0, 255, 255 };
	const Pixel kClearGreen = { 0, 255, 0, 0 };
	const Pixel kHalfBlue = { 255, 0, 0, 128 };
	EXPECT_EQ(Scaled(Picture(2, 1, { kRed, kClearGreen }), 1, 1),
		(std::vector<Pixel>{ { 0, 0, 255, 128 } }));
	// Half transparent blue beside opaque red: red weighs twice as much.
	EXPECT_EQ(Scaled(Picture(2, 1, { kRed, kHalfBlue }), 1, 1),
		(std::vector<Pixel>{ { 85, 0, 170, 192 } }));
	// A picture whose right half is transparent white: the left half stays
	// its own colour to the edge, the right half transparent.
	const Pixel kBlue = { 255, 0, 0, 255 };
	const Pixel kClearWhite = { 255, 255, 255, 0 };
	Picture edge(4, 2, { kBlue, kBlue, kClearWhite, kClearWhite,
		kBlue, kBlue, kClearWhite, kClearWhite });
	EXPECT_EQ(Scaled(edge, 2, 1),
		(std::vector<Pixel>{ kBlue, { 0, 0, 0, 0 } }));
	EXPECT_EQ(Scaled(edge, 1, 1),
		(std::vector<Pixel>{ { 255, 0, 0, 128 } }));
	// Nothing but transparency stays so, colourless.
	EXPECT_EQ(Scaled(Picture(2, 2, { kClearGreen, kClearWhite, kClearGreen,
		kClearWhite }), 1, 1), (std::vector<Pixel>{ { 0, 0, 0, 0 } }));
}

// Each new pixel weighs the old ones by how much of each it covers: three
// pixels into two give one and a half to each, which nearest-neighbour or
// a two-tap filter would not.
TEST(ScaleDown, WeighsEachPixelByTheShareItCovers)
{
	auto grey = [](uint8 value) { return Pixel{ value, value, value, 255 }; };
	EXPECT_EQ(Scaled(Picture(3, 1, { grey(0), grey(90), grey(180) }), 2, 1),
		(std::vector<Pixel>{ grey(30), grey(150) }));
	EXPECT_EQ(Scaled(Picture(1, 3, { grey(0), grey(90), grey(180) }), 1, 2),
		(std::vector<Pixel>{ grey(30), grey(150) }));
	// Four by four into one: the mean of all sixteen.
	std::vector<Pixel> ramp;
	for (int i = 0; i < 16; i++)
		ramp.push_back(grey((uint8)(i * 16)));
	EXPECT_EQ(Scaled(Picture(4, 4, ramp), 1, 1),
		(std::vector<Pixel>{ grey(120) }));
}

// A picture of one colour keeps it exactly at any size, with rows padded
// or not.
TEST(ScaleDown, OneColourStaysExactly)
{
	const Pixel kColour = { 17, 99, 240, 200 };
	for (uint32 padding : { 0u, 12u }) {
		Picture picture(7, 5, std::vector<Pixel>(35, kColour), padding);
		for (const auto& size : { std::make_pair(3u, 2u),
				std::make_pair(5u, 4u), std::make_pair(1u, 1u),
				std::make_pair(6u, 1u) }) {
			SCOPED_TRACE(std::to_string(size.first) + " x "
				+ std::to_string(size.second) + ", padding "
				+ std::to_string(padding));
			EXPECT_EQ(Scaled(picture, size.first, size.second),
				std::vector<Pixel>(size.first * size.second, kColour));
		}
	}
}

// At its own size the picture is given as it is, transparent pixels'
// colours and all, its rows packed.
TEST(ScaleDown, ItsOwnSizeGivesThePixelsAsTheyAre)
{
	std::vector<Pixel> pixels = { { 1, 2, 3, 0 }, { 4, 5, 6, 7 },
		{ 8, 9, 10, 255 }, { 11, 12, 13, 14 }, { 15, 16, 17, 18 },
		{ 19, 20, 21, 22 } };
	EXPECT_EQ(Scaled(Picture(3, 2, pixels, 8), 3, 2), pixels);
}

// The add-on's stream says B_RGB32 and carries alpha all the same: the
// fourth byte is alpha whatever the colour space says.
TEST(ScaleDown, TakesTheFourthByteAsAlphaWhateverTheHeaderSays)
{
	Picture picture(2, 1, { { 0, 0, 200, 255 }, { 0, 255, 0, 0 } }, 0,
		B_RGB32);
	EXPECT_EQ(Scaled(picture, 1, 1),
		(std::vector<Pixel>{ { 0, 0, 200, 128 } }));
}

}	// namespace
