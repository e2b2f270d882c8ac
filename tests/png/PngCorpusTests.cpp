// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Every canvas the add-on makes of a corpus file, written as a PNG at each
// compression level and read back by libpng: the same pixels.

#include "png/PngWriter.h"

#include "AddOnState.h"
#include "testing/Corpus.h"
#include "fixtures/Reference.h"
#include "fixtures/TemporaryDirectory.h"

#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Each canvas decoded once, written at every level.
TEST(PngCorpus, EveryCanvasReadsBackExactlyAtEveryLevel)
{
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	std::vector<std::string> files = CorpusFiles();
	ASSERT_GT(files.size(), 400u);
	ScopedSettings settings(true);

	const PngCompression kLevels[] = { kCompressionFast, kCompressionDefault,
		kCompressionBest };
	int canvases = 0;
	std::map<PngCompression, std::set<int>> forms;
	for (const std::string& path : files) {
		SCOPED_TRACE(path.substr(corpus.size() + 1));
		Bytes input = ReadFileBytes(path);
		BMallocIO bits;
		status_t status = B_ERROR;
		CapturedOutput([&] {
			BMemoryIO identifySource(input.data(), input.size());
			translator_info info;
			if (Identify(&identifySource, NULL, NULL, &info,
					B_TRANSLATOR_BITMAP) != B_OK) {
				return;
			}
			BMemoryIO source(input.data(), input.size());
			status = Translate(&source, NULL, NULL, B_TRANSLATOR_BITMAP,
				&bits);
		});
		if (status != B_OK)
			continue;
		BitmapStream stream;
		std::string error;
		ASSERT_TRUE(ParseBitmapStream(bits.Buffer(), bits.BufferLength(),
			&stream, &error)) << error;
		const uint8_t* pixels = stream.pixels;
		Bytes canvas(pixels, pixels + (size_t)stream.rowBytes * stream.height);
		ASSERT_EQ(stream.rowBytes, 4u * stream.width);
		Bytes wanted = BGRAToRGBA(canvas);
		canvases++;

		for (PngCompression level : kLevels) {
			SCOPED_TRACE(level);
			PngSettings png;
			png.compression = level;
			BMallocIO output;
			status_t writeStatus = B_OK;
			ASSERT_TRUE(WritePng(stream, &output, &error, &writeStatus, png))
				<< error;
			const uint8_t* written
				= static_cast<const uint8_t*>(output.Buffer());
			Bytes file(written, written + output.BufferLength());
			forms[level].insert(file[25] * 100 + file[24]);
			RGBAImage image;
			std::string message;
			ASSERT_TRUE(DecodePNG(file, &image, kGammaOff, &message))
				<< message;
			EXPECT_TRUE(image.pixels == wanted);
		}
	}
	// The corpus has pictures of most forms; all of them come through.
	EXPECT_GT(canvases, 300);
	for (PngCompression level : kLevels)
		EXPECT_GE(forms[level].size(), 8u) << level;
}

}	// namespace
