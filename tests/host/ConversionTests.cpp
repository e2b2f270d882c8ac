// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A conversion's flow, in-process: Identify and Translate both run, a file
// Identify refuses never yields an output (whether Translate had started
// on it or not), a translation that fails midway leaves nothing, and the
// pixels reach the encoder whether the translator writes them at once or
// piece by piece; standard output gets nothing before Identify accepts.

#include "conversion/Conversion.h"

#include "AddOnState.h"
#include "io/Input.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"

#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_identifies(0);
std::atomic<int> g_translates(0);

status_t CountedIdentify(BPositionIO* source, const translation_format* format,
	BMessage* extension, translator_info* info, uint32 type)
{
	g_identifies++;
	return Identify(source, format, extension, info, type);
}

status_t CountedTranslate(BPositionIO* source, const translator_info* info,
	BMessage* extension, uint32 type, BPositionIO* destination)
{
	g_translates++;
	return Translate(source, info, extension, type, destination);
}

// Reads the whole stream, as the add-on's Identify does, then refuses it.
status_t RefusingIdentify(BPositionIO* source, const translation_format*,
	BMessage*, translator_info*, uint32)
{
	g_identifies++;
	char buffer[4096];
	while (source->Read(buffer, sizeof(buffer)) > 0)
		;
	return B_NO_TRANSLATOR;
}

// A run as main makes one, writing pictures for "-" to pictureOutput;
// PNG hint and taken inputs for the whole test.
struct TestRun {
	explicit TestRun(int pictureOutput = STDOUT_FILENO)
	{
		run.taken = &taken;
		run.pngHint = &hint;
		run.pictureOutput = pictureOutput;
	}

	TakenInputs taken;
	PngHint hint;
	RunContext run;
};

// The add-on's bitmap stream of source, in memory.
Bytes Translated(BPositionIO* source)
{
	BMallocIO memory;
	if (Translate(source, NULL, NULL, B_TRANSLATOR_BITMAP, &memory) != B_OK)
		return Bytes();
	const uint8_t* bytes = static_cast<const uint8_t*>(memory.Buffer());
	return Bytes(bytes, bytes + memory.BufferLength());
}

// Writes the header and half of the pixels, then gives up.
status_t HalfwayTranslate(BPositionIO* source, const translator_info*,
	BMessage*, uint32, BPositionIO* destination)
{
	g_translates++;
	Bytes stream = Translated(source);
	destination->Write(stream.data(), 32 + (stream.size() - 32) / 2);
	return B_NO_TRANSLATOR;
}

// Writes the add-on's stream seven bytes at a time.
status_t PiecewiseTranslate(BPositionIO* source, const translator_info*,
	BMessage*, uint32, BPositionIO* destination)
{
	g_translates++;
	Bytes stream = Translated(source);
	if (stream.empty())
		return B_NO_TRANSLATOR;
	for (size_t done = 0; done < stream.size(); done += 7) {
		size_t piece = std::min<size_t>(7, stream.size() - done);
		if (destination->Write(stream.data() + done, piece) != (ssize_t)piece)
			return B_NO_TRANSLATOR;
	}
	return B_OK;
}

// Writes the add-on's stream and some bytes more.
status_t TrailingTranslate(BPositionIO* source, const translator_info*,
	BMessage*, uint32, BPositionIO* destination)
{
	g_translates++;
	Bytes stream = Translated(source);
	stream.insert(stream.end(), 100, 0xAB);
	bool written = destination->Write(stream.data(), stream.size())
		== (ssize_t)stream.size();
	return written ? (status_t)B_OK : (status_t)B_NO_TRANSLATOR;
}

// Writes a header whose data size does not match its rows.
status_t BadHeaderTranslate(BPositionIO* source, const translator_info*,
	BMessage*, uint32, BPositionIO* destination)
{
	g_translates++;
	Bytes stream = Translated(source);
	stream[31] ^= 1;
	bool written = destination->Write(stream.data(), stream.size())
		== (ssize_t)stream.size();
	return written ? (status_t)B_OK : (status_t)B_NO_TRANSLATOR;
}

// Writes the first bytes of the add-on's stream, the header whole or not,
// and says it is done.
template<size_t kPixelBytesLeftOut>
status_t ShortTranslate(BPositionIO* source, const translator_info*,
	BMessage*, uint32, BPositionIO* destination)
{
	g_translates++;
	Bytes stream = Translated(source);
	if (stream.size() < kPixelBytesLeftOut)
		return B_NO_TRANSLATOR;
	size_t length = stream.size() - kPixelBytesLeftOut;
	bool written = destination->Write(stream.data(), length)
		== (ssize_t)length;
	return written ? (status_t)B_OK : (status_t)B_NO_TRANSLATOR;
}

Bytes PictureMNG(uint32_t width, uint32_t height)
{
	PNGImage image(width, height, kPNGRGBA);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)(channel == 3 ? 60 + x * 9 : x * 31 + y * 7 + channel);
	};
	MNGHeader header;
	header.width = width;
	header.height = height;
	return MNGStream(header, PNGBody(image));
}

struct FlowCase {
	const char* name;
	translator_identify_func identify;
	translator_translate_func translate;
	Bytes input;
	OutputFormat format;
	const char* failure;	// what the line says after the input's name;
							// "" for none
	int identifies;
	int translates;			// -1: either way
	bool pngHint = false;	// the refusal's line is followed by the hint
							// on turning PNG reading on
};

TEST(ConversionFlow, OnlyWhatIdentifyAcceptsYieldsAnOutput)
{
	ScopedSettings settings(false);
	Bytes picture = PictureMNG(23, 17);
	FlowCase cases[] = {
		{ "accepted, to PNG", CountedIdentify, CountedTranslate, picture,
			kFormatPng, "", 1, 1 },
		{ "accepted, to bits", CountedIdentify, CountedTranslate, picture,
			kFormatBits, "", 1, 1 },
		{ "the pixels in pieces", CountedIdentify, PiecewiseTranslate,
			picture, kFormatPng, "", 1, 1 },
		{ "bytes past the pixels", CountedIdentify, TrailingTranslate,
			picture, kFormatPng, "", 1, 1 },
		{ "not a picture: Translate never starts", CountedIdentify,
			CountedTranslate, TinyGIF(), kFormatPng,
			"no translator accepts this file", 1, 0 },
		{ "a PNG with the option off: Translate never starts",
			CountedIdentify, CountedTranslate, PNGStream(PNGImage(4, 4)),
			kFormatBits, "no translator accepts this file", 1, 0, true },
		{ "cut short", CountedIdentify, CountedTranslate,
			Truncated(picture, 80), kFormatPng,
			"no translator accepts this file", 1, -1 },
		{ "refused after Translate started", RefusingIdentify,
			CountedTranslate, picture, kFormatPng,
			"no translator accepts this file", 1, 1 },
		{ "refused after Translate started, to bits", RefusingIdentify,
			CountedTranslate, picture, kFormatBits,
			"no translator accepts this file", 1, 1 },
		{ "Translate fails midway", CountedIdentify, HalfwayTranslate,
			picture, kFormatPng, "the translator could not decode it", 1, 1 },
		{ "Translate fails midway, to bits", CountedIdentify, HalfwayTranslate,
			picture, kFormatBits, "the translator could not decode it", 1, 1 },
		{ "a bad header", CountedIdentify, BadHeaderTranslate, picture,
			kFormatPng, "the bitmap header is inconsistent", 1, 1 },
		{ "a bad header, to bits", CountedIdentify, BadHeaderTranslate,
			picture, kFormatBits, "the bitmap header is inconsistent", 1, 1 },
		// Translate says it is done with a stream cut short.
		{ "a pixel short", CountedIdentify, ShortTranslate<1>, picture,
			kFormatPng, "the bitmap stream is shorter than its header says",
			1, 1 },
		{ "a pixel short, to bits", CountedIdentify, ShortTranslate<1>,
			picture, kFormatBits,
			"the bitmap stream is shorter than its header says", 1, 1 },
		{ "half a header", CountedIdentify, ShortTranslate<23 * 17 * 4 + 16>,
			picture, kFormatPng, "the translator wrote no bitmap header", 1,
			1 },
		{ "half a header, to bits", CountedIdentify,
			ShortTranslate<23 * 17 * 4 + 16>, picture, kFormatBits,
			"the translator wrote no bitmap header", 1, 1 },
	};

	TestRun run;
	for (const FlowCase& test : cases) {
		SCOPED_TRACE(test.name);
		TemporaryDirectory files;
		std::string input = files.Child("in.mng");
		ASSERT_TRUE(WriteFileBytes(input, test.input));
		std::string output = files.Child(test.format == kFormatPng
			? "out.png" : "out.bits");
		TranslatorCalls calls = { test.identify, test.translate, {} };
		g_identifies = 0;
		g_translates = 0;
		std::string line;
		CapturedOutput([&] {
			line = ConvertStill(run.run, SingleTranslator(calls),
				Conversion{ input, output, test.format });
		});

		EXPECT_EQ(g_identifies, test.identifies);
		if (test.translates >= 0) {
			EXPECT_EQ(g_translates, test.translates);
		}
		if (test.failure[0] != '\0') {
			std::string expected = "kaviron: " + input + ": " + test.failure;
			if (test.pngHint) {
				expected += "\nkaviron: PNG files are read only when the"
					" option \"Handle PNG files also?\" is on; turn it on with"
					" 'kaviron --config'";
			}
			EXPECT_EQ(line, expected);
			EXPECT_EQ(DirectoryListing(files.Path()), "in.mng");
			continue;
		}
		EXPECT_EQ(line, "");
		Bytes written = ReadFileBytes(output);
		BMemoryIO source(test.input.data(), test.input.size());
		Bytes bits;
		CapturedOutput([&] { bits = Translated(&source); });
		ASSERT_GT(bits.size(), 32u);
		if (test.format == kFormatBits) {
			EXPECT_EQ(written, bits);
			continue;
		}
		RGBAImage image;
		std::string message;
		ASSERT_TRUE(DecodePNG(written, &image, kGammaOff, &message)) << message;
		EXPECT_EQ(image.pixels, BGRAToRGBA(Bytes(bits.begin() + 32,
			bits.end())));
	}
}

// Everything written to a pipe standing in for standard output.
class PictureOutput {
public:
	PictureOutput()
	{
		if (pipe(fPipe) != 0)
			fPipe[0] = fPipe[1] = -1;
	}

	~PictureOutput()
	{
		close(fPipe[0]);
		close(fPipe[1]);
	}

	int Descriptor() const { return fPipe[1]; }

	Bytes Taken()
	{
		close(fPipe[1]);
		fPipe[1] = -1;
		Bytes taken;
		uint8_t buffer[4096];
		ssize_t got;
		while ((got = read(fPipe[0], buffer, sizeof(buffer))) > 0)
			taken.insert(taken.end(), buffer, buffer + got);
		return taken;
	}

private:
	int fPipe[2] = { -1, -1 };
};

TEST(ConversionFlow, StandardOutputWaitsForIdentify)
{
	ScopedSettings settings(false);
	TemporaryDirectory files;
	std::string input = files.Child("in.mng");
	ASSERT_TRUE(WriteFileBytes(input, PictureMNG(9, 7)));
	struct OutputCase {
		translator_identify_func identify;
		OutputFormat format;
		bool written;
	} cases[] = {
		{ CountedIdentify, kFormatPng, true },
		{ CountedIdentify, kFormatBits, true },
		{ RefusingIdentify, kFormatPng, false },
		{ RefusingIdentify, kFormatBits, false },
	};
	for (const OutputCase& test : cases) {
		SCOPED_TRACE(std::to_string(test.written) + " " +
			std::to_string(test.format));
		PictureOutput output;
		TranslatorCalls calls = { test.identify, CountedTranslate, {} };
		g_translates = 0;
		std::string line;
		CapturedOutput([&] {
			TestRun run(output.Descriptor());
			line = ConvertStill(run.run, SingleTranslator(calls),
				Conversion{ input, "-", test.format });
		});
		Bytes taken = output.Taken();
		EXPECT_EQ(g_translates, 1);
		if (test.written) {
			EXPECT_EQ(line, "");
			EXPECT_GT(taken.size(), 40u);
		} else {
			EXPECT_EQ(line, "kaviron: " + input
				+ ": no translator accepts this file");
			EXPECT_EQ(taken.size(), 0u);
		}
	}
}

// Identify beside Translate holds two decodes at once: past a canvas of
// 4096 x 4096 Translate waits for Identify's answer.
std::atomic<bool> g_identified(false);
std::atomic<bool> g_translatedBeforeAnswer(false);

// Takes its time over the stream, then accepts it.
status_t SlowIdentify(BPositionIO* source, const translation_format*,
	BMessage*, translator_info*, uint32)
{
	char buffer[4096];
	while (source->Read(buffer, sizeof(buffer)) > 0)
		;
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	g_identified = true;
	return B_OK;
}

// Notes whether Identify had answered, and writes a picture of 1 x 1.
status_t NotingTranslate(BPositionIO*, const translator_info*, BMessage*,
	uint32, BPositionIO* destination)
{
	g_translatedBeforeAnswer = !g_identified;
	BMallocIO bits;
	Bytes stream = PictureMNG(1, 1);
	BMemoryIO source(stream.data(), stream.size());
	if (Translate(&source, NULL, NULL, B_TRANSLATOR_BITMAP, &bits) != B_OK)
		return B_NO_TRANSLATOR;
	return destination->Write(bits.Buffer(), bits.BufferLength())
		== (ssize_t)bits.BufferLength() ? (status_t)B_OK
		: (status_t)B_NO_TRANSLATOR;
}

TEST(ConversionFlow, TranslateWaitsForIdentifyOnALargeCanvas)
{
	ScopedSettings settings(false);
	TemporaryDirectory files;
	const struct {
		uint32 width;
		uint32 height;
		bool sideBySide;
	} kCases[] = { { 4096, 4096, true }, { 4097, 4096, false },
		{ 300, 70000, false } };
	TestRun run;
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::Message() << test.width << " x "
			<< test.height);
		MNGHeader header;
		header.width = test.width;
		header.height = test.height;
		std::string input = files.Child("in.mng");
		ASSERT_TRUE(WriteFileBytes(input, MNGStream(header, Bytes())));
		g_identified = false;
		TranslatorCalls calls = { SlowIdentify, NotingTranslate, {} };
		std::string line;
		CapturedOutput([&] {
			line = ConvertStill(run.run, SingleTranslator(calls),
				Conversion{ input, files.Child("out.bits"), kFormatBits });
		});
		EXPECT_EQ(line, "");
		EXPECT_EQ(g_translatedBeforeAnswer, test.sideBySide);
	}
}

}	// namespace
