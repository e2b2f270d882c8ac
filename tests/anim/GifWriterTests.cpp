// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The animated GIF writer: every frame of at most 256 colours read back as
// its canvas by giflib (composited here as browsers do) and by Pillow; one
// global palette where the colours fit; each frame the changed rectangle,
// cleared after it shows where the next makes pixels transparent; frames of
// more colours reduced and named; and its failures.

#include "Readers.h"
#include "Writing.h"

#include "anim/GifWriter.h"

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

bool Opaque(const Picture& picture, uint32_t x, uint32_t y)
{
	return picture.At(x, y).alpha >= 128;
}

// The rectangle where two pictures differ as GIF holds them.
FrameRect Difference(const Picture& before, const Picture& after)
{
	FrameRect rect = { after.width, after.height, 0, 0 };
	Bytes one = Expected(before, kAsGif);
	Bytes other = Expected(after, kAsGif);
	for (uint32_t y = 0; y < after.height; y++) {
		for (uint32_t x = 0; x < after.width; x++) {
			size_t at = 4 * ((size_t)y * after.width + x);
			if (std::equal(&one[at], &one[at] + 4, &other[at]))
				continue;
			rect = { std::min(rect.left, x), std::min(rect.top, y),
				std::max(rect.right, x + 1), std::max(rect.bottom, y + 1) };
		}
	}
	return rect;
}

bool SameRect(const FrameRect& a, const FrameRect& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right
		&& a.bottom == b.bottom;
}

TEST(GifWriter, EveryFrameReadsBackAsItsCanvas)
{
	for (const Animation& animation : FewColourAnimations()) {
		for (bool surveyed : { true, false }) {
			SCOPED_TRACE(animation.name + (surveyed ? ", surveyed" : ""));
			Written written = WriteGif(animation, surveyed);
			ASSERT_TRUE(written.done) << written.error;
			EXPECT_TRUE(written.reduced.empty());
			ReadBack read = ReadGif(written.file);
			EXPECT_TRUE(ReadsBackAs(read, animation, 100, kAsGif, true));
			EXPECT_EQ(read.ends.size(), written.framesWritten);
		}
	}
}

// Pillow composites each frame as giflib's reader here does, lossy ones
// too.
TEST(GifWriter, PillowReadsTheSameFrames)
{
	std::vector<Animation> animations = FewColourAnimations();
	animations.push_back(RichAnimation());
	for (const Animation& animation : animations) {
		SCOPED_TRACE(animation.name);
		Written written = WriteGif(animation);
		ASSERT_TRUE(written.done) << written.error;
		ReadBack pillow = ReadGifWithPillow(written.file);
		ReadBack read = ReadGif(written.file);
		ASSERT_TRUE(pillow.error.empty()) << pillow.error;
		EXPECT_EQ(pillow.width, read.width);
		EXPECT_EQ(pillow.height, read.height);
		EXPECT_EQ(pillow.plays, read.plays);
		EXPECT_EQ(pillow.ends, read.ends);
		for (size_t i = 0; i < read.frames.size() && i < pillow.crcs.size();
				i++) {
			EXPECT_EQ(pillow.crcs[i], Crc32(Normalised(read.frames[i]))) << i;
		}
		if (written.reduced.empty()) {
			EXPECT_TRUE(ReadsBackAs(pillow, animation, 100, kAsGif, true));
		}
	}
}

// The colours of all the frames, as GIF holds them.
size_t ColourCount(const Animation& animation)
{
	std::set<uint32_t> colours;
	for (const Picture& picture : animation.pictures) {
		Bytes rgba = Expected(picture, kAsGif);
		for (size_t i = 0; i < rgba.size(); i += 4) {
			colours.insert((uint32_t)rgba[i] << 24 | rgba[i + 1] << 16
				| rgba[i + 2] << 8 | rgba[i + 3]);
		}
	}
	return colours.size();
}

TEST(GifWriter, OnePaletteWhereTheColoursOfAllFramesFit)
{
	size_t globals = 0, locals = 0;
	for (const Animation& animation : FewColourAnimations()) {
		for (bool surveyed : { true, false }) {
			SCOPED_TRACE(animation.name + (surveyed ? ", surveyed" : ""));
			bool global = surveyed && ColourCount(animation) <= 256;
			(global ? globals : locals)++;
			GifLayout layout;
			ReadGif(WriteGif(animation, surveyed).file, &layout);
			EXPECT_EQ(layout.globalPalette, global);
			for (bool local : layout.localPalettes)
				EXPECT_EQ(local, !global);
		}
	}
	EXPECT_GT(globals, 4u);
	EXPECT_GT(locals, 10u);
}

// The first frame is the whole canvas; each later one the rectangle of
// what changed, however large the frame says its change is.
TEST(GifWriter, EachFrameIsTheRectangleThatChanged)
{
	std::vector<Animation> animations = FewColourAnimations();
	for (const Animation& animation : { animations[0], animations.back() }) {
		SCOPED_TRACE(animation.name);
		GifLayout layout;
		ReadGif(WriteGif(animation).file, &layout);
		ASSERT_EQ(layout.rects.size(), animation.pictures.size());
		EXPECT_TRUE(SameRect(layout.rects[0],
			{ 0, 0, animation.width, animation.height }));
		for (size_t i = 1; i < layout.rects.size(); i++) {
			EXPECT_TRUE(SameRect(layout.rects[i], Difference(
				animation.pictures[i - 1], animation.pictures[i]))) << i;
		}
	}
}

// A transparent pixel drawn over an opaque one leaves it: the frame before
// must be cleared after it shows, and names the transparent index then.
TEST(GifWriter, AFrameIsClearedWhereTheNextMakesPixelsTransparent)
{
	for (const Animation& animation : FewColourAnimations()) {
		SCOPED_TRACE(animation.name);
		GifLayout layout;
		ReadBack read = ReadGif(WriteGif(animation).file, &layout);
		if (read.frames.size() != animation.pictures.size())
			continue;
		bool anyCleared = false;
		for (size_t i = 0; i < animation.pictures.size(); i++) {
			bool clears = false;
			for (uint32_t y = 0; y < animation.height && i + 1
					< animation.pictures.size(); y++) {
				for (uint32_t x = 0; x < animation.width; x++) {
					clears |= Opaque(animation.pictures[i], x, y)
						&& !Opaque(animation.pictures[i + 1], x, y);
				}
			}
			EXPECT_EQ(layout.disposals[i],
				clears ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT) << i;
			if (clears) {
				EXPECT_GE(layout.transparent[i], 0) << i;
			}
			anyCleared |= clears;
		}
		if (animation.name == "a sprite over transparency"
			|| animation.name == "holes punched and filled") {
			EXPECT_TRUE(anyCleared);
		}
	}
}

TEST(GifWriter, FramesOfMoreColoursAreReducedAndNamed)
{
	Animation animation = RichAnimation();
	for (bool surveyed : { true, false }) {
		SCOPED_TRACE(surveyed);
		Written written = WriteGif(animation, surveyed);
		ASSERT_TRUE(written.done) << written.error;
		EXPECT_EQ(written.reduced, std::vector<uint32_t>({ 0, 1, 2, 3, 4 }));
		GifLayout layout;
		ReadBack read = ReadGif(written.file, &layout);
		EXPECT_TRUE(ReadsBackAs(read, animation, 100, kNear, true));
		EXPECT_FALSE(layout.globalPalette);
	}
}

// libimagequant's threads change nothing in the file.
TEST(GifWriter, ReducesToTheSameBytesOnAnyNumberOfThreads)
{
	Animation animation = RichAnimation();
	Written alone = WriteGif(animation, true, NULL, GifSettings{ 1 });
	ASSERT_TRUE(alone.done) << alone.error;
	for (int threads : { 0, 2, 7 }) {
		SCOPED_TRACE(threads);
		EXPECT_EQ(WriteGif(animation, true, NULL, GifSettings{ threads }).file,
			alone.file);
	}
}

// Down to the trailer, whose write giflib does not check.
TEST(GifWriter, AFailedWriteGivesTheDestinationsStatus)
{
	Animation animation = FewColourAnimations()[1];
	size_t whole = WriteGif(animation).file.size();
	for (size_t limit : { (size_t)0, (size_t)5, (size_t)13, whole / 2,
			whole - 1 }) {
		SCOPED_TRACE(limit);
		LimitedOutput output(limit, B_DEVICE_FULL);
		Written written = WriteGif(animation, true, &output);
		EXPECT_FALSE(written.done);
		EXPECT_EQ(written.writeStatus, B_DEVICE_FULL);
		EXPECT_EQ(written.error, "write failed");
	}
}

TEST(GifWriter, RefusesWhatItCannotWriteAndSaysWhy)
{
	GifColourSurvey survey;
	BMallocIO output;
	for (int32 side : { 0, 70000 }) {
		GifWriter writer(&output);
		EXPECT_FALSE(writer.Begin(side, 10, 0, survey));
		EXPECT_NE(writer.Error().find(std::to_string(side) + " x 10"),
			std::string::npos) << writer.Error();
	}
	EXPECT_EQ(output.BufferLength(), 0u);
	{
		Animation animation = FewColourAnimations()[0];
		GifWriter writer(&output);
		ASSERT_TRUE(writer.Begin(10, 10, 0, survey));
		EXPECT_FALSE(writer.Add(animation.Frame(0)));
		EXPECT_EQ(writer.Error(),
			"cannot encode the frames: frame 1 is 32 x 24, not 10 x 10");
		EXPECT_FALSE(writer.Finish());
	}
	{
		GifWriter writer(&output);
		ASSERT_TRUE(writer.Begin(10, 10, 0, survey));
		EXPECT_FALSE(writer.Finish());
		EXPECT_EQ(writer.Error(), "cannot encode the frames: no frames");
	}
}

}	// namespace
