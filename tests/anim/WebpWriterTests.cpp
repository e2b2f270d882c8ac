// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The animated WebP writer: every frame read back exactly, by libwebp's
// demuxer in-process and by Debian's webpmux and dwebp composited here;
// lossy frames near and their alpha kept; a frame longer than WebP holds;
// and its failures.

#include "Readers.h"
#include "Writing.h"

#include "fixtures/TestIO.h"

#include <gtest/gtest.h>

namespace {

// A frame the same as the one before is more time for that one.
bool Repeats(const Animation& animation)
{
	for (size_t i = 1; i < animation.pictures.size(); i++) {
		if (animation.pictures[i].pixels == animation.pictures[i - 1].pixels)
			return true;
	}
	return false;
}

std::vector<Animation> AllAnimations()
{
	std::vector<Animation> animations = FewColourAnimations();
	animations.push_back(RichAnimation());
	return animations;
}

TEST(WebpWriter, EveryFrameReadsBackAsItsCanvas)
{
	for (const Animation& animation : AllAnimations()) {
		SCOPED_TRACE(animation.name);
		Written written = WriteWebp(animation);
		ASSERT_TRUE(written.done) << written.error;
		ReadBack read = ReadWebp(written.file);
		EXPECT_EQ(read.still, animation.pictures.size() == 1);
		EXPECT_TRUE(ReadsBackAs(read, animation, 1000, kEveryByte,
			Repeats(animation)));
	}
}

// The tools see the same frames, each lossless, over a transparent
// background.
TEST(WebpWriter, WebpmuxAndDwebpReadTheSameFrames)
{
	for (const Animation& animation : AllAnimations()) {
		if (animation.pictures.size() > 20)
			continue;
		SCOPED_TRACE(animation.name);
		Written written = WriteWebp(animation);
		ASSERT_TRUE(written.done) << written.error;
		std::vector<WebpFrameInfo> frames;
		uint32_t background = 1;
		ReadBack read = ReadWebpWithTools(written.file, true, &frames,
			&background);
		EXPECT_TRUE(ReadsBackAs(read, animation, 1000, kEveryByte,
			Repeats(animation)));
		if (!read.still) {
			EXPECT_EQ(background, 0u);
		}
		// webpmux names no compression of a still.
		for (size_t i = 0; !read.still && i < frames.size(); i++)
			EXPECT_TRUE(frames[i].lossless) << i;
	}
}

// Of the pictures lossy coding is for: smooth ones, not sharp edges of
// a few pixels (which VP8's halved colour resolution blurs).
TEST(WebpWriter, LossyFramesComeNearWithTheirAlphaKept)
{
	WebpSettings settings;
	settings.lossy = true;
	settings.quality = 90;
	for (const Animation& animation : { RichAnimation(),
			FewColourAnimations()[3] }) {
		SCOPED_TRACE(animation.name);
		Written written = WriteWebp(animation, settings);
		ASSERT_TRUE(written.done) << written.error;
		EXPECT_TRUE(ReadsBackAs(ReadWebp(written.file), animation, 1000,
			kNear, true));
		std::vector<WebpFrameInfo> frames;
		ReadBack read = ReadWebpWithTools(written.file, false, &frames);
		for (size_t i = 0; !read.still && i < frames.size(); i++)
			EXPECT_FALSE(frames[i].lossless) << i;
	}
}

// libwebp takes no frame of 2^24 ms or more: five hours are given as that
// and the rest, the picture unchanged.
TEST(WebpWriter, AFrameLongerThanWebpHoldsIsCarriedOn)
{
	Animation animation = FewColourAnimations()[0];
	animation.pictures.erase(animation.pictures.begin() + 2,
		animation.pictures.end());
	animation.durations = { { 5 * 3600, 1 }, { 1, 10 } };
	Written written = WriteWebp(animation);
	ASSERT_TRUE(written.done) << written.error;
	ReadBack read = ReadWebp(written.file);
	ASSERT_TRUE(read.error.empty()) << read.error;
	ASSERT_GE(read.frames.size(), 3u);
	EXPECT_EQ(read.ends.back(), 5 * 3600 * 1000u + 100);
	EXPECT_EQ(read.ends[read.ends.size() - 2], 5 * 3600 * 1000u);
	for (size_t i = 0; i + 1 < read.frames.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(read.frames[i], Expected(animation.pictures[0]));
	}
	EXPECT_EQ(read.frames.back(), Expected(animation.pictures[1]));
}

// Into a file with a position each frame goes out once the next one is
// seen, the header written again at the end; where the destination has
// none the same bytes come whole from Finish.
TEST(WebpWriter, WritesAsTheFramesComeWhereTheDestinationHasAPosition)
{
	Animation animation = RichAnimation();
	ASSERT_GE(animation.pictures.size(), 3u);
	BMallocIO positioned;
	positioned.Write("xy", 2);
	WebpWriter writer(&positioned);
	ASSERT_TRUE(writer.Begin((int32)animation.width,
		(int32)animation.height, animation.plays));
	std::vector<size_t> lengths;
	for (size_t i = 0; i < animation.pictures.size(); i++) {
		ASSERT_TRUE(writer.Add(animation.Frame(i))) << writer.Error();
		lengths.push_back(positioned.BufferLength());
	}
	EXPECT_EQ(lengths[0], 2u);
	EXPECT_GT(lengths[2], lengths[1]);
	ASSERT_TRUE(writer.Finish()) << writer.Error();
	Bytes file = MallocIOBytes(positioned);
	file.erase(file.begin(), file.begin() + 2);

	BMallocIO memory;
	CopyingOutput unpositioned(&memory);
	Written whole = WriteWebp(animation, WebpSettings(), &unpositioned);
	ASSERT_TRUE(whole.done) << whole.error;
	EXPECT_EQ(MallocIOBytes(memory), file);
	ReadBack read = ReadWebp(file);
	EXPECT_TRUE(ReadsBackAs(read, animation, 1000, kEveryByte,
		Repeats(animation)));
}

TEST(WebpWriter, AFailedWriteGivesTheDestinationsStatus)
{
	Animation animation = FewColourAnimations()[1];
	size_t whole = WriteWebp(animation).file.size();
	for (size_t limit : { (size_t)0, (size_t)12, whole / 2, whole - 1 }) {
		SCOPED_TRACE(limit);
		LimitedOutput output(limit, B_DEVICE_FULL);
		Written written = WriteWebp(animation, WebpSettings(), &output);
		EXPECT_FALSE(written.done);
		EXPECT_EQ(written.writeStatus, B_DEVICE_FULL);
		EXPECT_EQ(written.error, "write failed");
	}
}

TEST(WebpWriter, RefusesWhatItCannotWriteAndSaysWhy)
{
	BMallocIO output;
	{
		WebpWriter writer(&output);
		EXPECT_FALSE(writer.Begin(20000, 10, 0));
		EXPECT_NE(writer.Error().find("20000 x 10"), std::string::npos)
			<< writer.Error();
	}
	{
		WebpSettings settings;
		settings.lossy = true;
		settings.quality = 150;
		WebpWriter writer(&output, settings);
		EXPECT_FALSE(writer.Begin(10, 10, 0));
		EXPECT_NE(writer.Error().find("150"), std::string::npos)
			<< writer.Error();
	}
	{
		Animation animation = FewColourAnimations()[0];
		WebpWriter writer(&output);
		ASSERT_TRUE(writer.Begin(10, 10, 0));
		EXPECT_FALSE(writer.Add(animation.Frame(0)));
		EXPECT_EQ(writer.Error(),
			"cannot encode the frames: frame 1 is 32 x 24, not 10 x 10");
		EXPECT_FALSE(writer.Finish());
	}
	{
		WebpWriter writer(&output);
		ASSERT_TRUE(writer.Begin(10, 10, 0));
		EXPECT_FALSE(writer.Finish());
		EXPECT_EQ(writer.Error(), "cannot encode the frames: no frames");
	}
	EXPECT_EQ(output.BufferLength(), 0u);
}

}	// namespace
