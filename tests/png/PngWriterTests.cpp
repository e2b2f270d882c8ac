// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The host's PNG writer: the form it picks for each kind of canvas, every
// file read back by libpng to exactly the canvas, the bytes the same on
// any number of threads, and a failed write reported as one.

#include "png/PngWriter.h"

#include "png/PngChunks.h"
#include "png/PngDeflate.h"
#include "png/PngForm.h"

#include "fixtures/PaintedPixels.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"

#include <DataIO.h>
#include <GraphicsDefs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A canvas as the add-on hands it over, with padding after each row when
// asked for.
struct Canvas : PaintedPixels {
	using PaintedPixels::PaintedPixels;

	BitmapStream Stream() const
	{
		BitmapStream stream;
		stream.width = (int32)width;
		stream.height = (int32)height;
		stream.rowBytes = rowBytes;
		stream.colors = B_RGB32;
		stream.pixels = pixels.data();
		return stream;
	}

	// The pixels as red, green, blue, alpha, without the padding.
	Bytes RGBAPixels() const
	{
		Bytes packed;
		for (uint32_t y = 0; y < height; y++) {
			const uint8_t* row = &pixels[(size_t)y * rowBytes];
			packed.insert(packed.end(), row, row + 4 * width);
		}
		return BGRAToRGBA(packed);
	}
};

Bytes Encode(const Canvas& canvas, const PngSettings& settings = PngSettings())
{
	BMallocIO output;
	std::string error;
	status_t writeStatus = B_OK;
	EXPECT_TRUE(WritePng(canvas.Stream(), &output, &error, &writeStatus,
		settings)) << error;
	const uint8_t* bytes = static_cast<const uint8_t*>(output.Buffer());
	return Bytes(bytes, bytes + output.BufferLength());
}

// libpng reads the file back (checking every CRC) to exactly the canvas,
// and the file says gAMA 45455.
::testing::AssertionResult ReadsBackAs(const Bytes& png, const Canvas& canvas)
{
	ChunkPlace gamma = FindChunk(png, "gAMA");
	if (!gamma.found || gamma.length != 4
		|| BigEndian32(png, gamma.dataOffset) != 45455) {
		return ::testing::AssertionFailure() << "no gAMA of 45455";
	}
	RGBAImage image;
	std::string message;
	if (!DecodePNG(png, &image, kGammaOff, &message))
		return ::testing::AssertionFailure() << "libpng: " << message;
	if (image.width != canvas.width || image.height != canvas.height) {
		return ::testing::AssertionFailure() << image.width << " x "
			<< image.height;
	}
	Bytes wanted = canvas.RGBAPixels();
	for (size_t i = 0; i < wanted.size(); i++) {
		if (image.pixels[i] != wanted[i]) {
			return ::testing::AssertionFailure() << "pixel " << i / 4
				<< " channel " << i % 4 << " is " << (int)image.pixels[i]
				<< ", wanted " << (int)wanted[i];
		}
	}
	return ::testing::AssertionSuccess();
}

RGBA Grey(uint8_t value, uint8_t alpha = 255)
{
	return { value, value, value, alpha };
}

// Distinct colours for every index below 2^24.
RGBA Colour(uint32_t index, uint8_t alpha = 255)
{
	return { (uint8_t)(index * 7 + 1), (uint8_t)(index >> 3),
		(uint8_t)(index * 13 + 200), alpha };
}

// More than 256 colours in a canvas of at least 17 x 17: smooth, not grey.
RGBA Rich(uint32_t x, uint32_t y)
{
	return { (uint8_t)(x * 3), (uint8_t)(y * 5), (uint8_t)(x + y + 1), 255 };
}

struct FormCase {
	const char* name;
	Canvas canvas;
	uint8_t colourType;
	uint8_t bitDepth;
	bool transparency;	// a tRNS chunk
};

std::vector<FormCase> FormCases()
{
	return {
		{ "RGBA", Canvas(40, 30, [](uint32_t x, uint32_t y) {
			RGBA c = Rich(x, y);
			c.alpha = (uint8_t)(x * 6 + y);
			return c; }), kPNGRGBA, 8, false },
		{ "RGB", Canvas(40, 30, Rich), kPNGRGB, 8, false },
		{ "RGB, one transparent colour", Canvas(40, 30,
			[](uint32_t x, uint32_t y) {
				return x % 7 == 0 ? RGBA{ 1, 2, 3, 0 } : Rich(x, y); }),
			kPNGRGB, 8, true },
		{ "one transparent pixel", Canvas(40, 30, [](uint32_t x, uint32_t y) {
			return x == 5 && y == 9 ? RGBA{ 0, 0, 0, 0 } : Rich(x, y); }),
			kPNGRGB, 8, true },
		{ "alpha 0 and 255, transparent pixels of two colours", Canvas(40, 30,
			[](uint32_t x, uint32_t y) {
				return x == 3 ? RGBA{ 9, 9, 9, 0 } : x == 4 ? RGBA{ 8, 8, 8, 0 }
					: Rich(x, y); }), kPNGRGBA, 8, false },
		{ "alpha 0 and 255, the transparent colour also opaque", Canvas(40, 30,
			[](uint32_t x, uint32_t y) {
				return x == 3 ? RGBA{ 0, 5, 5, 0 } : x == 4 ? RGBA{ 0, 5, 5, 255 }
					: Rich(x, y); }), kPNGRGBA, 8, false },
		{ "grey and alpha", Canvas(40, 30, [](uint32_t x, uint32_t y) {
			return Grey((uint8_t)(x * 6), (uint8_t)(y * 8)); }),
			kPNGGreyAlpha, 8, false },
		{ "grey 8", Canvas(30, 20, [](uint32_t x, uint32_t y) {
			return Grey((uint8_t)(x * 5 + y + 1)); }), kPNGGrey, 8, false },
		{ "grey 8, one transparent grey", Canvas(30, 20,
			[](uint32_t x, uint32_t y) {
				return y == 4 ? Grey(200, 0) : Grey((uint8_t)(x * 5 + y + 1)); }),
			kPNGGrey, 8, true },
		{ "grey 4", Canvas(7, 5, [](uint32_t x, uint32_t y) {
			return Grey((uint8_t)(17 * ((x + 3 * y) % 16))); }),
			kPNGGrey, 4, false },
		{ "grey 2", Canvas(5, 3, [](uint32_t x, uint32_t y) {
			return Grey((uint8_t)(85 * ((x + y) % 4))); }), kPNGGrey, 2, false },
		{ "grey 1", Canvas(13, 3, [](uint32_t x, uint32_t y) {
			return Grey((x + y) % 3 == 0 ? 255 : 0); }), kPNGGrey, 1, false },
		{ "grey 1, one transparent grey", Canvas(9, 2,
			[](uint32_t x, uint32_t) {
				return x == 8 ? Grey(255, 0) : Grey(0); }), kPNGGrey, 1, true },
		{ "palette 1", Canvas(11, 3, [](uint32_t x, uint32_t y) {
			return Colour((x * y) % 2); }), kPNGPalette, 1, false },
		{ "palette 1 with alpha", Canvas(9, 3, [](uint32_t x, uint32_t y) {
			return Colour(0, (x + y) % 2 == 0 ? 255 : 100); }),
			kPNGPalette, 1, true },
		{ "palette 2", Canvas(7, 4, [](uint32_t x, uint32_t y) {
			return Colour((x + y) % 4); }), kPNGPalette, 2, false },
		{ "palette 2 with alpha", Canvas(5, 3, [](uint32_t x, uint32_t y) {
			return (x + y) % 3 == 0 ? RGBA{ 0, 0, 0, 0 } : Colour(x % 2); }),
			kPNGPalette, 2, true },
		{ "palette 4", Canvas(5, 5, [](uint32_t x, uint32_t y) {
			return Colour((x * 5 + y) % 16); }), kPNGPalette, 4, false },
		{ "palette 4 with alpha", Canvas(3, 7, [](uint32_t x, uint32_t y) {
			uint32_t i = (x * 7 + y) % 12;
			return Colour(i, (uint8_t)(i < 5 ? i * 50 : 255)); }),
			kPNGPalette, 4, true },
		{ "palette 8, 256 colours", Canvas(16, 16, [](uint32_t x, uint32_t y) {
			return Colour(y * 16 + x); }), kPNGPalette, 8, false },
		{ "257 colours", Canvas(257, 1, [](uint32_t x, uint32_t) {
			return Colour(x); }), kPNGRGB, 8, false },
		{ "palette 8 with alpha", Canvas(20, 10, [](uint32_t x, uint32_t y) {
			return Colour((x + 20 * y) % 200, (uint8_t)(x * 12)); }),
			kPNGPalette, 8, true },
		{ "one pixel", Canvas(1, 1, [](uint32_t, uint32_t) {
			return RGBA{ 10, 20, 30, 255 }; }), kPNGPalette, 1, false },
		{ "one grey pixel", Canvas(1, 1, [](uint32_t, uint32_t) {
			return Grey(255); }), kPNGGrey, 1, false },
		{ "one column", Canvas(1, 300, [](uint32_t, uint32_t y) {
			return Colour(y); }), kPNGRGB, 8, false },
		{ "one row", Canvas(300, 1, [](uint32_t x, uint32_t) {
			return Colour(x, (uint8_t)x); }), kPNGRGBA, 8, false },
		{ "padded rows", Canvas(19, 23, Rich, 12), kPNGRGB, 8, false },
		{ "padded rows, palette 2", Canvas(3, 5, [](uint32_t x, uint32_t y) {
			return Colour((x + y) % 3); }, 8), kPNGPalette, 2, false },
	};
}

TEST(PngWriter, PicksTheSmallestLosslessFormAndReadsBackExactly)
{
	for (const FormCase& test : FormCases()) {
		SCOPED_TRACE(test.name);
		for (PngCompression level : { kCompressionFast, kCompressionDefault,
				kCompressionBest }) {
			SCOPED_TRACE(level);
			PngSettings settings;
			settings.compression = level;
			Bytes png = Encode(test.canvas, settings);
			ASSERT_GT(png.size(), 26u);
			EXPECT_EQ(png[24], test.bitDepth);
			EXPECT_EQ(png[25], test.colourType);
			EXPECT_EQ(FindChunk(png, "tRNS").found, test.transparency);
			EXPECT_EQ(FindChunk(png, "PLTE").found,
				test.colourType == kPNGPalette);
			EXPECT_TRUE(ReadsBackAs(png, test.canvas));
		}
	}
}

// Large pictures are looked at in parts on several threads: what decides
// the form may lie in any part.
TEST(PngWriter, TheFormDoesNotDependOnTheThreads)
{
	const uint32_t width = 1024, height = 1536;
	struct PartCase {
		const char* name;
		std::function<RGBA(uint32_t, uint32_t)> paint;
		uint8_t colourType;
		bool key;
	} cases[] = {
		{ "palette colours only at the end", [](uint32_t x, uint32_t y) {
			return y > 1400 ? Colour(x % 200) : Colour(x % 7); },
			kPNGPalette, false },
		{ "a 257th colour at the end", [](uint32_t x, uint32_t y) {
			return y == height - 1 && x == 3 ? Colour(256) : Colour(x % 256); },
			kPNGRGB, false },
		{ "a transparent grey at the end", [](uint32_t x, uint32_t y) {
			return y > 1500 && x < 9 ? Grey(3, 0) : Grey((uint8_t)(x / 5 + 5)); },
			kPNGGrey, true },
		{ "the transparent colour opaque in another part",
			[](uint32_t x, uint32_t y) {
				if (x == 0)
					return y < 100 ? RGBA{ 1, 2, 3, 255 } : RGBA{ 1, 2, 3, 0 };
				return Rich(x, y); }, kPNGRGBA, false },
		{ "transparent pixels of two colours in two parts",
			[](uint32_t x, uint32_t y) {
				if (x == 0)
					return y < 100 ? RGBA{ 1, 2, 3, 0 } : RGBA{ 4, 5, 6, 0 };
				return Rich(x, y); }, kPNGRGBA, false },
		{ "one transparent colour in every part", [](uint32_t x, uint32_t y) {
			return x == 0 ? RGBA{ 1, 2, 3, 0 } : Rich(x, y); }, kPNGRGB, true },
		{ "grey but for one pixel at the end", [](uint32_t x, uint32_t y) {
			return y == height - 1 && x == width - 1 ? RGBA{ 1, 2, 3, 255 }
				: Grey((uint8_t)(x + y)); }, kPNGRGB, false },
	};
	for (const PartCase& test : cases) {
		SCOPED_TRACE(test.name);
		Canvas canvas(width, height, test.paint);
		PngForm alone = ChoosePngForm(canvas.Stream(), 1);
		PngForm parts = ChoosePngForm(canvas.Stream(), 16);
		EXPECT_EQ(alone.colourType, test.colourType);
		EXPECT_EQ(alone.hasKey, test.key);
		EXPECT_EQ(parts.colourType, alone.colourType);
		EXPECT_EQ(parts.bitDepth, alone.bitDepth);
		EXPECT_EQ(parts.palette, alone.palette);
		EXPECT_EQ(parts.translucentEntries, alone.translucentEntries);
		EXPECT_EQ(parts.hasKey, alone.hasKey);
		EXPECT_EQ(std::vector<uint16_t>(parts.key, parts.key + 3),
			std::vector<uint16_t>(alone.key, alone.key + 3));
	}
}

// Big enough for many stripes: the stripes' joins are read across.
Canvas LargeCanvas(bool alpha)
{
	return Canvas(600, 800, [alpha](uint32_t x, uint32_t y) {
		uint32_t ring = ((x - 300) * (x - 300) + (y - 400) * (y - 400)) / 900;
		RGBA c = { (uint8_t)(x / 3 + ring), (uint8_t)(y / 2),
			(uint8_t)(ring * 9), 255 };
		if (alpha)
			c.alpha = (uint8_t)(x + y);
		return c;
	});
}

TEST(PngWriter, StripesGiveTheSameBytesOnAnyNumberOfThreads)
{
	for (bool alpha : { false, true }) {
		Canvas canvas = LargeCanvas(alpha);
		for (PngCompression level : { kCompressionFast, kCompressionDefault,
				kCompressionBest }) {
			SCOPED_TRACE(std::to_string(level) + (alpha ? " RGBA" : " RGB"));
			PngSettings settings;
			settings.compression = level;
			settings.threads = 1;
			Bytes alone = Encode(canvas, settings);
			EXPECT_TRUE(ReadsBackAs(alone, canvas));
			for (int threads : { 3, 16 }) {
				settings.threads = threads;
				EXPECT_EQ(Encode(canvas, settings), alone) << threads;
			}
			// A few large IDAT chunks (one a stripe), not one per row; at
			// best one for them all.
			int chunks = 0;
			while (FindChunk(alone, "IDAT", chunks).found)
				chunks++;
			int32 stripeRows = StripeRows((alpha ? 4 : 3) * canvas.width);
			int32 stripes = (canvas.height + stripeRows - 1) / stripeRows;
			EXPECT_GE(stripes, 3);
			EXPECT_EQ(chunks, level == kCompressionBest ? 1 : (int)stripes);
		}
	}
}

// The canvas in its own form, its data made as the settings say, as a
// PNG; pieces counts what DeflateRows handed on.
Bytes EncodeBySettings(const Canvas& canvas, const DeflateSettings& settings,
	int threads = 3, int* pieces = NULL)
{
	BitmapStream stream = canvas.Stream();
	PngForm form = ChoosePngForm(stream);
	PngRowPacker packer(stream, form);
	BMallocIO output;
	PngChunkWriter writer(&output);
	std::string error;
	int handed = 0;
	EXPECT_TRUE(WritePngHead(stream.width, stream.height, form, &writer));
	EXPECT_TRUE(DeflateRows(packer, settings, threads,
		[&](const uint8* data, size_t length) {
			handed++;
			return writer.ImageData(data, length); }, &error)) << error;
	if (pieces != NULL)
		*pieces = handed;
	EXPECT_TRUE(writer.Chunk("IEND", NULL, 0));
	const uint8_t* bytes = static_cast<const uint8_t*>(output.Buffer());
	return Bytes(bytes, bytes + output.BufferLength());
}

// The zlib stream of the file's IDAT chunks.
Bytes ImageData(const Bytes& png)
{
	Bytes data;
	for (int i = 0;; i++) {
		ChunkPlace place = FindChunk(png, "IDAT", i);
		if (!place.found)
			return data;
		data.insert(data.end(), png.begin() + place.dataOffset,
			png.begin() + place.dataOffset + place.length);
	}
}

Bytes EncodeByWay(const Canvas& canvas, const DeflateWay& way)
{
	DeflateSettings settings;
	settings.ways = { way };
	return EncodeBySettings(canvas, settings);
}

// Whatever a level picks, each filter and each compressor gives back the
// canvas, across the stripes' joins and below 8 bits a sample.
TEST(DeflateWays, EveryFilterWithEveryCompressorReadsBackExactly)
{
	const Canvas canvases[] = {
		LargeCanvas(false),
		LargeCanvas(true),
		Canvas(700, 900, [](uint32_t x, uint32_t y) {
			return Colour((x / 9 + y / 13) % 16); }),
	};
	const PngFilterChoice filters[] = { kFilterNone, kFilterSub, kFilterUp,
		kFilterAverage, kFilterPaeth, kFilterAdaptive, kFilterEntropy };
	const DeflateWay engines[] = {
		{ kFilterNone, kEngineLibdeflate, 6 },
		{ kFilterNone, kEngineRunLength, 9 },
		{ kFilterNone, kEngineHuffman, 8 },
		{ kFilterNone, kEngineZlib, 9 },
		{ kFilterNone, kEngineZlibFiltered, 8 },
	};
	for (const Canvas& canvas : canvases) {
		for (PngFilterChoice filter : filters) {
			for (DeflateWay way : engines) {
				way.filter = filter;
				SCOPED_TRACE(std::to_string(canvas.width) + " filter "
					+ std::to_string(filter) + " engine "
					+ std::to_string(way.engine));
				EXPECT_TRUE(ReadsBackAs(EncodeByWay(canvas, way), canvas));
			}
		}
	}
}

// Ways tried on the whole picture as one stream beside the stripes: the
// smaller is kept, in one piece, whatever the threads, and reads back.
// A large picture tries them on a stripe first.
TEST(DeflateWays, AWholeStreamIsKeptOnlyWhereItIsSmaller)
{
	const DeflateWay kRunLength = { kFilterNone, kEngineRunLength, 9 };
	const DeflateWay kMatches = { kFilterAdaptive, kEngineZlib, 8 };
	const DeflateWay kAlone = { kFilterNone, kEngineHuffman, 9 };
	auto drawing = [](uint32_t x, uint32_t y) {
		return Colour((x / 30 + y / 40) % 3 == 0 ? (x + y / 3) % 16 : 0); };
	auto plain = [](uint32_t, uint32_t) { return Grey(9); };
	struct WholeCase {
		const char* name;
		Canvas canvas;
		DeflateWay striped;
		DeflateWay whole;
		bool wholeWins;
	} cases[] = {
		{ "matches across a small drawing's stripes",
			Canvas(900, 1500, drawing), kRunLength, kMatches, true },
		{ "matches across a large drawing's stripes",
			Canvas(1200, 1200, [](uint32_t x, uint32_t y) {
				return Rich(x % 200, y % 90); }), kRunLength, kMatches, true },
		{ "a small plain canvas coded alone", Canvas(900, 1500, plain),
			kMatches, kAlone, false },
		{ "a large plain canvas coded alone", Canvas(1200, 1200,
			[](uint32_t x, uint32_t) { return Rich(x, 0); }),
			kMatches, kAlone, false },
	};
	for (const WholeCase& test : cases) {
		SCOPED_TRACE(test.name);
		DeflateSettings striped;
		striped.ways = { test.striped };
		DeflateSettings tried = striped;
		tried.wholeWays = { test.whole };
		Bytes alone = EncodeBySettings(test.canvas, striped);
		int pieces = 0;
		Bytes png = EncodeBySettings(test.canvas, tried, 1, &pieces);
		EXPECT_TRUE(ReadsBackAs(png, test.canvas));
		EXPECT_EQ(pieces, 1);
		if (test.wholeWins)
			EXPECT_LT(ImageData(png).size(), ImageData(alone).size());
		else
			EXPECT_TRUE(ImageData(png) == ImageData(alone));
		for (int threads : { 2, 16 })
			EXPECT_TRUE(EncodeBySettings(test.canvas, tried, threads) == png);
	}
}

// A trial on a stripe's first rows can pick the wrong way where they are
// unlike the rest; an exact trial picks the way that makes the stripe
// smallest, the ways given or not in its order.
TEST(DeflateWays, AnExactTrialPicksTheSmallestWayOfTheStripe)
{
	// Plain first rows, which run lengths code best, then a pattern
	// that only matches code well, on one stripe.
	Canvas canvas(300, 200, [](uint32_t x, uint32_t y) {
		return y < 40 ? Grey(3) : Rich((x * 7) % 23, (y * 3) % 17); });
	const DeflateWay ways[] = {
		{ kFilterNone, kEngineRunLength, 9 },
		{ kFilterUp, kEngineLibdeflate, 9 },
		{ kFilterAdaptive, kEngineHuffman, 9 },
	};
	size_t smallest = SIZE_MAX;
	for (const DeflateWay& way : ways) {
		smallest = std::min(smallest,
			ImageData(EncodeByWay(canvas, way)).size());
	}
	for (bool reversed : { false, true }) {
		DeflateSettings settings;
		settings.ways.assign(std::begin(ways), std::end(ways));
		if (reversed)
			std::reverse(settings.ways.begin(), settings.ways.end());
		settings.trialEighths = 1;
		DeflateSettings exact = settings;
		exact.exactTrialBytes = 256 * 1024;
		Bytes png = EncodeBySettings(canvas, exact);
		EXPECT_TRUE(ReadsBackAs(png, canvas));
		EXPECT_EQ(ImageData(png).size(), smallest);
		EXPECT_GT(ImageData(EncodeBySettings(canvas, settings)).size(),
			smallest);
	}
}

TEST(PngWriter, LevelsOrderTheSizes)
{
	Canvas canvas = LargeCanvas(false);
	PngSettings fast, best;
	fast.compression = kCompressionFast;
	best.compression = kCompressionBest;
	size_t fastSize = Encode(canvas, fast).size();
	size_t defaultSize = Encode(canvas).size();
	size_t bestSize = Encode(canvas, best).size();
	EXPECT_LE(bestSize, defaultSize);
	// fast gives up a little, not more.
	EXPECT_LT(fastSize, defaultSize * 13 / 10);
}

// Takes the first limit bytes, then fails every write with status.
class FailingOutput : public BDataIO {
public:
	FailingOutput(size_t limit, status_t status)
		: fLimit(limit), fStatus(status) {}

	ssize_t Write(const void*, size_t size) override
	{
		if (fTaken >= fLimit)
			return fStatus;
		size_t take = std::min(size, fLimit - fTaken);
		fTaken += take;
		return take;
	}

private:
	size_t fLimit;
	status_t fStatus;
	size_t fTaken = 0;
};

TEST(PngWriter, AFailedWriteIsReportedWithItsStatus)
{
	Canvas canvas = LargeCanvas(true);
	for (PngCompression level : { kCompressionFast, kCompressionDefault,
			kCompressionBest }) {
		PngSettings settings;
		settings.compression = level;
		size_t whole = Encode(canvas, settings).size();
		// In the signature, a header, the image data, the closing chunk.
		for (size_t limit : { (size_t)0, (size_t)5, (size_t)40,
				whole / 2, whole - 1 }) {
			SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(level));
			FailingOutput output(limit, B_DEVICE_FULL);
			std::string error;
			status_t writeStatus = B_OK;
			EXPECT_FALSE(WritePng(canvas.Stream(), &output, &error,
				&writeStatus, settings));
			EXPECT_EQ(writeStatus, B_DEVICE_FULL);
			EXPECT_FALSE(error.empty());
		}
	}
}

// The rows from first to end of the canvas, as a picture of their own.
BitmapStream Rows(const Canvas& canvas, uint32_t first, uint32_t end)
{
	BitmapStream stream = canvas.Stream();
	stream.height = (int32)(end - first);
	stream.pixels += (size_t)first * canvas.rowBytes;
	return stream;
}

::testing::AssertionResult SameForm(const PngForm& a, const PngForm& b)
{
	if (a.colourType != b.colourType || a.bitDepth != b.bitDepth
		|| a.palette != b.palette
		|| a.translucentEntries != b.translucentEntries
		|| a.hasKey != b.hasKey || (a.hasKey && (a.key[0] != b.key[0]
			|| a.key[1] != b.key[1] || a.key[2] != b.key[2]))) {
		return ::testing::AssertionFailure() << "type " << (int)a.colourType
			<< "/" << (int)b.colourType << ", depth " << (int)a.bitDepth << "/"
			<< (int)b.bitDepth << ", " << a.palette.size() << "/"
			<< b.palette.size() << " entries, key " << a.hasKey << "/"
			<< b.hasKey;
	}
	return ::testing::AssertionSuccess();
}

// The frames of an animation share one form: surveyed in parts, a
// picture gets the form it gets whole, wherever in it (in which part, before
// or after the colours were too many to count) its deciding pixels are.
TEST(PngFormSurvey, OverSeveralPicturesIsTheFormOfThemTogether)
{
	std::vector<FormCase> cases = FormCases();
	// An opaque grey with the transparent pixel's colour, only as the 257th
	// colour of the first part, and the second part not grey.
	cases.push_back({ "transparent grey also opaque, past the count",
		Canvas(257, 2, [](uint32_t x, uint32_t y) {
			if (y == 1)
				return Rich(x, y);
			return x == 0 ? Grey(7, 0) : Grey((uint8_t)(x - 1 + 8)); }),
		kPNGRGBA, 8, false });
	// An opaque colour of the transparent pixels' in the first part, while
	// the colours are still counted, the transparent ones in the last.
	cases.push_back({ "transparent colour opaque before the count ended",
		Canvas(40, 30, [](uint32_t x, uint32_t y) {
			if (y == 0 && x == 0)
				return RGBA{ 0, 5, 5, 255 };
			return y == 29 && x == 0 ? RGBA{ 0, 5, 5, 0 } : Rich(x, y); }),
		kPNGRGBA, 8, false });
	for (const FormCase& test : cases) {
		SCOPED_TRACE(test.name);
		PngForm whole = ChoosePngForm(test.canvas.Stream());
		EXPECT_EQ(whole.colourType, test.colourType);
		for (uint32_t parts : { 1u, 2u, 3u, test.canvas.height }) {
			SCOPED_TRACE(parts);
			PngFormSurvey survey;
			for (uint32_t part = 0; part < parts; part++) {
				uint32_t first = test.canvas.height * part / parts;
				uint32_t end = test.canvas.height * (part + 1) / parts;
				if (end > first)
					survey.Add(Rows(test.canvas, first, end));
			}
			EXPECT_TRUE(SameForm(survey.Form(), whole));
		}
	}
}

TEST(PngCompressionNames, AreTheThreeLevels)
{
	struct NameCase {
		const char* text;
		bool valid;
		PngCompression level;
	} cases[] = {
		{ "fast", true, kCompressionFast },
		{ "default", true, kCompressionDefault },
		{ "best", true, kCompressionBest },
		{ "Fast", false, kCompressionDefault },
		{ "", false, kCompressionDefault },
		{ "9", false, kCompressionDefault },
		{ "best ", false, kCompressionDefault },
	};
	for (const NameCase& test : cases) {
		SCOPED_TRACE(test.text);
		PngCompression level = kCompressionDefault;
		EXPECT_EQ(ParsePngCompression(test.text, &level), test.valid);
		EXPECT_EQ(level, test.level);
	}
}

}	// namespace
