// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "AnimatedPng.h"

#include "PlaybackReport.h"

#include "Reports.h"
#include "conversion/InputDecoder.h"
#include "io/Input.h"
#include "io/OutputFile.h"
#include "io/PictureOutput.h"
#include "png/ApngWriter.h"

#include <TranslatorFormats.h>

namespace {

// A played frame as the writer takes it.
AnimationFrame FrameOf(const Frame& frame)
{
	// The whole canvas goes along with the rectangle that changed. The duration stays a fraction,
	// so nothing is rounded here: 3 ticks at 100 per second are 30 ms.
	AnimationFrame out;
	out.canvas = { (int32)frame.width, (int32)frame.height,
		frame.bytesPerRow, B_RGBA32, frame.bits };
	out.changed.left = frame.changed.left;
	out.changed.top = frame.changed.top;
	out.changed.right = frame.changed.right;
	out.changed.bottom = frame.changed.bottom;
	out.duration = { frame.ticks, frame.ticksPerSecond };
	return out;
}

}	// namespace


// Two playbacks are needed because Begin wants the pixel form, the frame count and the play count
// before the first frame is written, and these are known only once the animation has been played
// through.
bool WriteApng(InputDecoder* source, BDataIO* destination,
	const PngSettings& settings, const PlaybackOptions& bounds,
	ApngOutcome* outcome)
{
	int threads = PngThreads(settings);

	// The first pass looks at the first frame whole and at what each
	// later one changes: together, every pixel any frame shows.
	PngFormSurvey survey;
	outcome->playback = source->Play([&](const Frame& frame) {
		AnimationFrame played = FrameOf(frame);
		survey.Add(PartOf(played.canvas, played.changed), threads);
		return true;
	}, bounds);
	// Refers to the result kept in outcome; the second playback gets a variable of its own, so the
	// caller sees how the first one ended.
	const PlaybackResult& first = outcome->playback;
	if (first.end == kPlaybackRefused || first.frames == 0) {
		outcome->error = first.error.empty()
			? "not an animation the playback can play" : first.error;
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
	PlaybackResult second = source->Play([&](const Frame& frame) {
		// The frame count has already been given to Begin, so an extra frame cannot be taken: with
		// 10 announced, index 10 is refused and the playback stops.
		tooMany = frame.index >= first.frames;
		return !tooMany && writer.Add(FrameOf(frame));
	}, bounds);
	// Checked before the counts, as a worker that fails midway would otherwise be reported as a
	// playback with fewer frames.
	if (!source->Failure().empty()) {
		outcome->error = source->Failure();
		return false;
	}
	if (tooMany) {
		outcome->error = "cannot encode the frames: the second playback gave"
			" more frames than the first";
		return false;
	}
	// A failed Add also stops the playback early; the writer's own error is then the one to
	// report.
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

std::string ConvertAnimation(const RunContext& run, const std::string& input,
	const std::string& output, const PngSettings& settings,
	std::string* done, std::string* detail)
{
	Input reader;
	std::string failure = OpenInput(input, output, run.taken, &reader);
	if (!failure.empty())
		return failure;

	// If the conversion returns before Commit, the destructor removes the temporary file and the
	// final name is never touched.
	OutputFile file;
	PictureOutput standardOutput(run.pictureOutput);
	BDataIO* destination = &standardOutput;
	if (output != "-") {
		status_t status = file.Open(output);
		if (status != B_OK)
			return WriteFailure(output, status);
		destination = &file.File();
	}

	ApngOutcome outcome;
	InputDecoder decoder(run, &reader);
	if (!WriteApng(&decoder, destination, settings, run.playback,
			&outcome)) {
		// A failed write is reported against the output, before any fault of the input is looked
		// at.
		if (outcome.writeStatus != B_OK)
			return WriteFailure(output, outcome.writeStatus);
		if (!decoder.Failure().empty())
			return ReportLine(input, decoder.Failure());
		if (outcome.playback.end == kPlaybackRefused)
			return ReportLine(input,
				"the playback cannot play it: " + outcome.error);
		return ReportLine(output, outcome.error);
	}
	if (output != "-") {
		status_t status = file.Commit();
		if (status != B_OK)
			return WriteFailure(output, status);
	}

	const PlaybackResult& played = outcome.playback;
	if (done != NULL) {
		*done = output + " (" + Dimensions(played.width, played.height) + ", "
			+ FrameCount(played.frames) + ", plays "
			+ Plays(played.plays) + ")";
	}
	if (detail != NULL) {
		// Seeking to the end gives the size but moves the input's position, so this has to wait
		// until both playbacks are over.
		off_t size = reader.Stream()->Seek(0, SEEK_END);
		*detail = ReportLine(input, std::to_string((long long)size)
			+ " bytes, played by the host: " + std::to_string(played.playTime)
			+ " ms");
	}
	std::string cut = CutShort(played);
	// A playback cut short still leaves a complete file of the frames played, already committed;
	// the returned line tells the user about the cut.
	if (!cut.empty()) {
		return ReportLine(input, cut + "; " + output + " holds the "
			+ FrameCount(played.frames) + " played before that");
	}
	return "";
}
