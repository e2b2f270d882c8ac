// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Frames.h"

#include "PlaybackReport.h"

#include "Reports.h"
#include "conversion/InputDecoder.h"
#include "io/Input.h"
#include "io/OutputFile.h"
#include "png/AnimationFrame.h"
#include "png/PngWriter.h"
#include "png/WriteAll.h"

#include <Entry.h>
#include <Playback.h>
#include <TranslatorFormats.h>

#include <stdio.h>

#include <numeric>
#include <vector>

namespace {

// The number, at least four digits wide.
std::string FrameNumber(uint32 number, int digits)
{
	char text[16];
	snprintf(text, sizeof(text), "%0*u", digits, number);
	return text;
}

// A file name as the table holds it: a tab or a line break would end its
// field or its line, so they are written as \t, \n and \r, and a
// backslash as \\, as tab-separated text escapes them.
std::string TableField(const std::string& text)
{
	std::string field;
	for (char c : text) {
		switch (c) {
			case '\\': field += "\\\\"; break;
			case '\t': field += "\\t"; break;
			case '\n': field += "\\n"; break;
			case '\r': field += "\\r"; break;
			default: field += c; break;
		}
	}
	return field;
}

// A duration as the fraction of a second it is, in lowest terms: "1/60",
// "3", "0".
std::string ExactSeconds(const FrameDuration& duration)
{
	uint64 divisor = std::gcd(duration.numerator, duration.denominator);
	if (divisor == 0)
		return "0";
	uint64 numerator = duration.numerator / divisor;
	uint64 denominator = duration.denominator / divisor;
	return std::to_string(numerator)
		+ (denominator == 1 ? "" : "/" + std::to_string(denominator));
}

int DigitsFor(uint32 frames)
{
	int digits = 4;
	for (uint32 limit = 10000; frames >= limit && digits < 10; limit *= 10)
		digits++;
	return digits;
}

// The frames of one input, written as they come: named with four digits,
// and, once the count is known, every name widened when there are more
// frames than that, and the table written.
class FrameFiles {
public:
	FrameFiles(const std::string& directory, const std::string& name,
		const PngSettings& settings)
		:
		fName(name),
		fSettings(settings)
	{
		// "frames/" names its files frames/NAME-0001.png.
		fFolder = directory;
		while (fFolder.size() > 1 && fFolder.back() == '/')
			fFolder.pop_back();
		fPrefix = fFolder + "/" + name + "-";
	}

	const std::string& Failure() const { return fFailure; }
	uint32 Count() const { return (uint32)fDurations.size(); }
	std::string Pattern() const { return fPrefix + "*.png"; }
	std::string TablePath() const
		{ return fFolder + "/" + fName + ".frames.tsv"; }

	bool Write(const Frame& frame)
	{
		std::string path = fPrefix + FrameNumber(frame.index + 1, 4) + ".png";
		BitmapStream stream = { (int32)frame.width, (int32)frame.height,
			frame.bytesPerRow, B_RGBA32, frame.bits };
		OutputFile file;
		status_t opened = file.Open(path);
		if (opened != B_OK)
			return _Fail(WriteFailure(path, opened));
		std::string error;
		status_t writeStatus = B_OK;
		if (!WritePng(stream, &file.File(), &error, &writeStatus, fSettings)) {
			return _Fail(ReportLine(path, writeStatus != B_OK
				? "cannot write: " + StatusText(writeStatus)
				: "cannot encode the PNG: " + error));
		}
		status_t committed = file.Commit();
		if (committed != B_OK)
			return _Fail(WriteFailure(path, committed));
		fDurations.push_back({ frame.ticks, frame.ticksPerSecond });
		return true;
	}

	// Widens the names if need be and writes the table: empty, or the
	// failure's line.
	std::string Finish()
	{
		int digits = DigitsFor(Count());
		if (digits > 4) {
			for (uint32 number = 1; number <= Count(); number++) {
				std::string from = fPrefix + FrameNumber(number, 4) + ".png";
				std::string to = fPrefix + FrameNumber(number, digits)
					+ ".png";
				if (from == to)
					continue;
				status_t status = BEntry(from.c_str()).Rename(to.c_str(),
					true);
				if (status != B_OK)
					return WriteFailure(to, status);
			}
		}
		return _WriteTable(digits);
	}

private:
	// The milliseconds as the frames end to the nearest one, so that
	// they add up to the whole; then the exact duration, in seconds.
	std::string _WriteTable(int digits)
	{
		std::string table = "frame\tfile\tduration_ms\tduration_s\n";
		DurationRounder milliseconds(1000);
		for (uint32 number = 1; number <= Count(); number++) {
			const FrameDuration& duration = fDurations[number - 1];
			table += std::to_string(number) + "\t"
				+ TableField(fName + "-" + FrameNumber(number, digits) + ".png")
				+ "\t" + std::to_string(milliseconds.Next(duration)) + "\t"
				+ ExactSeconds(duration) + "\n";
		}
		OutputFile tableFile;
		status_t status = tableFile.Open(TablePath());
		if (status == B_OK) {
			status = WriteAll(&tableFile.File(), table.data(), table.size());
			if (status == B_OK)
				status = tableFile.Commit();
		}
		if (status != B_OK)
			return WriteFailure(TablePath(), status);
		return "";
	}

	bool _Fail(const std::string& line)
	{
		fFailure = line;
		return false;
	}

	std::string fName;
	const PngSettings& fSettings;
	std::string fFolder;
	std::string fPrefix;
	std::vector<FrameDuration> fDurations;
	std::string fFailure;
};

}	// namespace


std::string FramesName(const std::string& input)
{
	size_t slash = input.rfind('/');
	std::string leaf = slash == std::string::npos ? input
		: input.substr(slash + 1);
	size_t dot = leaf.rfind('.');
	if (dot != std::string::npos && dot > 0)
		leaf.resize(dot);
	return leaf;
}

std::string ExportFrames(const RunContext& run, const std::string& input,
	const std::string& directory, const PngSettings& settings,
	std::string* done)
{
	Input reader;
	status_t status = reader.Open(input, run.taken);
	if (status != B_OK)
		return ReadFailure(input, status);
	std::string tooLarge = RefuseIfTooLarge(input, &reader);
	if (!tooLarge.empty())
		return tooLarge;

	FrameFiles files(directory, FramesName(input), settings);
	InputDecoder decoder(run, &reader);
	PlaybackResult result = decoder.Play([&](const Frame& frame) {
		return files.Write(frame);
	});
	if (!files.Failure().empty())
		return files.Failure();
	if (!decoder.Failure().empty())
		return ReportLine(input, decoder.Failure());
	if (result.end == kPlaybackRefused) {
		return ReportLine(input, "the playback cannot play it"
			+ (result.error.empty() ? "" : ": " + result.error));
	}
	std::string failure = files.Finish();
	if (!failure.empty())
		return failure;

	if (done != NULL) {
		*done = FrameCount(files.Count()) + " of "
			+ Dimensions(result.width, result.height) + " in "
			+ files.Pattern() + ", listed in " + files.TablePath();
	}
	std::string cut = CutShort(result);
	if (!cut.empty()) {
		return ReportLine(input, cut + "; written: the "
			+ FrameCount(files.Count()) + " played before that");
	}
	return "";
}
