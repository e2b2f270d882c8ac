// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "AnimatedOutput.h"

#include "PlaybackReport.h"
#include "PlayedFiles.h"

#include "Reports.h"
#include "conversion/InputDecoder.h"
#include "io/OutputBudget.h"
#include "png/WriteAll.h"

// Plays an animation twice and writes it as one file. In WriteAnimation the first playback only
// lets the writer survey the frames; its result, with the frame count, goes to Begin, and the
// second playback adds the frames before Finish. Both playbacks must give the same number of
// frames, or the conversion fails. ConvertAnimation opens the files, puts a size bound and, where
// needed, a memory spool between writer and destination, and turns the outcome into a report line.
bool WriteAnimation(InputDecoder* source, AnimationWriter* writer,
	const PlaybackOptions& bounds, AnimationOutcome* outcome)
{
	outcome->playback = source->Play([&](const Frame& frame) {
		writer->Survey(FrameOf(frame));
		return true;
	}, bounds);
	const PlaybackResult& first = outcome->playback;
	if (!source->Failure().empty()) {
		outcome->error = source->Failure();
		return false;
	}
	if (first.end == kPlaybackRefused || first.frames == 0) {
		outcome->error = first.error.empty()
			? "not an animation the playback can play" : first.error;
		return false;
	}

	bool tooMany = false;
	PlaybackResult second;
	if (writer->Begin(first)) {
		second = source->Play([&](const Frame& frame) {
			// Indexes start at 0: after a first playback of 10 frames, index 10 is one too many,
			// and returning false ends the playback.
			tooMany = frame.index >= first.frames;
			return !tooMany && writer->Add(FrameOf(frame));
		}, bounds);
	}
	// Asked before the frame counts are compared, since a failed worker can also leave the second
	// playback short.
	if (!source->Failure().empty()) {
		outcome->error = source->Failure();
		return false;
	}
	if (tooMany) {
		outcome->error = "cannot encode the frames: the second playback gave"
			" more frames than the first";
		return false;
	}
	// A writer that fails ends the playback early too, so the counts are compared only when it
	// reports no error.
	if (writer->Error().empty() && second.frames != first.frames) {
		outcome->error = "the second playback gave fewer frames than the first";
		return false;
	}
	if (writer->Error().empty() && writer->Finish()) {
		outcome->loss = writer->Loss();
		return true;
	}
	outcome->writeStatus = writer->WriteStatus();
	outcome->error = writer->Error();
	return false;
}

std::string ConvertAnimation(const RunContext& run, const std::string& input,
	const std::string& output, AnimatedFormat format,
	const PngSettings& settings, std::string* done, std::string* detail)
{
	PlayedFiles files(run);
	std::string failure = files.Open(input, output);
	if (!failure.empty())
		return failure;
	Input& reader = files.Reader();
	uint64 inputBytes = reader.Size();
	OutputBudget budget(OutputBound(inputBytes, run.maxOutput));
	// A header written again at the end needs a position: where the
	// destination has none (standard output, a pipe), the file is made in
	// memory, within the bound as it grows, and written whole at the end.
	BPositionIO* positioned = dynamic_cast<BPositionIO*>(files.Destination());
	BMallocIO spool;
	bool spooled = AnimatedFormatRewritesHeader(format)
		&& (positioned == NULL || positioned->Position() < 0);
	// The writer sees only this wrapper, so the budget applies to the spool as well as to the real
	// destination.
	BoundedOutput bounded(spooled ? &spool : files.Destination(), &budget);

	std::unique_ptr<AnimationWriter> writer = MakeAnimationWriter(format,
		&bounded, settings);
	AnimationOutcome outcome;
	InputDecoder decoder(run, &reader);
	if (!WriteAnimation(&decoder, writer.get(), run.playback, &outcome)) {
		// The order sets which cause is named: a decoder failure first, then the bound, even if a
		// write status was recorded as well.
		if (!decoder.Failure().empty())
			return ReportLine(input, decoder.Failure());
		if (budget.Exceeded()) {
			// Without the spool, direct output has already received bytes, hence "cut short";
			// otherwise the destination got nothing whole.
			return ReportLine(output, (files.IsDirect() && !spooled
				? "cut short: it passed " : "not written: it would pass ")
				+ OutputBoundText(budget, inputBytes));
		}
		if (outcome.writeStatus != B_OK)
			return WriteFailure(output, outcome.writeStatus);
		if (outcome.playback.end == kPlaybackRefused)
			return ReportLine(input,
				"the playback cannot play it: " + outcome.error);
		return ReportLine(output, outcome.error);
	}
	if (spooled) {
		// This goes past the bounded wrapper because the spooled bytes were counted as the writer
		// produced them.
		status_t status = WriteAll(files.Destination(), spool.Buffer(),
			spool.BufferLength());
		if (status != B_OK)
			return WriteFailure(output, status);
	}
	// Comes after the spool is written out, and the failure returns above skip it, so an
	// incomplete file is not committed.
	failure = files.Commit();
	if (!failure.empty())
		return failure;

	const PlaybackResult& played = outcome.playback;
	if (done != NULL) {
		*done = output + " (" + Dimensions(played.width, played.height) + ", "
			+ FrameCount(played.frames) + ", plays "
			+ Plays(played.plays)
			+ (outcome.loss.empty() ? "" : "; " + outcome.loss) + ")";
	}
	if (detail != NULL) {
		*detail = ReportLine(input, std::to_string(inputBytes)
			+ " bytes, played by the host: " + std::to_string(played.playTime)
			+ " ms");
	}
	std::string cut = CutShort(played);
	// The file is committed and done and detail are filled by now, so a non-empty return does not
	// always mean that no file was made.
	if (!cut.empty()) {
		return ReportLine(input, cut + "; " + output + " holds the "
			+ FrameCount(played.frames) + " played before that");
	}
	return "";
}
