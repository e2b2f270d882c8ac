// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ApngWriter.h"

#include "PngChunks.h"
#include "PngForm.h"

#include <TranslatorFormats.h>

#include <numeric>
#include <vector>

namespace {

// Writes an animation as one animated PNG in two passes over the same stream. The first pass
// surveys the pixels to settle one PNG form and counts the frames, since both go out ahead of the
// image data. The second hands its frames to a FrameWriter, which writes each fcTL and then the
// compressed data. The stream must return to its starting position in between, and the two passes
// must agree on the number of frames.
enum {
	kDisposeNone = 0,
	kBlendSource = 0
};

// The rectangle of the frame's canvas as a picture of its own.
BitmapStream Part(const Frame& frame, const PlaybackRect& rect)
{
	BitmapStream stream;
	stream.width = (int32)(rect.right - rect.left);
	stream.height = (int32)(rect.bottom - rect.top);
	stream.rowBytes = frame.bytesPerRow;
	stream.colors = B_RGBA32;
	// No pixels are copied: the stream points into the frame's bits and keeps the canvas's row
	// length. With 400 bytes per row, left 10 and top 2 start at 2 * 400 + 10 * 4 = 840.
	stream.pixels = frame.bits + (size_t)rect.top * frame.bytesPerRow
		+ (size_t)rect.left * 4;
	return stream;
}

PlaybackRect Whole(const Frame& frame)
{
	// Sets right and bottom alone, so it relies on a new PlaybackRect having left and top at 0.
	PlaybackRect rect;
	rect.right = frame.width;
	rect.bottom = frame.height;
	return rect;
}

uint64 Area(const PlaybackRect& rect)
{
	// Widened before multiplying: 70000 x 70000 is 4.9 billion, more than 32 bits hold.
	return (uint64)(rect.right - rect.left) * (rect.bottom - rect.top);
}

// Writes the frames as they come, in one form chosen before.
class FrameWriter {
public:
	FrameWriter(PngChunkWriter* writer, const PngForm& form,
		const PngSettings& settings, uint32 frames)
		: fWriter(writer), fForm(form), fSettings(settings), fFrames(frames) {}

	const std::string& Error() const { return fError; }

	bool Write(const Frame& frame)
	{
		// acTL has already announced fFrames, so with 5 frames the indexes 0 to 4 are accepted and
		// 5 is an error.
		if (frame.index >= fFrames) {
			fError = "the second playback gave more frames than the first";
			return false;
		}
		if (frame.index == 0)
			return _WriteFirst(frame);

		// A rectangle of at most half the canvas (or the whole) has data
		// enough less that the whole is not worth a try: it is written as
		// it is compressed.
		PlaybackRect rect = frame.changed;
		PlaybackRect whole = Whole(frame);
		// On a canvas of 100 x 100, a rectangle of 50 x 100 is written directly, while one of 60 x
		// 100 is compressed both ways.
		if (Area(rect) == Area(whole) || 2 * Area(rect) <= Area(whole)) {
			return _Control(frame, rect)
				&& CompressPngData(Part(frame, rect), fForm, fSettings,
					[this](const uint8* data, size_t length) {
						return fWriter->FrameData(&fSequence, data, length);
					}, &fError);
		}

		// Both results wait in memory because fcTL, which precedes the data, must state the
		// rectangle that won.
		Pieces data;
		Pieces wholeData;
		if (!_Compress(frame, rect, &data)
			|| !_Compress(frame, whole, &wholeData)) {
			return false;
		}
		// A tie keeps the rectangle. Rectangle and data change together, or fcTL would give a size
		// that the data does not have.
		if (TotalLength(wholeData) < TotalLength(data)) {
			rect = whole;
			data.swap(wholeData);
		}
		if (!_Control(frame, rect))
			return false;
		for (const std::vector<uint8>& piece : data) {
			if (!fWriter->FrameData(&fSequence, piece.data(), piece.size()))
				return false;
		}
		return true;
	}

private:
	// The default image is the first frame: its fcTL comes before IDAT.
	bool _WriteFirst(const Frame& frame)
	{
		if (!_Control(frame, Whole(frame)))
			return false;
		BitmapStream stream = Part(frame, Whole(frame));
		return CompressPngData(stream, fForm, fSettings,
			[this](const uint8* data, size_t length) {
				return fWriter->ImageData(data, length);
			}, &fError);
	}

	bool _Compress(const Frame& frame, const PlaybackRect& rect, Pieces* data)
	{
		BitmapStream stream = Part(frame, rect);
		return CompressPngData(stream, fForm, fSettings,
			[data](const uint8* bytes, size_t length) {
				data->emplace_back(bytes, bytes + length);
				return true;
			}, &fError);
	}

	bool _Control(const Frame& frame, const PlaybackRect& rect)
	{
		uint16 numerator, denominator;
		ApngDelay(frame.duration, &numerator, &denominator);
		std::vector<uint8> control;
		// fcTL and fdAT share one run of sequence numbers, so this counter is the one whose
		// address FrameData gets.
		Put32(&control, fSequence++);
		Put32(&control, rect.right - rect.left);
		Put32(&control, rect.bottom - rect.top);
		Put32(&control, rect.left);
		Put32(&control, rect.top);
		Put16(&control, numerator);
		Put16(&control, denominator);
		// Nothing is disposed of and the pixels replace what is there, alpha included, so the
		// canvas outside the rectangle carries over from the frame before.
		control.push_back(kDisposeNone);
		control.push_back(kBlendSource);
		return fWriter->Chunk("fcTL", control);
	}

	PngChunkWriter* fWriter;
	const PngForm& fForm;
	const PngSettings& fSettings;
	uint32 fFrames;
	uint32 fSequence = 0;
	std::string fError;
};

}	// namespace


void ApngDelay(uint32 milliseconds, uint16* numerator, uint16* denominator)
{
	// 1500 ms has the divisor 500 and becomes 3/2; 0 ms has the divisor 1000 and becomes 0/1.
	uint32 divisor = std::gcd(milliseconds, 1000u);
	if (milliseconds / divisor <= 0xFFFF) {
		*numerator = (uint16)(milliseconds / divisor);
		*denominator = (uint16)(1000 / divisor);
		return;
	}
	// The largest denominator that keeps the numerator within 16 bits. For 65537 ms it is 999, and
	// the numerator rounds to 65471; for 100000000 ms it is raised from 0 to 1, and the numerator
	// is capped at 65535.
	uint64 below = 0xFFFFULL * 1000 / milliseconds;
	uint64 chosen = below < 1 ? 1 : below > 0xFFFF ? 0xFFFF : below;
	uint64 count = ((uint64)milliseconds * chosen + 500) / 1000;
	*numerator = (uint16)(count > 0xFFFF ? 0xFFFF : count);
	*denominator = (uint16)chosen;
}

bool WriteApng(BPositionIO* source, BDataIO* destination,
	const PngSettings& settings, ApngOutcome* outcome)
{
	int threads = PngThreads(settings);

	// The first pass looks at the first frame whole and at what each
	// later one changes: together, every pixel any frame shows.
	off_t start = source->Position();
	PngFormSurvey survey;
	outcome->playback = Play(source, [&](const Frame& frame) {
		survey.Add(Part(frame, frame.changed), threads);
		return true;
	});
	const PlaybackResult& first = outcome->playback;
	// Other endings go on with the frames played so far.
	if (first.end == kPlaybackRefused || first.frames == 0) {
		outcome->error = first.error.empty()
			? "not an animation the playback can play" : first.error;
		return false;
	}
	PngForm form = survey.Form();

	if (source->Seek(start, SEEK_SET) != start) {
		outcome->error = "cannot read it a second time";
		return false;
	}
	PngChunkWriter writer(destination);
	std::vector<uint8> animation;
	Put32(&animation, first.frames);
	Put32(&animation, first.plays);
	if (!WritePngHead((int32)first.width, (int32)first.height, form, &writer)
		|| !writer.Chunk("acTL", animation)) {
		outcome->writeStatus = writer.Status();
		outcome->error = "write failed";
		return false;
	}
	FrameWriter frames(&writer, form, settings, first.frames);
	PlaybackResult second = Play(source, [&](const Frame& frame) {
		return frames.Write(frame);
	});
	bool written = frames.Error().empty() && writer.Status() == B_OK;
	// The count in acTL cannot be taken back, so a shorter second pass fails before IEND is
	// written.
	if (written && second.frames != first.frames) {
		outcome->error = "the second playback gave fewer frames than the first";
		return false;
	}
	if (written)
		written = writer.Chunk("IEND", NULL, 0);
	if (written)
		return true;
	outcome->writeStatus = writer.Status();
	outcome->error = writer.Status() != B_OK ? "write failed"
		: "cannot encode the frames: " + frames.Error();
	return false;
}
