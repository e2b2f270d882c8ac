// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ApngWriter.h"

#include "PngWriter.h"

#include <numeric>
#include <vector>

namespace {

enum {
	kDisposeNone = 0,
	kBlendSource = 0
};

ApngRect Whole(const BitmapStream& canvas)
{
	ApngRect rect;
	rect.right = (uint32)canvas.width;
	rect.bottom = (uint32)canvas.height;
	return rect;
}

uint64 Area(const ApngRect& rect)
{
	return (uint64)(rect.right - rect.left) * (rect.bottom - rect.top);
}

}	// namespace


BitmapStream PartOf(const BitmapStream& canvas, const ApngRect& rect)
{
	BitmapStream part = canvas;
	part.width = (int32)(rect.right - rect.left);
	part.height = (int32)(rect.bottom - rect.top);
	part.pixels = canvas.pixels + (size_t)rect.top * canvas.rowBytes
		+ (size_t)rect.left * 4;
	return part;
}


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
	fForm = form;
	fFrames = frames;
	std::vector<uint8> animation;
	Put32(&animation, frames);
	Put32(&animation, plays);
	if (!WritePngHead(width, height, form, &fWriter)
		|| !fWriter.Chunk("acTL", animation)) {
		return _Fail("write failed");
	}
	return true;
}

bool ApngWriter::Add(const ApngFrame& frame)
{
	if (!fError.empty())
		return false;
	if (fSequence == 0)
		return _WriteFirst(frame);

	// A rectangle of at most half the canvas (or the whole) has data
	// enough less that the whole is not worth a try: it is written as it
	// is compressed.
	ApngRect rect = frame.changed;
	ApngRect whole = Whole(frame.canvas);
	std::string error;
	auto compressed = [&](const ApngRect& part, Pieces* data) {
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
bool ApngWriter::_WriteFirst(const ApngFrame& frame)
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

bool ApngWriter::_Control(const ApngFrame& frame, const ApngRect& rect)
{
	uint16 numerator, denominator;
	ApngDelay(frame.duration, &numerator, &denominator);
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


void ApngDelay(uint32 milliseconds, uint16* numerator, uint16* denominator)
{
	uint32 divisor = std::gcd(milliseconds, 1000u);
	if (milliseconds / divisor <= 0xFFFF) {
		*numerator = (uint16)(milliseconds / divisor);
		*denominator = (uint16)(1000 / divisor);
		return;
	}
	uint64 below = 0xFFFFULL * 1000 / milliseconds;
	uint64 chosen = below < 1 ? 1 : below > 0xFFFF ? 0xFFFF : below;
	uint64 count = ((uint64)milliseconds * chosen + 500) / 1000;
	*numerator = (uint16)(count > 0xFFFF ? 0xFFFF : count);
	*denominator = (uint16)chosen;
}
