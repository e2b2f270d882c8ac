// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The libmng the add-on is built with corrects gamma only: cHRM and iCCP
// change nothing, and the one correction it makes follows a fixed rule.
// Decoded through libmng directly, on a canvas of the test's own.

#include "testing/BareDecoder.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>

namespace {

// The canvas libmng paints, as red, green, blue, alpha; error set, and
// nothing returned, when it reported a problem.
Bytes DecodeWithLibmng(const Bytes& stream, std::string* error)
{
	BareDecode decode = BareDisplay(stream, { 1000, true });
	*error = decode.error;
	return decode.error.empty() ? decode.canvas.RGBA() : Bytes();
}

// 256 x 4 RGB: every channel takes every value in every row.
PNGImage Ramp()
{
	PNGImage image(256, 4, kPNGRGB, 8);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)((x + 64 * y + 85 * channel) % 256);
	};
	return image;
}

// The ramp with these chunks before its image data.
Bytes RampWith(const Bytes& chunks)
{
	PNGImage image = Ramp();
	image.beforeIDAT = chunks;
	return PNGStream(image);
}

// How many samples differ, and the first of them, for a failure message.
std::string Differences(const Bytes& actual, const Bytes& expected)
{
	if (actual.size() != expected.size()) {
		return "sizes " + std::to_string(actual.size()) + " and "
			+ std::to_string(expected.size());
	}
	size_t count = 0, first = 0;
	for (size_t i = 0; i < actual.size(); i++) {
		if (actual[i] != expected[i] && count++ == 0)
			first = i;
	}
	if (count == 0)
		return "none";
	return std::to_string(count) + " samples, the first at byte "
		+ std::to_string(first) + ": " + std::to_string(actual[first])
		+ " where " + std::to_string(expected[first]) + " was expected";
}


TEST(GammaOnlyLibmng, ChromaticitiesAndProfilesChangeNoPixel)
{
	// A colour-managed libmng (Debian's, with lcms2) turns each of these
	// into a transform to sRGB that moves most samples; the gamma-only one
	// reads gAMA alone.
	struct ColourCase {
		const char* what;
		Bytes chunks;
		Bytes sameAs;
	};
	const ColourCase kCases[] = {
		{ "gAMA 1/2.2 and the sRGB cHRM, as ImageMagick writes them",
			Join({ GAMAChunk(45455), SRGBPrimariesCHRMChunk() }),
			GAMAChunk(45455) },
		{ "gAMA 1/2.2 and an sRGB-like ICC profile of gamma 2.2",
			Join({ GAMAChunk(45455),
				ICCPChunk("sRGB-like", ICCProfileRGB(2.2)) }),
			GAMAChunk(45455) },
		// Here the gamma does change the pixels; cHRM still adds nothing.
		{ "gAMA 1.0 and the sRGB cHRM",
			Join({ GAMAChunk(100000), SRGBPrimariesCHRMChunk() }),
			GAMAChunk(100000) },
		{ "gAMA 1.0 and an ICC profile of gamma 1.0",
			Join({ GAMAChunk(100000),
				ICCPChunk("linear", ICCProfileRGB(1.0)) }),
			GAMAChunk(100000) },
	};
	for (const ColourCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		std::string error;
		Bytes withColour = DecodeWithLibmng(RampWith(entry.chunks), &error);
		ASSERT_EQ(error, "");
		Bytes gammaAlone = DecodeWithLibmng(RampWith(entry.sameAs), &error);
		ASSERT_EQ(error, "");
		EXPECT_EQ(Differences(withColour, gammaAlone), "none");
	}
}

// The rule: a sample v of an image with gamma g (gAMA / 100000; 0.45455
// for sRGB and for an image without gAMA) becomes
//     0 for v = 0, else (uint8)(pow(v / 255, 1 / (g * 2.2)) * 255 + 0.5)
// for red, green and blue; alpha is never touched. A 16-bit sample is
// corrected by its high byte, and the canvas gets the corrected high byte.
// With g = 0.45455 the exponent is 1 / 1.00001, and the table is the
// identity: no gAMA, gAMA 45455 and sRGB all leave the samples as stored.
Bytes GammaTable(double imageGamma)
{
	Bytes table(256, 0);
	double exponent = 1.0 / (imageGamma * 2.2);
	for (int v = 1; v <= 255; v++)
		table[v] = (uint8_t)(pow(v / 255.0, exponent) * 255 + 0.5);
	return table;
}

TEST(GammaOnlyLibmng, IdentityWithoutGammaAndAtOneOver2Point2)
{
	Bytes identity(256);
	for (int v = 0; v < 256; v++)
		identity[v] = v;
	EXPECT_EQ(GammaTable(0.45455), identity);

	struct IdentityCase {
		const char* what;
		Bytes chunks;
	};
	const IdentityCase kCases[] = {
		{ "no gAMA", Bytes() },
		{ "gAMA 45455", GAMAChunk(45455) },
		{ "sRGB", SRGBChunk(0) },
	};
	PNGImage ramp = Ramp();
	Bytes stored;
	for (uint32_t y = 0; y < ramp.height; y++) {
		for (uint32_t x = 0; x < ramp.width; x++) {
			for (int c = 0; c < 3; c++)
				stored.push_back(PNGSample(ramp, x, y, c));
			stored.push_back(0xFF);
		}
	}
	for (const IdentityCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		std::string error;
		Bytes canvas = DecodeWithLibmng(RampWith(entry.chunks), &error);
		ASSERT_EQ(error, "");
		EXPECT_EQ(Differences(canvas, stored), "none");
	}
}

TEST(GammaOnlyLibmng, OtherGammasFollowTheTable)
{
	struct RuleCase {
		const char* what;
		uint32_t gAMA;
		uint8_t colourType;
		uint8_t bitDepth;
	};
	const RuleCase kCases[] = {
		{ "gAMA 1.0", 100000, kPNGRGB, 8 },
		{ "gAMA 1/1.8", 55556, kPNGRGB, 8 },
		{ "gAMA 1/2.5", 40000, kPNGRGB, 8 },
		{ "gAMA 1.0, 16-bit samples", 100000, kPNGRGB, 16 },
		{ "gAMA 1.0, grey", 100000, kPNGGrey, 8 },
		{ "gAMA 1.0, alpha", 100000, kPNGRGBA, 8 },
	};
	for (const RuleCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		PNGImage image(256, 2, entry.colourType, entry.bitDepth);
		image.generator = [&entry](uint32_t x, uint32_t y, int channel) {
			uint16_t value = (x + 85 * channel + 128 * y) % 256;
			if (channel == 3)
				value = 255 - x % 255;	// never 0: every pixel is painted
			return entry.bitDepth == 16
				? (uint16_t)(value << 8 | (x * 7 % 256)) : value;
		};
		image.beforeIDAT = GAMAChunk(entry.gAMA);
		Bytes table = GammaTable((double)entry.gAMA / 100000);

		int channels = PNGChannels(entry.colourType);
		auto stored = [&image, &entry](uint32_t x, uint32_t y, int channel) {
			uint16_t sample = PNGSample(image, x, y, channel);
			return (uint8_t)(entry.bitDepth == 16 ? sample >> 8 : sample);
		};
		Bytes expected;
		for (uint32_t y = 0; y < image.height; y++) {
			for (uint32_t x = 0; x < image.width; x++) {
				for (int c = 0; c < 3; c++) {
					expected.push_back(
						table[stored(x, y, channels == 1 ? 0 : c)]);
				}
				expected.push_back(channels == 4 ? stored(x, y, 3) : 0xFF);
			}
		}
		std::string error;
		Bytes canvas = DecodeWithLibmng(PNGStream(image), &error);
		ASSERT_EQ(error, "");
		EXPECT_EQ(Differences(canvas, expected), "none");
	}
}

// 37 x 11 of varied samples; alpha, where there is one, never 0.
PNGImage Varied(uint8_t colourType, uint8_t bitDepth)
{
	PNGImage image(37, 11, colourType, bitDepth);
	uint32_t top = (1u << bitDepth) - 1;
	bool hasAlpha = colourType == kPNGGreyAlpha || colourType == kPNGRGBA;
	int alphaChannel = PNGChannels(colourType) - 1;
	image.generator = [=](uint32_t x, uint32_t y, int channel) {
		if (hasAlpha && channel == alphaChannel)
			return (uint16_t)(top - (x + y) % top);
		return (uint16_t)(x * 977 + y * 5003 + channel * 40009);
	};
	return image;
}

// The built libmng paints the stream as libpng decodes it, gamma off.
void ExpectDecodesAsLibpngDoes(const Bytes& stream)
{
	RGBAImage reference;
	std::string message;
	ASSERT_TRUE(DecodePNG(stream, &reference, kGammaOff, &message)) << message;
	BareDecode decode = BareDisplay(stream, { 1000, true });
	ASSERT_EQ(decode.error, "");
	EXPECT_EQ(Differences(decode.canvas.RGBA(), reference.pixels), "none");
}

// What later pixel-exact tests lean on: without gAMA, every format decodes
// to what libpng gives with gamma handling off and 16-bit samples cut to
// their high byte. Alpha is never 0 here, since libmng leaves the canvas
// alone under a fully transparent pixel. Interlaced images use Sub here;
// every filter is the last test's.
TEST(BuiltLibmng, WithoutGammaEveryFormatDecodesAsLibpngDoes)
{
	struct FormatCase {
		uint8_t colourType;
		uint8_t bitDepth;
		bool interlaced;
		uint8_t filter;
		bool transparentPalette;
	};
	const FormatCase kCases[] = {
		{ kPNGGrey, 1, false, 4, false }, { kPNGGrey, 2, false, 4, false },
		{ kPNGGrey, 4, false, 4, false }, { kPNGGrey, 8, false, 4, false },
		{ kPNGGrey, 16, false, 4, false }, { kPNGRGB, 8, false, 0, false },
		{ kPNGRGB, 8, false, 1, false }, { kPNGRGB, 8, false, 2, false },
		{ kPNGRGB, 8, false, 3, false }, { kPNGRGB, 8, false, 4, false },
		{ kPNGRGB, 16, false, 4, false }, { kPNGPalette, 1, false, 4, false },
		{ kPNGPalette, 2, false, 4, false },
		{ kPNGPalette, 4, false, 4, false },
		{ kPNGPalette, 8, false, 4, false }, { kPNGPalette, 8, false, 4, true },
		{ kPNGGreyAlpha, 8, false, 4, false },
		{ kPNGGreyAlpha, 16, false, 4, false },
		{ kPNGRGBA, 8, false, 4, false }, { kPNGRGBA, 16, false, 4, false },
		{ kPNGGrey, 1, true, 1, false }, { kPNGRGB, 8, true, 1, false },
		{ kPNGPalette, 2, true, 1, false }, { kPNGRGBA, 16, true, 1, false },
	};
	for (const FormatCase& entry : kCases) {
		SCOPED_TRACE("colour type " + std::to_string(entry.colourType)
			+ ", depth " + std::to_string(entry.bitDepth)
			+ ", filter " + std::to_string(entry.filter)
			+ (entry.interlaced ? ", interlaced" : "")
			+ (entry.transparentPalette ? ", palette tRNS" : ""));
		PNGImage image = Varied(entry.colourType, entry.bitDepth);
		image.interlaced = entry.interlaced;
		image.filter = entry.filter;
		if (entry.colourType == kPNGPalette) {
			uint32_t top = (1u << entry.bitDepth) - 1;
			std::vector<std::array<uint8_t, 3>> palette;
			Bytes alpha;
			for (uint32_t i = 0; i <= top; i++) {
				palette.push_back({ (uint8_t)(i * 37), (uint8_t)(255 - i),
					(uint8_t)(i * 101) });
				alpha.push_back(1 + i * 254 / top);
			}
			image.beforeIDAT = PLTEChunk(palette);
			if (entry.transparentPalette)
				PutBytes(image.beforeIDAT, TRNSChunk(alpha));
		}
		ExpectDecodesAsLibpngDoes(PNGStream(image));
	}
}

// For 8-bit samples, libpng's gamma handling for a 2.2 display computes the
// same table: with any gAMA, the reference decoder with kGammaDisplay is
// pixel-exact. (16-bit samples with a gAMA away from 1/2.2 are not: libmng
// corrects their high byte alone, libpng the whole sample.)
TEST(BuiltLibmng, EightBitGammaIsLibpngsForADisplayOf2Point2)
{
	const uint8_t kColourTypes[] = { kPNGGrey, kPNGRGB, kPNGPalette,
		kPNGRGBA };
	const uint32_t kGammas[] = { 12345, 30000, 55556, 70000, 100000, 200000 };
	for (uint8_t colourType : kColourTypes) {
		for (uint32_t gamma : kGammas) {
			SCOPED_TRACE("colour type " + std::to_string(colourType)
				+ ", gAMA " + std::to_string(gamma));
			PNGImage image = Varied(colourType, 8);
			image.beforeIDAT = GAMAChunk(gamma);
			if (colourType == kPNGPalette) {
				std::vector<std::array<uint8_t, 3>> palette;
				for (int i = 0; i < 256; i++) {
					palette.push_back({ (uint8_t)i, (uint8_t)(255 - i),
						(uint8_t)(i * 7) });
				}
				PutBytes(image.beforeIDAT, PLTEChunk(palette));
			}
			Bytes stream = PNGStream(image);
			RGBAImage reference;
			ASSERT_TRUE(DecodePNG(stream, &reference, kGammaDisplay));
			BareDecode decode = BareDisplay(stream, { 1000, true });
			ASSERT_EQ(decode.error, "");
			EXPECT_EQ(Differences(decode.canvas.RGBA(), reference.pixels),
			"none");
		}
	}
}

// When an Adam7 pass begins, the previous-row buffer must be all zeroes,
// the filter-type byte and every sample byte after it: this libmng cleared
// it one byte short (mended by patches/libmng/0010), so that with the Up,
// Average and Paeth filters the last byte of a pass's rows came from the
// pass before. Every filter, in layouts whose last byte is a kept sample
// (8-bit samples, the low bit depths) and a stripped one (16-bit), on
// widths that end each pass at a different column.
TEST(BuiltLibmng, InterlacedImagesDecodeAsLibpngDoesWithEveryFilter)
{
	struct Layout {
		uint8_t colourType;
		uint8_t bitDepth;
	};
	const Layout kLayouts[] = { { kPNGGrey, 1 }, { kPNGGrey, 8 },
		{ kPNGRGB, 8 }, { kPNGGreyAlpha, 8 }, { kPNGRGBA, 8 },
		{ kPNGGreyAlpha, 16 }, { kPNGRGBA, 16 } };
	const uint32_t kWidths[] = { 37, 9, 1 };
	for (const Layout& layout : kLayouts) {
		for (uint32_t width : kWidths) {
			for (uint8_t filter = 0; filter <= 4; filter++) {
				SCOPED_TRACE("colour type " + std::to_string(layout.colourType)
					+ ", depth " + std::to_string(layout.bitDepth) + ", width "
					+ std::to_string(width) + ", filter "
					+ std::to_string(filter));
				PNGImage image = Varied(layout.colourType, layout.bitDepth);
				image.width = width;
				image.interlaced = true;
				image.filter = filter;
				ExpectDecodesAsLibpngDoes(PNGStream(image));
			}
		}
	}
}

}	// namespace
