// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ApngWriter.h"

#include "PngWriter.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

enum {
	kDisposeNone = 0,
	kBlendSource = 0
};

FrameRect Whole(const BitmapStream& canvas)
{
	FrameRect rect;
	rect.right = (uint32)canvas.width;
	rect.bottom = (uint32)canvas.height;
	return rect;
}

uint64 Area(const FrameRect& rect)
{
	return (uint64)(rect.right - rect.left) * (rect.bottom - rect.top);
}

const uint64 kNanoseconds = 1000000000;

// The 16-bit fraction nearest to nanoseconds, its denominator as large as
// the numerator allows (over 18 hours: 65535 s).
void NearestDelay(uint64 nanoseconds, uint16* numerator, uint16* denominator)
{
	uint64 below = nanoseconds == 0 ? 0xFFFF
		: (uint64)((unsigned __int128)0xFFFF * kNanoseconds / nanoseconds);
	uint64 chosen = below < 1 ? 1 : below > 0xFFFF ? 0xFFFF : below;
	uint64 count = (uint64)(((unsigned __int128)nanoseconds * chosen
		+ kNanoseconds / 2) / kNanoseconds);
	*numerator = (uint16)(count > 0xFFFF ? 0xFFFF : count);
	*denominator = (uint16)chosen;
}

// The form as ffmpeg (5.1, and what is built on it) decodes animated PNGs
// right: it refuses grey of one bit, which two bits hold as exactly.
PngForm ApngForm(const PngForm& form)
{
	PngForm wider = form;
	if (form.colourType == kPngGrey && form.bitDepth == 1) {
		wider.bitDepth = 2;
		wider.key[0] *= 3;
	}
	return wider;
}

}	// namespace


ApngWriter::ApngWriter(BDataIO* destination, const PngSettings& settings)
	:
	fWriter(destination),
	fSettings(settings),
	fFrames(0),
	fSequence(0)
{
}

bool ApngWriter::Begin(int32 width, int32 height, const PngForm& form,
	uint32 frames, uint32 plays)
{
	fForm = ApngForm(form);
	fFrames = frames;
	std::vector<uint8> animation;
	Put32(&animation, frames);
	Put32(&animation, plays);
	if (!WritePngHead(width, height, fForm, &fWriter)
		|| !fWriter.Chunk("acTL", animation)) {
		return _Fail("write failed");
	}
	return true;
}

bool ApngWriter::Add(const AnimationFrame& frame)
{
	if (!fError.empty())
		return false;
	if (fSequence == 0)
		return _WriteFirst(frame);

	// A rectangle of at most half the canvas (or the whole) has data
	// enough less that the whole is not worth a try: it is written as it
	// is compressed. Below 8 bits a sample, ffmpeg places a rectangle
	// right only from the canvas's first column.
	FrameRect rect = frame.changed;
	if (fForm.bitDepth < 8)
		rect.left = 0;
	FrameRect whole = Whole(frame.canvas);
	std::string error;
	auto compressed = [&](const FrameRect& part, Pieces* data) {
		return CompressPngData(PartOf(frame.canvas, part), fForm, fSettings,
			[data](const uint8* bytes, size_t length) {
				data->emplace_back(bytes, bytes + length);
				return true;
			}, &error);
	};
	if (Area(rect) == Area(whole) || 2 * Area(rect) <= Area(whole)) {
		if (!_Control(frame, rect)
			|| !CompressPngData(PartOf(frame.canvas, rect), fForm, fSettings,
				[this](const uint8* data, size_t length) {
					return fWriter.FrameData(&fSequence, data, length);
				}, &error)) {
			return _Fail(error);
		}
		return true;
	}

	Pieces data;
	Pieces wholeData;
	if (!compressed(rect, &data) || !compressed(whole, &wholeData))
		return _Fail(error);
	if (TotalLength(wholeData) < TotalLength(data)) {
		rect = whole;
		data.swap(wholeData);
	}
	if (!_Control(frame, rect))
		return _Fail(error);
	for (const std::vector<uint8>& piece : data) {
		if (!fWriter.FrameData(&fSequence, piece.data(), piece.size()))
			return _Fail(error);
	}
	return true;
}

bool ApngWriter::Finish()
{
	if (!fError.empty())
		return false;
	if (!fWriter.Chunk("IEND", NULL, 0))
		return _Fail("");
	return true;
}

// A failed write is told by its status; anything else by its words.
bool ApngWriter::_Fail(const std::string& error)
{
	fError = fWriter.Status() != B_OK ? "write failed"
		: "cannot encode the frames: " + error;
	return false;
}

// The default image is the first frame: its fcTL comes before IDAT.
bool ApngWriter::_WriteFirst(const AnimationFrame& frame)
{
	std::string error;
	if (!_Control(frame, Whole(frame.canvas))
		|| !CompressPngData(frame.canvas, fForm, fSettings,
			[this](const uint8* data, size_t length) {
				return fWriter.ImageData(data, length);
			}, &error)) {
		return _Fail(error);
	}
	return true;
}

bool ApngWriter::_Control(const AnimationFrame& frame, const FrameRect& rect)
{
	uint16 numerator, denominator;
	fDelays.Next(frame.duration, &numerator, &denominator);
	std::vector<uint8> control;
	Put32(&control, fSequence++);
	Put32(&control, rect.right - rect.left);
	Put32(&control, rect.bottom - rect.top);
	Put32(&control, rect.left);
	Put32(&control, rect.top);
	Put16(&control, numerator);
	Put16(&control, denominator);
	control.push_back(kDisposeNone);
	control.push_back(kBlendSource);
	return fWriter.Chunk("fcTL", control);
}


void ApngDelays::Next(const FrameDuration& duration, uint16* numerator,
	uint16* denominator)
{
	if (duration.denominator == 0) {
		*numerator = 0;
		*denominator = 1;
		return;
	}
	uint64 divisor = std::gcd(duration.numerator, duration.denominator);
	uint64 exactNumerator = duration.numerator / divisor;
	uint64 exactDenominator = duration.denominator / divisor;
	if (fOwedNanoseconds == 0 && exactNumerator <= 0xFFFF
		&& exactDenominator <= 0xFFFF) {
		*numerator = (uint16)exactNumerator;
		*denominator = (uint16)exactDenominator;
		return;
	}
	unsigned __int128 exact = ((unsigned __int128)duration.numerator
		* kNanoseconds + duration.denominator / 2) / duration.denominator;
	__int128 wanted = (__int128)std::min<unsigned __int128>(exact, INT64_MAX)
		+ fOwedNanoseconds;
	uint64 target = wanted < 0 ? 0 : (uint64)wanted;
	NearestDelay(target, numerator, denominator);
	uint64 given = (uint64)(((unsigned __int128)*numerator * kNanoseconds
		+ *denominator / 2) / *denominator);
	fOwedNanoseconds = (int64)(wanted - (__int128)given);
}
