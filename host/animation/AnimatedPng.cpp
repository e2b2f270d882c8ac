// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "AnimatedPng.h"

#include "png/ApngWriter.h"

#include <TranslatorFormats.h>

namespace {

// A played frame as the writer takes it.
ApngFrame FrameOf(const Frame& frame)
{
	ApngFrame out;
	out.canvas = { (int32)frame.width, (int32)frame.height,
		frame.bytesPerRow, B_RGBA32, frame.bits };
	out.changed.left = frame.changed.left;
	out.changed.top = frame.changed.top;
	out.changed.right = frame.changed.right;
	out.changed.bottom = frame.changed.bottom;
	out.duration = frame.duration;
	return out;
}

}	// namespace


bool WriteApng(BPositionIO* source, BDataIO* destination,
	const PngSettings& settings, ApngOutcome* outcome)
{
	int threads = PngThreads(settings);

	// The first pass looks at the first frame whole and at what each
	// later one changes: together, every pixel any frame shows.
	off_t start = source->Position();
	PngFormSurvey survey;
	outcome->playback = Play(source, [&](const Frame& frame) {
		ApngFrame played = FrameOf(frame);
		survey.Add(PartOf(played.canvas, played.changed), threads);
		return true;
	});
	const PlaybackResult& first = outcome->playback;
	if (first.end == kPlaybackRefused || first.frames == 0) {
		outcome->error = first.error.empty()
			? "not an animation the playback can play" : first.error;
		return false;
	}

	if (source->Seek(start, SEEK_SET) != start) {
		outcome->error = "cannot read it a second time";
		return false;
	}
	ApngWriter writer(destination, settings);
	if (!writer.Begin((int32)first.width, (int32)first.height, survey.Form(),
			first.frames, first.plays)) {
		outcome->writeStatus = writer.WriteStatus();
		outcome->error = writer.Error();
		return false;
	}
	bool tooMany = false;
	PlaybackResult second = Play(source, [&](const Frame& frame) {
		tooMany = frame.index >= first.frames;
		return !tooMany && writer.Add(FrameOf(frame));
	});
	if (tooMany) {
		outcome->error = "cannot encode the frames: the second playback gave"
			" more frames than the first";
		return false;
	}
	if (writer.Error().empty() && second.frames != first.frames) {
		outcome->error = "the second playback gave fewer frames than the first";
		return false;
	}
	if (writer.Finish())
		return true;
	outcome->writeStatus = writer.WriteStatus();
	outcome->error = writer.Error();
	return false;
}
