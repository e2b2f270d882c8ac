// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIM_TESTS_ANIMATIONS_H
#define ANIM_TESTS_ANIMATIONS_H

// Animations the tests build frame by frame, and what a reader must find
// in a file written from one.

#include "png/AnimationFrame.h"

#include "fixtures/PaintedPixels.h"
#include "testing/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A canvas as the player hands it over, with 4 bytes of padding at the
// end of each row.
struct Picture : PaintedPixels {
	Picture(uint32_t width, uint32_t height,
		const std::function<RGBA(uint32_t x, uint32_t y)>& paint)
		:
		PaintedPixels(width, height, paint, 4)
	{
	}
};

typedef std::function<RGBA(uint32_t frame, uint32_t x, uint32_t y)> Painter;

struct Animation {
	std::string name;
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t plays = 0;
	std::vector<Picture> pictures;
	std::vector<FrameDuration> durations;
	// Each frame says the whole canvas changed, not only where it did.
	bool wholeChanges = false;

	// The frame as a writer takes it: its changed rectangle where it
	// differs from the frame before (the whole canvas for the first).
	AnimationFrame Frame(size_t index) const;
	// Where each frame ends, in units of 1 / unitsPerSecond s, rounded to
	// the nearest (halves up).
	std::vector<uint64_t> Ends(uint64_t unitsPerSecond) const;
	// The whole, exactly, in those units.
	long double Total(uint64_t unitsPerSecond) const;
};

// count frames of duration each, painted by paint.
Animation MakeAnimation(const std::string& name, uint32_t width,
	uint32_t height, uint32_t count, FrameDuration each,
	const Painter& paint);

// The test animations: a square moving over two colours, a sprite over
// transparency, holes punched into an opaque picture and filled, partial
// alpha, one frame, a frame that changes nothing, 256 colours changed
// nearly all at once, and many frames of few colours each but more than
// 256 together. None has more than 256 colours to a frame, and no two
// frames in a row are the same but where one changes nothing.
std::vector<Animation> FewColourAnimations();
// Frames of more than 256 colours each.
Animation RichAnimation();
// A colour of its own for every index below 2^24.
RGBA Colour(uint32_t index, uint8_t alpha = 255);

// What a reader found in a file.
struct ReadBack {
	std::string error;				// empty when it was read
	bool still = false;				// a picture without animation
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t plays = 0;				// as the animated PNG counts: 0 endless
	std::vector<uint64_t> ends;		// each frame's end in the format's units
	std::vector<Bytes> frames;		// red, green, blue, alpha, composited
	// Of readers that hand back no pictures: the CRC-32 of each frame's
	// pixels as red, green, blue, alpha, every transparent one 0, 0, 0, 0.
	std::vector<uint32_t> crcs;
};

// How the pixels read back must match the canvas.
enum PixelMatch {
	kEveryByte,		// as they are, the colour of transparent pixels too
	kAsGif,			// alpha below 128 transparent, else opaque in its colour
	kNear			// lossy: alpha as is, colours off by 6 at most on average
};

// The read frames against the animation's: the size, the plays, each
// frame's end and pixels. Where merges, a read frame may stand for several
// frames in a row, showing one of those that end where it does; else they
// must be one for one. The last must end where the animation does.
::testing::AssertionResult ReadsBackAs(const ReadBack& read,
	const Animation& animation, uint64_t unitsPerSecond, PixelMatch match,
	bool merges);

// The picture as a reader gives it (red, green, blue, alpha, no padding),
// GIF's way (kAsGif) or as it is.
Bytes Expected(const Picture& picture, PixelMatch match = kEveryByte);
// Every pixel of alpha 0 made 0, 0, 0, 0: the form of ReadBack::crcs.
Bytes Normalised(const Bytes& rgba);

#endif
