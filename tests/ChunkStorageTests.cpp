// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The decoder's chunk storage, which the add-on turns off: every file of
// the corpus decodes the same way without it, but for one that is better
// off.

#include "AddOnState.h"
#include "testing/BareDecoder.h"
#include "testing/Corpus.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"

#include <TranslatorAddOn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All a decode shows, as one comparable text plus the pixels.
std::string Summary(const BareDecode& decode)
{
	std::string delays;
	for (uint32_t delay : decode.delays)
		delays += std::to_string(delay) + " ";
	return "result " + std::to_string(decode.result)
		+ " header " + std::to_string(decode.headerSeen)
		+ " " + std::to_string(decode.canvas.Width()) + "x"
		+ std::to_string(decode.canvas.Height())
		+ " resumes " + std::to_string(decode.resumes)
		+ " delays " + delays + " error " + decode.error;
}

const char kBetterWithoutStorage[] = "pillow/png_decompression_dos.png";

}	// namespace


TEST(ChunkStorage, CorpusDecodesTheSameWithoutIt)
{
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	std::vector<std::string> files = CorpusFiles();
	ASSERT_GT(files.size(), 400u);

	int compared = 0;
	for (const std::string& path : files) {
		std::string name = path.substr(corpus.size() + 1);
		if (name == kBetterWithoutStorage)
			continue;
		SCOPED_TRACE(name);
		Bytes stream = ReadFileBytes(path);
		EXPECT_EQ(BareRead(stream, true), BareRead(stream, false));
		BareDecode stored = BareDisplay(stream, { 100, true });
		BareDecode unstored = BareDisplay(stream, { 100, false });
		EXPECT_EQ(Summary(stored), Summary(unstored));
		EXPECT_TRUE(stored.canvas.RGBA() == unstored.canvas.RGBA());
		compared++;
	}
	EXPECT_EQ(compared + 1, (int)files.size());
}

TEST(ChunkStorage, TheDecompressionBombDecodesOnlyWithoutIt)
{
	// Its huge compressed text is inflated only to be stored: with storage
	// the decode fails before the image data and nothing is painted, without
	// it the 1 × 1 picture comes.
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	Bytes stream = ReadFileBytes(corpus + "/" + kBetterWithoutStorage);
	ASSERT_FALSE(stream.empty());

	BareDecode stored = BareDisplay(stream, { 100, true });
	EXPECT_NE(stored.result, MNG_NOERROR);
	EXPECT_EQ(stored.canvas.RGBA(), Bytes(4, 0));
	BareDecode unstored = BareDisplay(stream, { 100, false });
	EXPECT_TRUE(unstored.error.empty()) << unstored.error;
	Bytes pixels = unstored.canvas.RGBA();
	ASSERT_EQ(pixels.size(), 4u);
	EXPECT_EQ(pixels[3], 0xFF);

	// The add-on is the storage-less decoder.
	ScopedSettings settings(true);
	CountingInput input(stream);
	BMallocIO output;
	CapturedOutput([&] {
		EXPECT_EQ(Translate(&input, NULL, NULL, 0, &output), B_OK);
	});
	EXPECT_EQ(output.BufferLength(), 32u + 4u);
}
