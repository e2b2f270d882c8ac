// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Animation.h"

#include "AnimatedPng.h"
#include "png/PngWriter.h"
#include "conversion/Input.h"
#include "conversion/OutputFile.h"
#include "png/WriteAll.h"

#include <Entry.h>
#include <Playback.h>
#include <TranslatorFormats.h>

#include <stdio.h>

#include <vector>

namespace {

// Why the playback did not go through the whole animation; empty when it
// did.
std::string CutShort(const PlaybackResult& result)
{
	// A finished pass counts as whole, just like a finished playback, so both give the empty text
	// that callers test for. The other cases give a phrase without a file name or full stop, since
	// callers put it inside a longer line.
	switch (result.end) {
		case kPlaybackComplete:
		case kPlaybackPassComplete:
			return "";
		case kPlaybackFault:
			return "the decoder failed (" + result.error + ")";
		case kPlaybackFrameCeiling:
			return "the playback stopped at its ceiling of "
				+ std::to_string(kMaxPlaybackFrames) + " frames";
		case kPlaybackTimeCeiling:
			// Play time is counted in milliseconds and an hour has 3600000 of them; the division
			// drops any part of an hour.
			return "the playback stopped at its ceiling of "
				+ std::to_string(kMaxPlaybackTime / 3600000)
				+ " hours of play time";
		case kPlaybackWorkCeiling:
			return "the playback stopped: the decoder worked on without"
				" showing a new frame";
		// ExportFrames and PlaybackSummary return on kPlaybackRefused before they ask, so a
		// refusal from them does not end up here.
		default:
			return std::string("the playback ended: ")
				+ PlaybackEndText(result.end);
	}
}

std::string FrameCount(uint32 frames)
{
	return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

std::string Plays(uint32 plays)
{
	return plays == kPlayForever ? "endless" : std::to_string(plays);
}

// The number, at least four digits wide.
std::string FrameNumber(uint32 number, int digits)
{
	// A uint32 has at most ten digits, so sixteen bytes hold the widest number and its terminator.
	char text[16];
	snprintf(text, sizeof(text), "%0*u", digits, number);
	return text;
}

// The width that gives every frame of a run the same number of digits, so that names sort in play
// order. 9999 frames keep four; 12000 pass the limit 10000 but not 100000, which gives five.
int DigitsFor(uint32 frames)
{
	int digits = 4;
	// The bound of ten digits ends the loop before a limit that has overflowed 32 bits could be
	// used: frames is compared with 1000000000 at nine digits, and the next test fails on digits.
	for (uint32 limit = 10000; frames >= limit && digits < 10; limit *= 10)
		digits++;
	return digits;
}

// Standard output as a stream, for an animation written to "-".
class PictureStream : public BDataIO {
public:
	ssize_t Write(const void* buffer, size_t size) override
		{ return WritePictureOutput(buffer, size); }
};

}	// namespace


std::string FramesName(const std::string& input)
{
	size_t slash = input.rfind('/');
	std::string leaf = slash == std::string::npos ? input
		: input.substr(slash + 1);
	size_t dot = leaf.rfind('.');
	// A dot at the very start belongs to the name, so ".hidden" stays whole. Only the last
	// extension goes: "a/b.tar.gz" gives "b.tar".
	if (dot != std::string::npos && dot > 0)
		leaf.resize(dot);
	return leaf;
}

std::string ExportFrames(const std::string& input,
	const std::string& directory, const PngSettings& settings,
	std::string* done)
{
	Input reader;
	status_t status = reader.Open(input);
	if (status != B_OK)
		return ReadFailure(input, status);
	std::string name = FramesName(input);
	// "frames/" names its files frames/NAME-0001.png.
	std::string folder = directory;
	// Stops at one character so that the root directory "/" is not stripped to nothing.
	while (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	std::string prefix = folder + "/" + name + "-";

	// Named with four digits as they come; more frames than that widen
	// every name once the count is known.
	std::vector<uint32> durations;
	std::string failure;
	// The callback can only tell the playback to go on or stop, so a reason for stopping is left
	// in failure, which is looked at before the playback's own result.
	PlaybackResult result = Play(reader.Stream(), [&](const Frame& frame) {
		// The index counts from 0 and the file names from 1.
		std::string path = prefix + FrameNumber(frame.index + 1, 4) + ".png";
		BitmapStream stream = { (int32)frame.width, (int32)frame.height,
			frame.bytesPerRow, B_RGBA32, frame.bits };
		OutputFile file;
		status_t opened = file.Open(path);
		if (opened != B_OK) {
			failure = WriteFailure(path, opened);
			return false;
		}
		std::string error;
		// Tells the two kinds of failure apart: still B_OK when WritePng returns false means that
		// encoding failed, not the destination.
		status_t writeStatus = B_OK;
		if (!WritePng(stream, &file.File(), &error, &writeStatus, settings)) {
			failure = ReportLine(path, writeStatus != B_OK
				? "cannot write: " + StatusText(writeStatus)
				: "cannot encode the PNG: " + error);
			return false;
		}
		status_t committed = file.Commit();
		if (committed != B_OK) {
			failure = WriteFailure(path, committed);
			return false;
		}
		// Recorded only after the commit, so the number of durations equals the number of finished
		// files. The renaming and the table below both count on that.
		durations.push_back(frame.duration);
		return true;
	});
	if (!failure.empty())
		return failure;
	if (result.end == kPlaybackRefused) {
		return ReportLine(input, "the playback cannot play it"
			+ (result.error.empty() ? "" : ": " + result.error));
	}

	uint32 frames = (uint32)durations.size();
	int digits = DigitsFor(frames);
	if (digits > 4) {
		// With 12000 frames, NAME-0001.png becomes NAME-00001.png, so the table must be written
		// after this with the same digits.
		for (uint32 number = 1; number <= frames; number++) {
			std::string from = prefix + FrameNumber(number, 4) + ".png";
			std::string to = prefix + FrameNumber(number, digits) + ".png";
			// Numbers that already fill the width were named right the first time, such as 10000
			// when digits is 5.
			if (from == to)
				continue;
			// The second argument lets the rename replace a file of that name, for instance one
			// left by an earlier export to the same directory.
			status = BEntry(from.c_str()).Rename(to.c_str(), true);
			if (status != B_OK)
				return WriteFailure(to, status);
		}
	}

	std::string table = "frame\tfile\tduration_ms\n";
	// Numbers run from 1 as in the file names, hence the step back by one to index durations.
	for (uint32 number = 1; number <= frames; number++) {
		table += std::to_string(number) + "\t" + name + "-"
			+ FrameNumber(number, digits) + ".png\t"
			+ std::to_string(durations[number - 1]) + "\n";
	}
	std::string tablePath = folder + "/" + name + ".frames.tsv";
	OutputFile tableFile;
	status = tableFile.Open(tablePath);
	if (status == B_OK) {
		status = WriteAll(&tableFile.File(), table.data(), table.size());
		if (status == B_OK)
			status = tableFile.Commit();
	}
	if (status != B_OK)
		return WriteFailure(tablePath, status);

	if (done != NULL) {
		*done = FrameCount(frames) + " of "
			+ Dimensions(result.width, result.height) + " in " + prefix
			+ "*.png, listed in " + tablePath;
	}
	// The files and the table are already in place here, so a text returned from this point
	// reports a partial animation, not a failed export; done has been filled as well.
	std::string cut = CutShort(result);
	if (!cut.empty()) {
		return ReportLine(input, cut + "; written: the " + FrameCount(frames)
			+ " played before that");
	}
	return "";
}

std::string ConvertAnimation(const Conversion& conversion, std::string* done,
	std::string* detail)
{
	const std::string& input = conversion.input;
	const std::string& output = conversion.output;
	bool toStandardOutput = output == "-";
	Input reader;
	std::string failure = OpenInput(conversion, &reader);
	if (!failure.empty())
		return failure;

	status_t status;
	// Declared outside the branch because destination points into it until WriteApng has returned
	// and the file is committed.
	OutputFile file;
	PictureStream standardOutput;
	BDataIO* destination = &standardOutput;
	if (!toStandardOutput) {
		status = file.Open(output);
		if (status != B_OK)
			return WriteFailure(output, status);
		destination = &file.File();
	}

	ApngOutcome outcome;
	if (!WriteApng(reader.Stream(), destination, conversion.png, &outcome)) {
		// A destination failure is reported first, by its status code. A refusal is then blamed on
		// the input, and whatever is left on the output.
		if (outcome.writeStatus != B_OK)
			return WriteFailure(output, outcome.writeStatus);
		if (outcome.playback.end == kPlaybackRefused)
			return ReportLine(input,
				"the playback cannot play it: " + outcome.error);
		return ReportLine(output, outcome.error);
	}
	// Committed only once WriteApng has succeeded; each failure above returns without doing so.
	// Standard output has nothing to commit.
	if (!toStandardOutput) {
		status = file.Commit();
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
		// Seeking to the end yields the size but moves the stream's position, which is harmless
		// now that both playbacks are over.
		off_t size = reader.Stream()->Seek(0, SEEK_END);
		*detail = ReportLine(input, std::to_string((long long)size)
			+ " bytes, played by the host: " + std::to_string(played.playTime)
			+ " ms");
	}
	std::string cut = CutShort(played);
	if (!cut.empty()) {
		return ReportLine(input, cut + "; " + output + " holds the "
			+ FrameCount(played.frames) + " played before that");
	}
	return "";
}

std::string PlaybackSummary(BPositionIO* source)
{
	// Playing starts from the beginning, and the caller may have left the stream anywhere, so a
	// stream that cannot go back is reported as refused.
	if (source->Seek(0, SEEK_SET) != 0)
		return "playback refused: the stream cannot be read again";
	// Accepts every frame without keeping it: only the totals in the result are wanted.
	PlaybackResult result = Play(source, [](const Frame&) { return true; });
	if (result.end == kPlaybackRefused) {
		return "playback refused"
			+ (result.error.empty() ? "" : ": " + result.error);
	}
	std::string summary = "size " + Dimensions(result.width, result.height)
		+ "  frames " + std::to_string(result.frames) + "  time "
		+ std::to_string(result.playTime) + " ms  plays "
		+ Plays(result.plays);
	std::string cut = CutShort(result);
	if (!cut.empty())
		summary += "  cut short: " + cut;
	return summary;
}
