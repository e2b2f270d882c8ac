// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Translate: the bitmap stream it writes (header and pixels), the picture
// an animation becomes, and what it refuses.

#include "AddOnState.h"
#include "DecodeBudget.h"
#include "DecodingJob.h"
#include "testing/BareDecoder.h"
#include "testing/Capture.h"
#include "testing/Paths.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"

#include <ByteOrder.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The header of a bitmap stream, read back in host order.
struct Header {
	uint32 magic;
	float left, top, right, bottom;
	uint32 rowBytes;
	uint32 colors;
	uint32 dataSize;
};

Header ReadHeader(const Bytes& stream)
{
	Header header = {};
	if (stream.size() < 32)
		return header;
	uint32 words[8];
	memcpy(words, stream.data(), sizeof(words));
	auto asFloat = [](uint32 word) {
		uint32 host = B_BENDIAN_TO_HOST_INT32(word);
		float value;
		memcpy(&value, &host, sizeof(value));
		return value;
	};
	header.magic = B_BENDIAN_TO_HOST_INT32(words[0]);
	header.left = asFloat(words[1]);
	header.top = asFloat(words[2]);
	header.right = asFloat(words[3]);
	header.bottom = asFloat(words[4]);
	header.rowBytes = B_BENDIAN_TO_HOST_INT32(words[5]);
	header.colors = B_BENDIAN_TO_HOST_INT32(words[6]);
	header.dataSize = B_BENDIAN_TO_HOST_INT32(words[7]);
	return header;
}

struct Translation {
	status_t status;
	Bytes written;
	std::string printed;

	Header header() const { return ReadHeader(written); }
	// The pixels as red, green, blue, alpha.
	Bytes rgba() const
	{
		if (written.size() < 32)
			return Bytes();
		return BGRAToRGBA(Bytes(written.begin() + 32, written.end()));
	}
};

Translation TranslateBytes(const Bytes& stream, uint32 outType = 0)
{
	Translation result;
	CountingInput input(stream);
	BMallocIO output;
	result.printed = CapturedOutput([&] {
		result.status = Translate(&input, NULL, NULL, outType, &output);
	});
	result.written = MallocIOBytes(output);
	return result;
}

// Checks the header a canvas of width × height must get, and the length.
void ExpectCanvas(const Translation& result, uint32 width, uint32 height)
{
	ASSERT_EQ(result.status, B_OK) << result.printed;
	Header header = result.header();
	EXPECT_EQ(header.magic, (uint32)B_TRANSLATOR_BITMAP);
	EXPECT_EQ(header.left, 0.0f);
	EXPECT_EQ(header.top, 0.0f);
	EXPECT_EQ(header.right, (float)(width - 1));
	EXPECT_EQ(header.bottom, (float)(height - 1));
	EXPECT_EQ(header.rowBytes, 4 * width);
	EXPECT_EQ(header.colors, (uint32)B_RGB32);
	EXPECT_EQ(header.dataSize, 4 * width * height);
	EXPECT_EQ(result.written.size(), 32 + (size_t)4 * width * height);
}

// A solid picture of one colour, opaque.
Bytes Solid(uint32 width, uint32 height, const std::array<uint8_t, 3>& colour)
{
	Bytes pixels;
	for (uint32 i = 0; i < width * height; i++)
		pixels.insert(pixels.end(), { colour[0], colour[1], colour[2], 255 });
	return pixels;
}

// The error callback's line, with any code and severity.
bool IsErrorLine(const std::string& printed)
{
	static const std::regex line(
		"Error\\.\\.\\. die die die \\(code -?[0-9]+, severity -?[0-9]+\\)\n");
	return std::regex_match(printed, line);
}

// Samples with something in every bit, different per channel and pixel.
uint16_t Pattern(uint32_t x, uint32_t y, int channel)
{
	return (uint16_t)(x * 1237 + y * 4099 + channel * 25013 + x * y * 31);
}

}	// namespace


TEST(Translate, OnePixelImages)
{
	ScopedSettings settings(true);
	std::array<uint8_t, 3> colour = { 200, 100, 50 };
	JNGImage grey(1, 1, kJNGGrey);
	grey.samples = { 128 };
	struct Case {
		const char* name;
		Bytes stream;
		const char* printed;
	} cases[] = {
		{ "MNG", MNGStream(MNGHeader(), SolidPNGBody(1, 1, colour)), "" },
		{ "PNG", Join({ PNGSignature(), SolidPNGBody(1, 1, colour) }),
			"MNG transing a PNG\n" },
		{ "JNG", BuildJNG(grey).stream, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Translation result = TranslateBytes(c.stream);
		ExpectCanvas(result, 1, 1);
		EXPECT_EQ(result.header().dataSize, result.header().rowBytes);
		EXPECT_EQ(result.printed, c.printed);
		EXPECT_EQ(result.rgba()[3], 255);
	}
	Translation mng = TranslateBytes(cases[0].stream);
	EXPECT_EQ(mng.rgba(), Solid(1, 1, colour));
}

TEST(Translate, KeepsAlphaButDeclaresRGB32)
{
	ScopedSettings settings(false);
	PNGImage image(3, 2, kPNGRGBA, 8);
	image.samples = {
		255, 0, 0, 255,		0, 255, 0, 128,		0, 0, 255, 0,
		10, 20, 30, 1,		40, 50, 60, 254,	70, 80, 90, 77,
	};
	MNGHeader header;
	header.width = 3;
	header.height = 2;
	Translation result = TranslateBytes(MNGStream(header, PNGBody(image)));
	ExpectCanvas(result, 3, 2);
	Bytes expected(image.samples.begin(), image.samples.end());
	// Transparent pixels keep no colour of their own.
	Bytes pixels = result.rgba();
	for (size_t i = 0; i < expected.size(); i += 4) {
		SCOPED_TRACE(i / 4);
		EXPECT_EQ(pixels[i + 3], expected[i + 3]);
		if (expected[i + 3] == 255) {
			EXPECT_EQ(Bytes(pixels.begin() + i, pixels.begin() + i + 3),
				Bytes(expected.begin() + i, expected.begin() + i + 3));
		}
	}
}

TEST(Translate, IgnoresTheOutputTypeAndReadsForwardOnly)
{
	ScopedSettings settings(false);
	Bytes mng = AnimatedMNG(4, 4, 2, 10);
	Translation bits = TranslateBytes(mng, B_TRANSLATOR_BITMAP);
	for (uint32 type : { 0u, 0x504E4720u /* 'PNG ' */, 0x6D6E6720u }) {
		SCOPED_TRACE(type);
		Translation other = TranslateBytes(mng, type);
		EXPECT_EQ(other.status, B_OK);
		EXPECT_EQ(other.written, bits.written);
	}

	const Bytes prefix = TextBytes("not ours");
	CountingInput input(Join({ prefix, mng }));
	input.Seek(prefix.size(), SEEK_SET);
	BMallocIO output;
	output.Write("head", 4);
	EXPECT_EQ(Translate(&input, NULL, NULL, 0, &output), B_OK);
	EXPECT_EQ(input.Seeks(), 1);
	Bytes written = MallocIOBytes(output);
	EXPECT_EQ(Bytes(written.begin() + 4, written.end()), bits.written);
}

TEST(Translate, AnAnimationBecomesThePictureAfterItsWaits)
{
	// Each frame's delay is one wait, and every wait is resumed at once.
	ScopedSettings settings(false);
	for (int frames : { 2, 3, 7 }) {
		SCOPED_TRACE(frames);
		Bytes mng = AnimatedMNG(5, 4, frames, 250, 100);
		BareDecode direct = BareDisplay(mng, { 1000, true });
		ASSERT_EQ(direct.delays.size(), (size_t)frames);
		Translation result = TranslateBytes(mng);
		ExpectCanvas(result, 5, 4);
		EXPECT_EQ(result.rgba(), Solid(5, 4, FrameColour(frames - 1)));
		EXPECT_EQ(result.printed, "");
	}
}

TEST(Translate, AnAnimationOfThreeWaitsIsResumedToItsEnd)
{
	ScopedSettings settings(false);
	Bytes mng = AnimatedMNG(3, 3, 3, 40);
	BareDecode direct = BareDisplay(mng, { 1000, true });
	ASSERT_EQ(direct.delays.size(), 3u);
	ASSERT_EQ(direct.resumes, 3);
	Translation result = TranslateBytes(mng);
	ExpectCanvas(result, 3, 3);
	EXPECT_EQ(result.rgba(), direct.canvas.RGBA());
	EXPECT_EQ(result.rgba(), Solid(3, 3, FrameColour(2)));
}

TEST(Translate, AnEndlessAnimationStopsAfter100Resumes)
{
	// The picture after n resumes, as the decoder alone paints it, shows
	// how many resumes the add-on made: 99 and 101 give other frames.
	ScopedSettings settings(false);
	for (int frames : { 3, 7 }) {
		SCOPED_TRACE(frames);
		Bytes mng = LoopingMNG(3, 3, frames, 40);
		BareDecode exact = BareDisplay(mng, { 100, true });
		ASSERT_EQ(exact.resumes, 100);
		ASSERT_NE(BareDisplay(mng, { 99, true }).canvas.RGBA(), exact.canvas.RGBA());
		ASSERT_NE(BareDisplay(mng, { 101, true }).canvas.RGBA(), exact.canvas.RGBA());
		Translation result = TranslateBytes(mng);
		ExpectCanvas(result, 3, 3);
		EXPECT_EQ(result.rgba(), exact.canvas.RGBA());
	}
}

// A still is painted whole however many chunks carry its data: the 100
// resumes are for an animation's waits between frames, and the decoder's
// pauses inside a tall image (one after each chunk that paints a row
// whose number is a multiple of 20) used to take them, leaving the rows
// after row 2019 unpainted.
TEST(Translate, ATallStillInSmallChunksIsPaintedWhole)
{
	ScopedSettings settings(true);
	PNGImage tall(64, 2200, kPNGRGB, 8);
	tall.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)((x + y + channel) | 1);
	};
	PNGImage inOneChunk = tall;
	tall.rowsPerIDAT = 20;
	JNGImage jng(64, 2200, kJNGColour);
	JNGImage jngInOneChunk = jng;
	jng.jdatChunkSize = 64;
	MNGHeader header;
	header.width = 64;
	header.height = 2200;
	const struct {
		const char* name;
		Bytes chunked;
		Bytes whole;
	} kCases[] = {
		{ "PNG", PNGStream(tall), PNGStream(inOneChunk) },
		{ "JNG", BuildJNG(jng).stream, BuildJNG(jngInOneChunk).stream },
		{ "MNG", MNGStream(header, PNGBody(tall)),
			MNGStream(header, PNGBody(inOneChunk)) },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Translation chunked = TranslateBytes(test.chunked);
		ExpectCanvas(chunked, 64, 2200);
		Translation whole = TranslateBytes(test.whole);
		EXPECT_EQ(chunked.written, whole.written);
		// The last row is painted too: no pixel keeps the canvas's zeros.
		Bytes pixels = chunked.rgba();
		EXPECT_NE(Bytes(pixels.end() - 64 * 4, pixels.end()),
			Bytes(64 * 4, 0));
	}
	RGBAImage reference;
	ASSERT_TRUE(DecodePNG(PNGStream(tall), &reference));
	EXPECT_EQ(TranslateBytes(PNGStream(tall)).rgba(), reference.pixels);
}

TEST(Translate, AShortPNGIsPaintedWhole)
{
	// More than 50 rows: the decoder alone, its progressive display on,
	// pauses after the first chunk; the add-on paints it whole.
	ScopedSettings settings(true);
	PNGImage image(16, 51, kPNGGrey, 8);
	image.generator = Pattern;
	Bytes png = PNGStream(image);
	BareDecode direct = BareDisplay(png, { 100, true });
	EXPECT_GE(direct.resumes, 1);
	Translation result = TranslateBytes(png);
	ExpectCanvas(result, 16, 51);
	RGBAImage reference;
	ASSERT_TRUE(DecodePNG(png, &reference));
	EXPECT_EQ(result.rgba(), reference.pixels);
}

// The largest canvas libmng allows, of 8-bit RGBA: the decoder holds twice
// the canvas and touches it some four times, well inside both budgets the
// canvas gives.
TEST(Translate, TheLargestCanvasDecodesWhole)
{
	const uint32 kSide = 10000;
	Bytes row = { 0 };
	for (uint32 x = 0; x < kSide; x++)
		row.insert(row.end(), { (uint8_t)x, 0x55, 7, 255 });
	// Every row alike, repeating within zlib's window (some 400 KB in all):
	// zlib's own loop, not one buffer of 400 MB.
	z_stream zlib = {};
	ASSERT_EQ(deflateInit(&zlib, 9), Z_OK);
	Bytes data;
	uint8_t out[1 << 16];
	for (uint32 y = 0; y <= kSide; y++) {
		zlib.next_in = y < kSide ? row.data() : NULL;
		zlib.avail_in = y < kSide ? (uInt)row.size() : 0;
		int flush = y < kSide ? Z_NO_FLUSH : Z_FINISH;
		do {
			zlib.next_out = out;
			zlib.avail_out = sizeof(out);
			deflate(&zlib, flush);
			data.insert(data.end(), out, out + sizeof(out) - zlib.avail_out);
		} while (zlib.avail_out == 0);
	}
	deflateEnd(&zlib);
	PNGImage image(kSide, kSide, kPNGRGBA, 8);
	Bytes png = Join({ PNGSignature(), IHDRChunk(image), Chunk("IDAT", data),
		IENDChunk() });

	ScopedSettings settings(true);
	{
		BMemoryIO source(png.data(), png.size());
		translator_info info;
		EXPECT_EQ(Identify(&source, NULL, NULL, &info, 0), B_OK);
	}
	Translation result = TranslateBytes(png);
	ExpectCanvas(result, kSide, kSide);
	// Blue, green, red, alpha: the first and the last row as painted.
	for (uint32 y : { 0u, kSide - 1 }) {
		for (uint32 x : { 0u, 4321u, kSide - 1 }) {
			const uint8_t* pixel = result.written.data() + 32
				+ ((size_t)y * kSide + x) * 4;
			EXPECT_EQ(pixel[0], 7);
			EXPECT_EQ(pixel[1], 0x55);
			EXPECT_EQ(pixel[2], (uint8_t)x);
			EXPECT_EQ(pixel[3], 255);
		}
	}
}

// libmng keeps every frame it shows, to replay it: 120 solid frames of
// 512 x 512, from a stream of some 230 KB, hold some 90 MB while Identify
// reads them, twice what the canvas alone would allow. What the stream
// carries may be held: neither call meets a budget.
TEST(Translate, ALongAnimationKeepsEveryFrameItCarries)
{
	Bytes stream = AnimatedMNG(512, 512, 120, 10);
	ScopedSettings settings(false);
	DecodingProbe probe = {};
	SetDecodingProbe(&probe);
	{
		BMemoryIO source(stream.data(), stream.size());
		translator_info info;
		EXPECT_EQ(Identify(&source, NULL, NULL, &info, 0), B_OK);
	}
	EXPECT_FALSE(probe.memoryRefused || probe.workRefused);
	EXPECT_GT(probe.peakHeld, MemoryBudgetFor(512 * 512 * 4, 0));
	Translation result = TranslateBytes(stream);
	SetDecodingProbe(NULL);
	ExpectCanvas(result, 512, 512);
	EXPECT_FALSE(probe.memoryRefused || probe.workRefused);
}

// An emulator's capture reads 300 bytes of work for each byte: past the
// work ceiling once it holds some 50,000 frames, which its length brings.
TEST(Translate, ALongCaptureIsIdentified)
{
	CaptureShape shape;
	shape.frames = 60000;
	Bytes stream = CaptureMNG(shape);
	ScopedSettings settings(false);
	DecodingProbe probe = {};
	SetDecodingProbe(&probe);
	{
		BMemoryIO source(stream.data(), stream.size());
		translator_info info;
		EXPECT_EQ(Identify(&source, NULL, NULL, &info, 0), B_OK);
	}
	SetDecodingProbe(NULL);
	EXPECT_FALSE(probe.memoryRefused || probe.workRefused);
	EXPECT_GT(probe.work, kWorkCeiling);
}

TEST(Translate, PNGPixelsAgreeWithLibpng)
{
	// Without a gAMA chunk the decoder corrects no gamma, so its 8-bit
	// samples are libpng's; 16-bit samples keep their high byte, as
	// png_set_strip_16 does. Palettes and transparency come out as RGBA.
	// Interlaced images with the filters that look at the row above show
	// that each pass starts from a cleared row
	// (BuiltLibmng.InterlacedImagesDecodeAsLibpngDoesWithEveryFilter).
	ScopedSettings settings(true);
	struct Case {
		const char* name;
		uint8_t colourType;
		uint8_t bitDepth;
		bool interlaced;
		uint8_t filter;
	} cases[] = {
		{ "grey 1", kPNGGrey, 1, false, 0 },
		{ "grey 2", kPNGGrey, 2, false, 0 },
		{ "grey 4", kPNGGrey, 4, false, 1 },
		{ "grey 8", kPNGGrey, 8, false, 2 },
		{ "grey 16", kPNGGrey, 16, false, 3 },
		{ "RGB 8", kPNGRGB, 8, false, 4 },
		{ "RGB 16", kPNGRGB, 16, false, 0 },
		{ "grey+alpha 8", kPNGGreyAlpha, 8, false, 1 },
		{ "grey+alpha 16", kPNGGreyAlpha, 16, false, 2 },
		{ "RGBA 8", kPNGRGBA, 8, false, 3 },
		{ "RGBA 16", kPNGRGBA, 16, false, 4 },
		{ "palette 8", kPNGPalette, 8, false, 0 },
		{ "palette 2", kPNGPalette, 2, false, 0 },
		{ "RGB 8 interlaced", kPNGRGB, 8, true, 0 },
		{ "RGBA 8 interlaced", kPNGRGBA, 8, true, 1 },
		{ "RGBA 16 interlaced, Paeth", kPNGRGBA, 16, true, 4 },
		{ "RGB 8 interlaced, Up", kPNGRGB, 8, true, 2 },
		{ "RGBA 8 interlaced, Average", kPNGRGBA, 8, true, 3 },
		{ "grey+alpha 8 interlaced, Paeth", kPNGGreyAlpha, 8, true, 4 },
		{ "grey 1 interlaced", kPNGGrey, 1, true, 0 },
	};
	std::vector<std::array<uint8_t, 3>> palette;
	Bytes alphas;
	for (int i = 0; i < 256; i++) {
		palette.push_back({ (uint8_t)(i * 7), (uint8_t)(255 - i), (uint8_t)(i * 3) });
		alphas.push_back((uint8_t)(255 - i * 5));
	}
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		PNGImage image(13, 11, c.colourType, c.bitDepth);
		image.interlaced = c.interlaced;
		image.filter = c.filter;
		image.generator = Pattern;
		if (c.colourType == kPNGPalette) {
			int entries = 1 << c.bitDepth;
			image.beforeIDAT = Join({ PLTEChunk(std::vector<std::array<uint8_t, 3>>(
				palette.begin(), palette.begin() + entries)),
				TRNSChunk(Bytes(alphas.begin(), alphas.begin() + entries)) });
		}
		Bytes png = PNGStream(image);
		RGBAImage reference;
		ASSERT_TRUE(DecodePNG(png, &reference));

		Translation alone = TranslateBytes(png);
		ExpectCanvas(alone, 13, 11);
		MNGHeader header;
		header.width = 13;
		header.height = 11;
		Translation inMNG = TranslateBytes(MNGStream(header, PNGBody(image)));
		ExpectCanvas(inMNG, 13, 11);

		// Colour counts only where a pixel is not fully transparent.
		for (const Translation* result : { &alone, &inMNG }) {
			Bytes pixels = result->rgba();
			int wrong = 0;
			for (size_t i = 0; i < pixels.size(); i += 4) {
				bool visible = reference.pixels[i + 3] != 0;
				for (int k = visible ? 0 : 3; k < 4; k++)
					wrong += pixels[i + k] != reference.pixels[i + k];
			}
			EXPECT_EQ(wrong, 0) << (result == &alone ? "alone" : "in an MNG");
		}
	}
}

TEST(Translate, GammaIsCorrectedAsLibpngCorrectsItForADisplay)
{
	// With a gAMA chunk the decoder corrects 8-bit samples for a display
	// gamma of 2.2 exactly as libpng does; a 1/2.2 file gamma (or none) is
	// left as stored.
	ScopedSettings settings(true);
	for (uint32_t gamma : { 100000u, 45455u, 70000u, 20000u }) {
		SCOPED_TRACE(gamma);
		PNGImage image(256, 3, kPNGRGBA, 8);
		image.generator = [](uint32_t x, uint32_t y, int channel) {
			return (uint16_t)(channel == 3 ? 255 - y : (x + channel * y) & 0xFF);
		};
		image.beforeIDAT = GAMAChunk(gamma);
		Bytes png = PNGStream(image);
		RGBAImage reference;
		ASSERT_TRUE(DecodePNG(png, &reference, kGammaDisplay));
		Translation result = TranslateBytes(png);
		ExpectCanvas(result, 256, 3);
		EXPECT_EQ(result.rgba(), reference.pixels);
	}
}

TEST(Translate, JNGColourAgreesWithLibjpeg)
{
	// The JPEG data is libjpeg's to decode, with its default parameters;
	// an alpha channel in IDAT is taken as stored.
	ScopedSettings settings(false);
	struct Case {
		const char* name;
		uint8_t colourType;
		int quality;
		bool progressive;
	} cases[] = {
		{ "colour", kJNGColour, 90, false },
		{ "colour, low quality", kJNGColour, 30, false },
		{ "grey", kJNGGrey, 75, false },
		{ "colour and alpha", kJNGColourAlpha, 85, false },
		{ "grey and alpha", kJNGGreyAlpha, 85, false },
		// Within the JPEG library's own bound.
		{ "progressive colour", kJNGColour, 90, true },
		{ "progressive colour and alpha", kJNGColourAlpha, 85, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		JNGImage image(33, 17, c.colourType);
		image.quality = c.quality;
		image.progressive = c.progressive;
		image.generator = [](uint32_t x, uint32_t y, int channel) {
			return (uint8_t)(x * 7 + y * 13 + channel * 80 + (x ^ y));
		};
		image.alphaGenerator = [](uint32_t x, uint32_t y) {
			return (uint16_t)(x * 8 + y);
		};
		JNGParts parts = BuildJNG(image);
		JPEGImage jpeg;
		ASSERT_TRUE(DecodeJPEG(parts.jpeg, &jpeg));

		Translation result = TranslateBytes(parts.stream);
		ExpectCanvas(result, 33, 17);
		Bytes pixels = result.rgba();
		bool alpha = c.colourType == kJNGColourAlpha
			|| c.colourType == kJNGGreyAlpha;
		int wrong = 0;
		for (uint32 y = 0; y < 17; y++) {
			for (uint32 x = 0; x < 33; x++) {
				const uint8* pixel = &pixels[(y * 33 + x) * 4];
				const uint8* sample
					= &jpeg.samples[(y * 33 + x) * jpeg.components];
				uint8 expectedAlpha = alpha ? (uint8)(x * 8 + y) : 255;
				wrong += pixel[3] != expectedAlpha;
				if (pixel[3] == 0)
					continue;
				for (int k = 0; k < 3; k++)
					wrong += pixel[k] != sample[jpeg.components == 3 ? k : 0];
			}
		}
		EXPECT_EQ(wrong, 0);
	}
}

// A progressive JPEG keeps all its coefficients in libjpeg's own memory:
// past the bound set on it the JNG is refused, not decoded.
TEST(Translate, AProgressiveJPEGPastItsMemoryBoundIsRefused)
{
	ScopedSettings settings(false);
	JNGImage image(6000, 6000, kJNGGrey);
	image.progressive = true;
	image.quality = 50;
	image.generator = [](uint32_t x, uint32_t y, int) {
		return (uint8_t)((x / 64 + y / 64) * 37);
	};
	Bytes stream = BuildJNG(image).stream;
	BMemoryIO source(stream.data(), stream.size());
	translator_info info;
	EXPECT_EQ(Identify(&source, NULL, NULL, &info, 0), B_NO_TRANSLATOR);
	Translation result = TranslateBytes(stream);
	EXPECT_TRUE(IsErrorLine(result.printed)) << result.printed;
}

TEST(Translate, RefusesBeforeACanvasWithNothingWritten)
{
	// Each refusal the decoder itself reports comes with the error
	// callback's one line.
	MNGHeader wide;
	wide.width = 10001;
	wide.height = 1;
	Bytes png = Join({ PNGSignature(), SolidPNGBody(2, 2, FrameColour(0)) });
	Bytes mng = MNGStream(MNGHeader(), SolidPNGBody(1, 1, FrameColour(0)));
	ChunkPlace mhdr = FindChunk(mng, "MHDR");
	struct Case {
		const char* name;
		bool handlePNG;
		Bytes stream;
	} cases[] = {
		{ "a bad signature", true, WithByte(mng, 1, 'X') },
		{ "a GIF", true, TinyGIF() },
		{ "a PNG with the option off", false, png },
		{ "an image wider than the decoder's limit", true,
			MNGStream(wide, PNGBody(PNGImage(10001, 1, kPNGGrey, 8))) },
		{ "a wrong checksum in the header chunk", true,
			WithByte(mng, mhdr.dataOffset + mhdr.length,
				mng[mhdr.dataOffset + mhdr.length] ^ 1) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ScopedSettings settings(c.handlePNG);
		Translation result = TranslateBytes(c.stream);
		EXPECT_EQ(result.status, B_NO_TRANSLATOR);
		EXPECT_TRUE(result.written.empty());
		EXPECT_TRUE(IsErrorLine(result.printed)) << result.printed;
	}

	ScopedSettings settings(true);
	Translation empty = TranslateBytes(EmptyStream());
	EXPECT_EQ(empty.status, B_NO_TRANSLATOR);
	EXPECT_TRUE(empty.written.empty());
}

TEST(Translate, RefusesACanvasWithoutPixelMemory)
{
	ScopedSettings settings(true);
	// Its 4 × 2147483647 bytes per row cannot be had; libmng would go on
	// to overflow its own row arithmetic.
	PNGImage row(2147483647, 1, kPNGGrey, 8);
	Translation result = TranslateBytes(Join({ PNGSignature(), IHDRChunk(row),
		IENDChunk() }));
	EXPECT_EQ(result.status, B_NO_TRANSLATOR);
	EXPECT_TRUE(result.written.empty());
}

namespace {

// Translate on a 10000 × 10000 MNG (the decoder's largest canvas) with
// 256 MB of address space: the canvas's 400 MB cannot be had, and libmng
// would paint through the missing row pointers.
bool RefusedWithLittleMemory()
{
	CountingInput input(LargestCanvasMNG());
	FailingOutput output(1);
	LimitAddressSpace(256 << 20);
	return Translate(&input, NULL, NULL, 0, &output) == B_NO_TRANSLATOR
		&& output.Writes() == 0;
}

}	// namespace

TEST(Translate, RefusesACanvasWhoseMemoryCannotBeHad)
{
	EXPECT_EXIT(_exit(RefusedWithLittleMemory() ? 0 : 1),
		testing::ExitedWithCode(0), "");
}

TEST(Translate, AStreamThatFailsPartWayKeepsWhatWasPainted)
{
	ScopedSettings settings(false);
	Bytes mng = AnimatedMNG(4, 4, 3, 30);
	ChunkPlace firstEnd = FindChunk(mng, "IEND", 0);
	ChunkPlace secondData = FindChunk(mng, "IDAT", 1);
	ASSERT_TRUE(firstEnd.found && secondData.found);

	// Cut after its first frame.
	Translation cut = TranslateBytes(Truncated(mng, firstEnd.end));
	ExpectCanvas(cut, 4, 4);
	EXPECT_EQ(cut.rgba(), Solid(4, 4, FrameColour(0)));
	EXPECT_TRUE(IsErrorLine(cut.printed)) << cut.printed;

	// A wrong checksum after the header: a warning that ends the decode.
	size_t crc = secondData.dataOffset + secondData.length;
	Translation damaged = TranslateBytes(WithByte(mng, crc, mng[crc] ^ 1));
	ExpectCanvas(damaged, 4, 4);
	EXPECT_EQ(damaged.rgba(), Solid(4, 4, FrameColour(0)));
	EXPECT_TRUE(IsErrorLine(damaged.printed)) << damaged.printed;

	// A read error after the first frame. Inside a chunk the decoder
	// reports an unexpected end; at a chunk boundary it takes a length from
	// what its buffer held before, and stops without a report.
	struct ReadCase {
		const char* name;
		size_t limit;
		bool reported;
	} reads[] = {
		{ "inside a chunk", firstEnd.end + 4, true },
		{ "at a chunk boundary", firstEnd.end, false },
	};
	for (const ReadCase& c : reads) {
		SCOPED_TRACE(c.name);
		FailingInput failing(mng, c.limit);
		BMallocIO output;
		std::string printed = CapturedOutput([&] {
			EXPECT_EQ(Translate(&failing, NULL, NULL, 0, &output), B_OK);
		});
		Translation read = { B_OK, MallocIOBytes(output), printed };
		ExpectCanvas(read, 4, 4);
		EXPECT_EQ(read.rgba(), Solid(4, 4, FrameColour(0)));
		EXPECT_EQ(failing.FailedReads(), 1);
		if (c.reported)
			EXPECT_EQ(read.printed, "Error... die die die (code 4, severity 9)\n");
		else
			EXPECT_EQ(read.printed, "");
	}
}

TEST(Translate, AFailedWriteIsAFailure)
{
	ScopedSettings settings(false);
	Bytes mng = AnimatedMNG(8, 8, 2, 10);
	struct Case {
		const char* name;
		int firstFailingWrite;
		FailingOutput::Failure failure;
	} cases[] = {
		{ "the header write fails", 1, FailingOutput::kReturnError },
		{ "the header write is short", 1, FailingOutput::kShortWrite },
		{ "the pixel write fails", 2, FailingOutput::kReturnError },
		{ "the pixel write is short", 2, FailingOutput::kShortWrite },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		CountingInput input(mng);
		FailingOutput output(c.firstFailingWrite, c.failure);
		EXPECT_EQ(Translate(&input, NULL, NULL, 0, &output), B_NO_TRANSLATOR);
		// One try each: no write after the one that failed.
		EXPECT_EQ(output.Writes(), c.firstFailingWrite);
	}
}

TEST(Translate, ManyThreadsTranslateAndIdentifyAtOnce)
{
	ScopedSettings settings(true);
	const Bytes streams[] = {
		AnimatedMNG(16, 12, 5, 20),
		LoopingMNG(9, 9, 3, 5),
		BuildJNG(JNGImage(20, 20, kJNGColourAlpha)).stream,
		Join({ PNGSignature(), SolidPNGBody(30, 60, FrameColour(2)) }),
	};
	std::vector<Translation> expected;
	for (const Bytes& stream : streams)
		expected.push_back(TranslateBytes(stream));

	std::atomic<int> wrong(0);
	auto work = [&](int t) {
		for (int i = 0; i < 20; i++) {
			int which = (t + i) % 4;
			CountingInput input(streams[which]);
			if ((t + i) % 3 == 0) {
				translator_info info;
				if (Identify(&input, NULL, NULL, &info, 0) != B_OK)
					wrong++;
				continue;
			}
			BMallocIO output;
			if (Translate(&input, NULL, NULL, 0, &output) != B_OK
				|| MallocIOBytes(output) != expected[which].written) {
				wrong++;
			}
		}
	};
	std::string printed = CapturedOutput([&] {
		std::vector<std::thread> threads;
		for (int t = 0; t < 8; t++)
			threads.emplace_back(work, t);
		for (std::thread& thread : threads)
			thread.join();
	});
	EXPECT_EQ(wrong.load(), 0);
	// The PNG notice, whole lines only, however the threads interleave.
	std::regex notices("(MNG transing a PNG\n)+");
	EXPECT_TRUE(std::regex_match(printed, notices));
}

namespace {

// width and height of every file in the corpus index, by its path there.
std::map<std::string, std::pair<uint32, uint32>> CorpusSizes(
	const std::string& corpus)
{
	std::map<std::string, std::pair<uint32, uint32>> sizes;
	std::ifstream index(corpus + "/INDEX.tsv");
	std::string line;
	std::getline(index, line);
	while (std::getline(index, line)) {
		std::vector<std::string> fields;
		std::stringstream stream(line);
		std::string field;
		while (std::getline(stream, field, '\t'))
			fields.push_back(field);
		if (fields.size() > 3 && !fields[2].empty() && !fields[3].empty()) {
			sizes[fields[0]] = { (uint32)std::stoul(fields[2]),
				(uint32)std::stoul(fields[3]) };
		}
	}
	return sizes;
}

}	// namespace

TEST(TranslateCorpus, EveryFileOfTheMNGAndJNGSuitesGivesItsPicture)
{
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	ScopedSettings settings(false);
	std::map<std::string, std::pair<uint32, uint32>> sizes
		= CorpusSizes(corpus);
	int translated = 0;
	for (const auto& entry : sizes) {
		const std::string& name = entry.first;
		bool suite = name.rfind("mngsuite/", 0) == 0
			|| name.rfind("jngsuite/", 0) == 0;
		if (!suite)
			continue;
		SCOPED_TRACE(name);
		Translation result = TranslateBytes(ReadFileBytes(corpus + "/" + name));
		ExpectCanvas(result, entry.second.first, entry.second.second);
		translated++;
	}
	EXPECT_GT(translated, 80);
}

TEST(TranslateCorpus, ImageMagickJNGsThatThisDecoderFindsInError)
{
	// Four report their error before the header and are refused; two after
	// it, and keep what was painted.
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	ScopedSettings settings(false);
	struct Case {
		const char* name;
		status_t status;
	} cases[] = {
		{ "input_gray.jng", B_NO_TRANSLATOR },
		{ "input_gray_prog.jng", B_NO_TRANSLATOR },
		{ "input_prog.jng", B_NO_TRANSLATOR },
		{ "input_rose.jng", B_NO_TRANSLATOR },
		{ "input_gray_prog_jdaa.jng", B_OK },
		{ "input_prog_jdaa.jng", B_OK },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Bytes stream = ReadFileBytes(corpus + "/imagemagick/jng/" + c.name);
		ASSERT_FALSE(stream.empty());
		CountingInput input(stream);
		translator_info info;
		EXPECT_EQ(Identify(&input, NULL, NULL, &info, 0), B_NO_TRANSLATOR);
		Translation result = TranslateBytes(stream);
		EXPECT_EQ(result.status, c.status);
		EXPECT_TRUE(IsErrorLine(result.printed)) << result.printed;
		EXPECT_EQ(result.written.empty(), c.status != B_OK);
	}
}
