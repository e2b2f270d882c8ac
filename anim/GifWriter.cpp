// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "GifWriter.h"

#include "FrameCheck.h"
#include "GifQuantiser.h"

#include <algorithm>

namespace {

// Browsers show a frame of 0 or 1 cs for 10 cs.
const uint64 kShortest = 2;
const uint64 kLongest = 0xFFFF;

bool IsEmpty(const FrameRect& rect)
{
	return rect.right <= rect.left || rect.bottom <= rect.top;
}

FrameRect Union(const FrameRect& a, const FrameRect& b)
{
	if (IsEmpty(a))
		return b;
	if (IsEmpty(b))
		return a;
	return { std::min(a.left, b.left), std::min(a.top, b.top),
		std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

bool Holds(const FrameRect& rect, uint32 x, uint32 y)
{
	return x >= rect.left && x < rect.right && y >= rect.top
		&& y < rect.bottom;
}

// Grows the rectangle, empty or not, to hold the pixel.
void Include(FrameRect* rect, uint32 x, uint32 y)
{
	*rect = Union(*rect, { x, y, x + 1, y + 1 });
}

FrameRect Clipped(const FrameRect& rect, const BitmapStream& canvas)
{
	FrameRect clipped = rect;
	clipped.right = std::min(rect.right, (uint32)canvas.width);
	clipped.bottom = std::min(rect.bottom, (uint32)canvas.height);
	return IsEmpty(clipped) ? FrameRect() : clipped;
}

uint64 Area(const FrameRect& rect)
{
	return (uint64)(rect.right - rect.left) * (rect.bottom - rect.top);
}

size_t Runs(const std::vector<uint32>& colours)
{
	size_t runs = colours.empty() ? 0 : 1;
	for (size_t i = 1; i < colours.size(); i++)
		runs += colours[i] != colours[i - 1];
	return runs;
}

// Calls take(colour) for each pixel of the rectangle, row after row, while
// it returns true.
template<typename Take>
void ForEachColour(const BitmapStream& canvas, const FrameRect& rect,
	Take take)
{
	for (uint32 y = rect.top; y < rect.bottom; y++) {
		const uint8* pixel = canvas.pixels + (size_t)y * canvas.rowBytes
			+ (size_t)rect.left * 4;
		for (uint32 x = rect.left; x < rect.right; x++, pixel += 4) {
			if (!take(GifColourOf(pixel)))
				return;
		}
	}
}

}	// namespace


void GifColourSurvey::Add(const AnimationFrame& frame)
{
	FrameRect whole = { 0, 0, (uint32)std::max(frame.canvas.width, 0),
		(uint32)std::max(frame.canvas.height, 0) };
	FrameRect rect = fFrames++ == 0 ? whole
		: Clipped(frame.changed, frame.canvas);
	if (fOver || frame.canvas.pixels == NULL)
		return;
	ForEachColour(frame.canvas, rect, [this](uint32 colour) {
		fOver = !fColours.Add(colour);
		return !fOver;
	});
}


GifWriter::GifWriter(BDataIO* destination, const GifSettings& settings)
	:
	fStream(destination),
	fSettings(settings),
	fWidth(0),
	fHeight(0),
	fHasGlobal(false),
	fRounder(100),
	fAdded(0),
	fWritten(0)
{
}

bool GifWriter::Begin(int32 width, int32 height, uint32 plays,
	const GifColourSurvey& survey)
{
	if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
		return _Fail("GIF holds 1 to 65535 pixels a side, not "
			+ std::to_string(width) + " x " + std::to_string(height));
	}
	fWidth = width;
	fHeight = height;
	fShown.assign((size_t)width * height, kTransparent);
	fCleared = _Whole();
	fHasGlobal = survey.Fits();
	if (fHasGlobal) {
		fGlobal = survey.Colours();
		// Room for it lets frames skip what they do not change.
		fGlobal.Add(kTransparent);
	}
	std::vector<uint32> none;
	if (!fStream.Open((uint16)width, (uint16)height,
			fHasGlobal ? fGlobal.Colours() : none,
			std::max(fGlobal.TransparentIndex(), 0), plays)) {
		return _Fail(fStream.Error());
	}
	return true;
}

bool GifWriter::Add(const AnimationFrame& frame)
{
	if (!fError.empty())
		return false;
	std::string problem = FrameProblem(frame, fWidth, fHeight, fAdded + 1);
	if (!problem.empty())
		return _Fail(problem);
	FrameRect changed = fAdded == 0 ? _Whole()
		: Clipped(frame.changed, frame.canvas);
	uint64 units = fRounder.Next(frame.duration);
	// A frame that changes nothing, or follows one too short to stand
	// alone, is taken into the last.
	if (fPending.empty() || (!IsEmpty(changed)
			&& fPending.back().end - fPending.back().start >= kShortest)) {
		if (fPending.size() == 3 && !_WriteOldest())
			return false;
		fPending.push_back(_Following());
	}
	Pending& last = fPending.back();
	_Paint(frame, changed, &last);
	last.end += units;
	last.index = fAdded++;
	return true;
}

bool GifWriter::Finish()
{
	if (!fError.empty())
		return false;
	if (fPending.empty())
		return _Fail("no frames");
	if (fPending.size() > 1
		&& fPending.back().end - fPending.back().start < kShortest) {
		_MergeLast();
	}
	while (fPending.size() > 1) {
		if (!_WriteOldest())
			return false;
	}
	if (!_Write(&fPending[0], NULL))
		return false;
	fPending.clear();
	if (!fStream.Close())
		return _Fail(fStream.Error());
	return true;
}

// A failed write is told by its status; anything else by its words.
bool GifWriter::_Fail(const std::string& error)
{
	fError = fStream.WriteStatus() != B_OK ? "write failed"
		: "cannot encode the frames: " + error;
	return false;
}

FrameRect GifWriter::_Whole() const
{
	return { 0, 0, (uint32)fWidth, (uint32)fHeight };
}

// A new frame of the file starts where the last ends, from its picture.
GifWriter::Pending GifWriter::_Following() const
{
	Pending next;
	if (fPending.empty()) {
		next.picture.assign((size_t)fWidth * fHeight, kTransparent);
		return next;
	}
	next.picture = fPending.back().picture;
	next.start = next.end = fPending.back().end;
	return next;
}

void GifWriter::_Paint(const AnimationFrame& frame, const FrameRect& rect,
	Pending* pending)
{
	uint32* row = pending->picture.data() + (size_t)rect.top * fWidth
		+ rect.left;
	uint32 width = rect.right - rect.left;
	uint32 x = 0;
	ForEachColour(frame.canvas, rect, [&](uint32 colour) {
		row[x++] = colour;
		if (x == width) {
			row += fWidth;
			x = 0;
		}
		return true;
	});
	pending->changed = Union(pending->changed, rect);
}

// The last frame of the file, too short to stand alone, shows in the time
// of the one before it as well.
void GifWriter::_MergeLast()
{
	Pending& last = fPending.back();
	Pending& before = fPending[fPending.size() - 2];
	before.picture.swap(last.picture);
	before.changed = Union(before.changed, last.changed);
	before.end = last.end;
	before.index = last.index;
	fPending.pop_back();
}

bool GifWriter::_WriteOldest()
{
	bool written = _Write(&fPending[0], &fPending[1]);
	fPending.erase(fPending.begin());
	return written;
}

bool GifWriter::_Write(Pending* frame, const Pending* next)
{
	FrameRect rect = fWritten == 0 ? _Whole() : _Drawn(*frame);
	FrameRect cleared = next != NULL ? _Cleared(*frame, *next) : FrameRect();
	bool clearAfter = !IsEmpty(cleared);
	rect = Union(rect, cleared);
	// A frame that changes nothing still holds its time.
	if (IsEmpty(rect))
		rect = { 0, 0, 1, 1 };

	IndexedPicture picture;
	if (!_Index(*frame, rect, clearAfter, &picture))
		return false;
	GifImage image;
	image.rect = rect;
	image.delay = (uint16)std::min(frame->end - frame->start, kLongest);
	image.clearAfter = clearAfter;
	image.picture = &picture;
	if (!fStream.Put(image))
		return _Fail(fStream.Error());
	fShown.swap(frame->picture);
	fCleared = clearAfter ? rect : FrameRect();
	fWritten++;
	return true;
}

uint32 GifWriter::_Shown(uint32 x, uint32 y) const
{
	return Holds(fCleared, x, y) ? kTransparent
		: fShown[(size_t)y * fWidth + x];
}

// Where the frame differs from what viewers hold: within what it changed
// and what the frame before cleared.
FrameRect GifWriter::_Drawn(const Pending& frame) const
{
	FrameRect region = Union(frame.changed, fCleared);
	FrameRect drawn;
	for (uint32 y = region.top; y < region.bottom; y++) {
		const uint32* row = frame.picture.data() + (size_t)y * fWidth;
		for (uint32 x = region.left; x < region.right; x++) {
			if (row[x] != _Shown(x, y))
				Include(&drawn, x, y);
		}
	}
	return drawn;
}

// Where the next frame makes transparent what this one shows opaque: a
// transparent pixel drawn over leaves what is below, so this frame must
// be cleared after it shows.
FrameRect GifWriter::_Cleared(const Pending& frame, const Pending& next) const
{
	FrameRect cleared;
	const FrameRect& region = next.changed;
	for (uint32 y = region.top; y < region.bottom; y++) {
		size_t row = (size_t)y * fWidth;
		for (uint32 x = region.left; x < region.right; x++) {
			if (next.picture[row + x] == kTransparent
				&& frame.picture[row + x] != kTransparent) {
				Include(&cleared, x, y);
			}
		}
	}
	return cleared;
}

// The rectangle's colours, row after row; skipUnchanged, those that viewers
// already show transparent. Whether any was.
bool GifWriter::_Colours(const Pending& frame, const FrameRect& rect,
	bool skipUnchanged, std::vector<uint32>* colours) const
{
	colours->resize(Area(rect));
	bool skipped = false;
	size_t i = 0;
	for (uint32 y = rect.top; y < rect.bottom; y++) {
		const uint32* row = frame.picture.data() + (size_t)y * fWidth;
		for (uint32 x = rect.left; x < rect.right; x++) {
			uint32 colour = row[x];
			if (skipUnchanged && colour != kTransparent
				&& colour == _Shown(x, y)) {
				colour = kTransparent;
				skipped = true;
			}
			(*colours)[i++] = colour;
		}
	}
	return skipped;
}

// Exactly where a palette holds the colours, with the unchanged pixels
// skipped or drawn: whichever has fewer runs first, as LZW takes runs best
// (skipped pixels are one of a moving picture, but cut a flat one), the
// other where the first does not fit (a frame of 256 colours has no room
// for the transparent index). Reduced where neither fits, the unchanged
// pixels skipped, so that they are not dithered anew.
bool GifWriter::_Index(const Pending& frame, const FrameRect& rect,
	bool clearAfter, IndexedPicture* picture)
{
	std::vector<uint32> skipping, drawn;
	bool skipped = _Colours(frame, rect, true, &skipping);
	const std::vector<uint32>* first = &skipping;
	const std::vector<uint32>* second = NULL;
	if (skipped) {
		_Colours(frame, rect, false, &drawn);
		first = &drawn;
		second = &skipping;
		if (Runs(skipping) <= Runs(drawn))
			std::swap(first, second);
	}
	if (_IndexExactly(*first, clearAfter, picture)
		|| (second != NULL && _IndexExactly(*second, clearAfter, picture))) {
		return true;
	}
	std::string error;
	if (!Quantise(skipping, rect.right - rect.left, rect.bottom - rect.top,
			fSettings.threads, picture, &error)) {
		return _Fail(error);
	}
	fReduced.push_back(frame.index);
	return true;
}

bool GifWriter::_IndexExactly(const std::vector<uint32>& colours,
	bool clearAfter, IndexedPicture* picture) const
{
	if (fHasGlobal && fGlobal.Index(colours, &picture->indices)) {
		picture->local = false;
		picture->transparent = fGlobal.TransparentIndex();
		return true;
	}
	GifPalette local;
	if (!local.AddAll(colours))
		return false;
	// A cleared frame names a transparent index where it can: viewers that
	// clear to the background colour otherwise paint it opaque.
	if (clearAfter)
		local.Add(kTransparent);
	local.Index(colours, &picture->indices);
	picture->local = true;
	picture->colours = local.Colours();
	picture->transparent = local.TransparentIndex();
	return true;
}
