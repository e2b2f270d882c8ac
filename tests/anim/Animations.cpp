// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Animations.h"

#include <GraphicsDefs.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

// Compares all four channels, so two fully transparent pixels whose hidden colours differ count as
// a change.
bool SamePixel(const Picture& a, const Picture& b, uint32_t x, uint32_t y)
{
	RGBA one = a.At(x, y);
	RGBA other = b.At(x, y);
	return one.red == other.red && one.green == other.green
		&& one.blue == other.blue && one.alpha == other.alpha;
}

}	// namespace


// The canvas points into the animation's own pixels, so the frame is good only while the animation
// lives and its pictures stay put.
AnimationFrame Animation::Frame(size_t index) const
{
	const Picture& picture = pictures[index];
	AnimationFrame frame;
	frame.canvas = { (int32)width, (int32)height, picture.rowBytes, B_RGBA32,
		picture.pixels.data() };
	frame.duration = durations[index];
	// The first frame has no picture before it to compare with, so it must take this way out
	// before index - 1 is read below.
	if (index == 0 || wholeChanges) {
		frame.changed = { 0, 0, width, height };
		return frame;
	}
	// Starts inside out, so that the first differing pixel sets all four edges. Right and bottom
	// lie one past the last changed pixel: a lone change at 5, 3 gives 5, 3, 6, 4.
	FrameRect changed = { width, height, 0, 0 };
	for (uint32_t y = 0; y < height; y++) {
		for (uint32_t x = 0; x < width; x++) {
			if (SamePixel(picture, pictures[index - 1], x, y))
				continue;
			changed.left = std::min(changed.left, x);
			changed.top = std::min(changed.top, y);
			changed.right = std::max(changed.right, x + 1);
			changed.bottom = std::max(changed.bottom, y + 1);
		}
	}
	// Any change makes right at least 1, so 0 means that the frames are equal; the inside-out
	// start must not get out as a rectangle.
	frame.changed = changed.right == 0 ? FrameRect() : changed;
	return frame;
}

// Sums the durations as fractions and rounds only each running sum, so that rounding errors don't
// add up. No denominator may be 0, and their least common multiple must fit 64 bits.
std::vector<uint64_t> Animation::Ends(uint64_t unitsPerSecond) const
{
	// Exactly, over the least common denominator.
	uint64_t denominator = 1;
	for (const FrameDuration& duration : durations)
		denominator = std::lcm(denominator, duration.denominator);
	std::vector<uint64_t> ends;
	unsigned __int128 numerator = 0;
	for (const FrameDuration& duration : durations) {
		numerator += (unsigned __int128)duration.numerator
			* (denominator / duration.denominator);
		// Adding half the denominator before dividing rounds halves up; doubling both sides keeps
		// that half whole. Frames of 1/12 s at 100 units a second give 212 / 24 = 8, 412 / 24 = 17
		// and 612 / 24 = 25.
		ends.push_back((uint64_t)((numerator * unitsPerSecond * 2
			+ denominator) / ((unsigned __int128)denominator * 2)));
	}
	return ends;
}

long double Animation::Total(uint64_t unitsPerSecond) const
{
	long double total = 0;
	// The cast comes before the division, which would otherwise be one of integers and make 1/10 s
	// nothing.
	for (const FrameDuration& duration : durations)
		total += (long double)duration.numerator / duration.denominator;
	return total * unitsPerSecond;
}

Animation MakeAnimation(const std::string& name, uint32_t width,
	uint32_t height, uint32_t count, FrameDuration each,
	const Painter& paint)
{
	Animation animation;
	animation.name = name;
	animation.width = width;
	animation.height = height;
	for (uint32_t frame = 0; frame < count; frame++) {
		animation.pictures.emplace_back(width, height,
			[&](uint32_t x, uint32_t y) { return paint(frame, x, y); });
		animation.durations.push_back(each);
	}
	return animation;
}

// Red steps by 7, which is odd, so 256 indices in a row all differ in it. Green tells apart
// indices 256 apart: 0 and 256 both have red 1 and blue 200, but green 0 and 32.
RGBA Colour(uint32_t index, uint8_t alpha)
{
	return { (uint8_t)(index * 7 + 1), (uint8_t)(index >> 3),
		(uint8_t)(index * 13 + 200), alpha };
}

namespace {

bool Inside(uint32_t x, uint32_t y, uint32_t left, uint32_t top,
	uint32_t size)
{
	return x >= left && x < left + size && y >= top && y < top + size;
}

Animation MovingSquare()
{
	return MakeAnimation("a square moving over two colours", 32, 24, 8,
		{ 1, 10 }, [](uint32_t frame, uint32_t x, uint32_t y) {
			if (Inside(x, y, 2 + 3 * frame, 4 + frame, 6))
				return RGBA{ 250, 250, 0, 255 };
			return x < 16 ? RGBA{ 200, 30, 30, 255 } : RGBA{ 30, 30, 200, 255 };
		});
}

// The colours under the transparent pixels differ, for the formats that
// keep them.
Animation Sprite()
{
	return MakeAnimation("a sprite over transparency", 32, 24, 8, { 1, 12 },
		[](uint32_t frame, uint32_t x, uint32_t y) {
			// In the last frame left is 29, so the sprite's columns 32 and 33 fall off the canvas,
			// while its white pixel at column 31 still shows.
			uint32_t left = 1 + 4 * frame, top = 2 + frame;
			if (x == left + 2 && y == top + 2)
				return RGBA{ 255, 255, 255, 255 };
			if (Inside(x, y, left, top, 5))
				return RGBA{ 0, 200, 0, 255 };
			return RGBA{ (uint8_t)(x * 8), (uint8_t)(y * 10), 77, 0 };
		});
}

Animation Holes()
{
	return MakeAnimation("holes punched and filled", 24, 24, 6, { 1, 10 },
		[](uint32_t frame, uint32_t x, uint32_t y) {
			// The moving hole overlaps its last place, so each step both clears and fills pixels.
			// The corner hole is there in even frames only, and so is filled and punched again in
			// turn.
			if (Inside(x, y, 3 * frame, 2 * frame, 4)
				|| (frame % 2 == 0 && Inside(x, y, 18, 1, 5))) {
				return RGBA{ 0, 0, 0, 0 };
			}
			static const RGBA kCells[4] = { { 10, 20, 30, 255 },
				{ 200, 100, 0, 255 }, { 0, 128, 255, 255 },
				{ 255, 255, 255, 255 } };
			return kCells[(x / 3 + y / 3) % 4];
		});
}

// Alpha through all its values; GIF keeps only whether it is below 128.
Animation PartialAlpha()
{
	return MakeAnimation("partial alpha", 16, 16, 4, { 1, 10 },
		[](uint32_t frame, uint32_t x, uint32_t y) {
			// x * 16 + y takes each value from 0 to 255 once on this canvas; the frame's share
			// only shifts them round, modulo 256.
			uint8_t alpha = (uint8_t)(x * 16 + y + frame * 37);
			return RGBA{ (uint8_t)(x * 15), (uint8_t)(y * 15),
				(uint8_t)(frame * 60), alpha };
		});
}

Animation OneFrame()
{
	return MakeAnimation("one frame", 12, 9, 1, { 1, 2 },
		[](uint32_t, uint32_t x, uint32_t y) {
			return Colour(x + 12 * y, x == y ? 0 : 255);
		});
}

Animation Unchanging()
{
	return MakeAnimation("a frame that changes nothing", 16, 8, 4, { 1, 10 },
		[](uint32_t frame, uint32_t x, uint32_t y) {
			// Frames 0 to 3 show states 0, 1, 1 and 2, so frame 2 repeats frame 1 and its changed
			// rectangle is empty.
			uint32_t shown = frame >= 2 ? frame - 1 : frame;
			return x == shown * 4 ? RGBA{ 255, 0, 0, 255 }
				: RGBA{ (uint8_t)y, 40, 40, 255 };
		});
}

// 256 colours, twice over; then one half moves each colour to the next
// pixel and the other keeps all but its last pixel: 256 colours drawn and
// unchanged pixels among them, with no room left for a transparent index.
Animation FullPalette()
{
	return MakeAnimation("256 colours nearly all changed", 32, 16, 3,
		{ 1, 10 }, [](uint32_t frame, uint32_t x, uint32_t y) {
			uint32_t index = x % 16 + 16 * y;
			if (x < 16)
				index += frame;
			else if (frame > 0 && x == 31 && y == 15)
				index += 3;
			// The remainder keeps to the same 256 colours: the right half's last pixel goes from
			// 255 to 258, which is colour 2.
			return Colour(index % 256);
		});
}

// Three colours to a frame, 300 together.
Animation ManyFrames()
{
	return MakeAnimation("many frames", 16, 16, 300, { 1, 30 },
		[](uint32_t frame, uint32_t x, uint32_t y) {
			// The square visits the 16 cells of a 4 x 4 grid row by row and starts again every 16
			// frames, in a new colour each time.
			if (Inside(x, y, frame % 4 * 4, frame / 4 % 4 * 4, 4))
				return Colour(frame);
			return x == y ? RGBA{ 0, 0, 0, 0 } : RGBA{ 90, 90, 90, 255 };
		});
}

}	// namespace


std::vector<Animation> FewColourAnimations()
{
	std::vector<Animation> animations = { MovingSquare(), Sprite(), Holes(),
		PartialAlpha(), OneFrame(), Unchanging(), FullPalette(),
		ManyFrames() };
	Animation whole = MovingSquare();
	whole.name += ", each frame said to change whole";
	whole.wholeChanges = true;
	animations.push_back(whole);
	// These go by place in the list above: 1 is the sprite and 2 the holes. The others keep 0,
	// which is endless.
	animations[1].plays = 3;
	animations[2].plays = 1;
	return animations;
}

Animation RichAnimation()
{
	Animation animation = MakeAnimation("more than 256 colours a frame", 40,
		30, 5, { 1, 10 }, [](uint32_t frame, uint32_t x, uint32_t y) {
			if (Inside(x, y, 4 + 6 * frame, 8, 6))
				return RGBA{ 0, 0, 0, 0 };
			// Nothing wraps at 40 x 30, so each opaque pixel of a frame has a colour of its own,
			// 1164 beside the hole. Red moves by one a frame, so all of them change each time.
			return RGBA{ (uint8_t)(x * 6 + frame), (uint8_t)(y * 8),
				(uint8_t)(x + y + 1), 255 };
		});
	animation.plays = 2;
	return animation;
}

// Reads through the picture's accessor, which leaves the row padding out. As GIF, alpha 127
// becomes 0, 0, 0, 0 and 128 becomes opaque.
Bytes Expected(const Picture& picture, PixelMatch match)
{
	Bytes rgba;
	rgba.reserve((size_t)picture.width * picture.height * 4);
	for (uint32_t y = 0; y < picture.height; y++) {
		for (uint32_t x = 0; x < picture.width; x++) {
			RGBA pixel = picture.At(x, y);
			if (match == kAsGif)
				pixel = pixel.alpha < 128 ? RGBA{ 0, 0, 0, 0 }
					: RGBA{ pixel.red, pixel.green, pixel.blue, 255 };
			rgba.insert(rgba.end(),
				{ pixel.red, pixel.green, pixel.blue, pixel.alpha });
		}
	}
	return rgba;
}

Bytes Normalised(const Bytes& rgba)
{
	Bytes normalised = rgba;
	for (size_t i = 0; i + 3 < normalised.size(); i += 4) {
		if (normalised[i + 3] == 0)
			std::fill(normalised.begin() + i, normalised.begin() + i + 4, 0);
	}
	return normalised;
}

namespace {

// The first pixel that differs, or "".
std::string Difference(const Bytes& read, const Bytes& wanted,
	uint32_t width, PixelMatch match)
{
	if (read.size() != wanted.size())
		return std::to_string(read.size()) + " bytes, wanted "
			+ std::to_string(wanted.size());
	// The wanted side already has its transparent pixels zeroed for GIF, so the read side must be
	// too, or a leftover hidden colour would count as a difference.
	const Bytes& one = match == kAsGif ? Normalised(read) : read;
	uint64_t error = 0, channels = 0;
	for (size_t i = 0; i < wanted.size(); i += 4) {
		size_t pixel = i / 4;
		std::string where = "pixel " + std::to_string(pixel % width) + ", "
			+ std::to_string(pixel / width);
		bool transparent = wanted[i + 3] == 0 && one[i + 3] == 0;
		if (match == kNear && one[i + 3] != wanted[i + 3])
			return where + " has alpha " + std::to_string(one[i + 3]);
		for (size_t c = 0; c < 4; c++) {
			int difference = std::abs((int)one[i + c] - (int)wanted[i + c]);
			if (match != kNear && difference != 0) {
				return where + " channel " + std::to_string(c) + " is "
					+ std::to_string(one[i + c]) + ", wanted "
					+ std::to_string(wanted[i + c]);
			}
			// Colours under pixels transparent on both sides are left out of the average.
			if (match == kNear && c < 3 && !transparent) {
				error += difference;
				channels++;
			}
		}
	}
	// An average of exactly 6 passes: two opaque pixels have 6 channels, so a sum of 36 is
	// accepted and 37 is not. Only the lossy match counts channels.
	if (channels > 0 && error > 6 * channels)
		return "colours off by " + std::to_string((double)error / channels)
			+ " on average";
	return "";
}

}	// namespace


::testing::AssertionResult ReadsBackAs(const ReadBack& read,
	const Animation& animation, uint64_t unitsPerSecond, PixelMatch match,
	bool merges)
{
	auto failure = [&]() {
		return ::testing::AssertionFailure() << animation.name << ": ";
	};
	if (!read.error.empty())
		return failure() << read.error;
	if (read.width != animation.width || read.height != animation.height)
		return failure() << read.width << " x " << read.height;
	size_t count = animation.pictures.size();
	// A still has no time and no plays.
	if (read.still) {
		if (count != 1 || read.frames.size() != 1)
			return failure() << "a still of " << count << " frames";
		std::string difference = Difference(read.frames[0],
			Expected(animation.pictures[0], match), animation.width, match);
		if (!difference.empty())
			return failure() << difference;
		return ::testing::AssertionSuccess();
	}
	if (read.plays != animation.plays)
		return failure() << "plays " << read.plays;
	if (read.ends.empty() || (!merges && read.ends.size() != count))
		return failure() << read.ends.size() << " frames of " << count;
	std::vector<uint64_t> ends = animation.Ends(unitsPerSecond);
	// The first animation frame not yet matched; a merging search starts here, so that read frames
	// can't go back in time.
	size_t next = 0;
	for (size_t j = 0; j < read.ends.size(); j++) {
		std::vector<size_t> candidates;
		// Ends never decrease, so the search stops at the first later one. With ends 10, 20, 30,
		// 40 read back as 10, 30, 40, the second read frame passes over 20 and takes 30. Several
		// candidates arise when short frames round to one end. Without merges only frame j is
		// tried.
		for (size_t i = merges ? next : j; i < count
				&& ends[i] <= read.ends[j] && (merges || i == j); i++) {
			if (ends[i] == read.ends[j])
				candidates.push_back(i);
		}
		if (candidates.empty()) {
			return failure() << "frame " << j << " ends at " << read.ends[j]
				<< ", where no frame does";
		}
		std::string difference;
		for (size_t i : candidates) {
			Bytes wanted = Expected(animation.pictures[i], match);
			// Checksums, where given, stand in for the pixels, and a missing one counts as a
			// mismatch. The wanted pixels are normalised first because the checksums are taken
			// over that form.
			if (!read.crcs.empty()) {
				difference = j < read.crcs.size()
					&& read.crcs[j] == Crc32(Normalised(wanted)) ? ""
					: "not the frame it stands for";
			} else {
				difference = Difference(read.frames.at(j), wanted,
					animation.width, match);
			}
			// Set before the test, so that after a failure next - 1 names the last candidate
			// tried.
			next = i + 1;
			if (difference.empty())
				break;
		}
		if (!difference.empty()) {
			return failure() << "frame " << j << " (frame " << next - 1
				<< "): " << difference;
		}
	}
	// With merges, a reader that lost the final frames would get through the loop; this catches
	// it. The list can't be empty here, as the loop would have found no candidate.
	if (read.ends.back() != ends.back())
		return failure() << "ends at " << read.ends.back();
	return ::testing::AssertionSuccess();
}
