// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Frames.h"

#include "PlaybackReport.h"

#include "Reports.h"
#include "conversion/InputDecoder.h"
#include "io/Input.h"
#include "io/OutputBudget.h"
#include "io/OutputFile.h"
#include "png/AnimationFrame.h"
#include "png/PngWriter.h"
#include "png/WriteAll.h"

#include <Directory.h>
#include <Entry.h>
#include <Playback.h>
#include <StorageDefs.h>
#include <TranslatorFormats.h>

#include <stdio.h>

#include <numeric>
#include <vector>

namespace {

const int kLeastDigits = 4;
const int kMostDigits = 10;

// The number, at least digits wide.
std::string FrameNumber(uint32 number, int digits)
{
	char text[16];
	snprintf(text, sizeof(text), "%0*u", digits, number);
	return text;
}

int DigitsFor(uint32 frames)
{
	int digits = kLeastDigits;
	for (uint64 limit = 10000; frames >= limit && digits < kMostDigits;
			limit *= 10)
		digits++;
	return digits;
}

// Whether leaf is the name of one of NAME's frames, as any run names
// them: NAME-, 4 to 10 digits, .png; with the number and its digits.
bool IsFrameOf(const std::string& leaf, const std::string& name,
	uint64* number, int* digits)
{
	const std::string kSuffix = ".png";
	size_t prefix = name.size() + 1;
	if (leaf.size() <= prefix + kSuffix.size()
		|| leaf.compare(0, name.size(), name) != 0 || leaf[name.size()] != '-'
		|| leaf.compare(leaf.size() - kSuffix.size(), kSuffix.size(),
			kSuffix) != 0) {
		return false;
	}
	std::string figures = leaf.substr(prefix,
		leaf.size() - prefix - kSuffix.size());
	if (figures.size() < (size_t)kLeastDigits
		|| figures.size() > (size_t)kMostDigits
		|| figures.find_first_not_of("0123456789") != std::string::npos) {
		return false;
	}
	*number = std::stoull(figures);
	*digits = (int)figures.size();
	return true;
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

// Whether ffconcat can hold the name: it reads line by line.
bool FitsConcat(const std::string& name)
{
	return name.find_first_of("\n\r") == std::string::npos;
}

// A file name as an ffconcat line holds it, quoted. A name of other than
// letters, digits, '.', '_' and '-' (or that starts with a '.') is one
// ffmpeg reads only with -safe 0, which would also take a name such as
// "http:..." for a URL to fetch: it is given as ./NAME, which never is.
std::string ConcatField(const std::string& leaf)
{
	bool portable = leaf[0] != '.' && leaf.find_first_not_of(
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-")
			== std::string::npos;
	std::string field = "'";
	for (char c : portable ? leaf : "./" + leaf) {
		if (c == '\'')
			field += "'\\''";
		else
			field += c;
	}
	return field + "'";
}

// The file's entry in the ffconcat file, without its duration. ffmpeg reads
// a PNG at 25 frames a second, which would put every frame on a 40 ms
// step: the option gives it a step of a microsecond.
std::string ConcatFile(const std::string& leaf)
{
	return "file " + ConcatField(leaf) + "\noption framerate 1000000\n";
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

// Microseconds as seconds: "0.016667".
std::string Seconds(uint64 microseconds)
{
	char text[32];
	snprintf(text, sizeof(text), "%llu.%06llu",
		(unsigned long long)(microseconds / 1000000),
		(unsigned long long)(microseconds % 1000000));
	return text;
}

// The frames of one input and their two lists, written as they come,
// every byte counted against the budget.
class FrameFiles {
public:
	FrameFiles(const std::string& directory, const std::string& name,
		const PngSettings& settings, int digits, OutputBudget* budget)
		:
		fName(name),
		fSettings(settings),
		fDigits(digits),
		fBudget(budget),
		fHasConcat(FitsConcat(name)),
		fMilliseconds(1000),
		fMicroseconds(1000000)
	{
		// "frames/" names its files frames/NAME-0001.png.
		fFolder = directory;
		while (fFolder.size() > 1 && fFolder.back() == '/')
			fFolder.pop_back();
	}

	uint32 Count() const { return fCount; }
	std::string Pattern() const { return _Path(fName + "-*.png"); }
	std::string TablePath() const { return _Path(fName + ".frames.tsv"); }
	std::string ConcatPath() const { return _Path(fName + ".ffconcat"); }
	bool HasConcat() const { return fHasConcat; }

	// Opens both lists and writes their heads; false, with the failure
	// kept, when they cannot be.
	bool Begin()
	{
		status_t status = fTable.Open(TablePath());
		if (status != B_OK)
			return _Fail(WriteFailure(TablePath(), status));
		if (fHasConcat) {
			status = fConcat.Open(ConcatPath());
			if (status != B_OK)
				return _Fail(WriteFailure(ConcatPath(), status));
		}
		std::string head = "frame\tfile\tduration_ms\tduration_s\n";
		std::string concatHead = "ffconcat version 1.0\n";
		// With the last file, named again at the end.
		uint64 size = head.size() + (fHasConcat ? concatHead.size()
			+ ConcatFile(_Leaf(1)).size() : 0);
		return fBudget->Take(size) && _Append(head, concatHead);
	}

	// Writes the frame and its lines; false when the run stops here: the
	// failure is kept, or the budget says it was the bound.
	bool Write(const Frame& frame)
	{
		uint32 number = frame.index + 1;
		std::string leaf = _Leaf(number);
		FrameDuration duration = { frame.ticks, frame.ticksPerSecond };
		DurationRounder milliseconds = fMilliseconds;
		DurationRounder microseconds = fMicroseconds;
		std::string row = std::to_string(number) + "\t" + TableField(leaf)
			+ "\t" + std::to_string(milliseconds.Next(duration)) + "\t"
			+ ExactSeconds(duration) + "\n";
		std::string entry = ConcatFile(leaf) + "duration "
			+ Seconds(microseconds.Next(duration)) + "\n";
		if (!fBudget->Take(row.size() + (fHasConcat ? entry.size() : 0)))
			return false;

		std::string path = _Path(leaf);
		BitmapStream stream = { (int32)frame.width, (int32)frame.height,
			frame.bytesPerRow, B_RGBA32, frame.bits };
		OutputFile file;
		status_t opened = file.Open(path);
		if (opened != B_OK)
			return _Fail(WriteFailure(path, opened));
		BoundedOutput bounded(&file.File(), fBudget);
		std::string error;
		status_t writeStatus = B_OK;
		if (!WritePng(stream, &bounded, &error, &writeStatus, fSettings)) {
			if (fBudget->Exceeded())
				return false;
			return _Fail(ReportLine(path, writeStatus != B_OK
				? "cannot write: " + StatusText(writeStatus)
				: "cannot encode the PNG: " + error));
		}
		status_t committed = file.Commit();
		if (committed != B_OK)
			return _Fail(WriteFailure(path, committed));
		fCount++;
		fMilliseconds = milliseconds;
		fMicroseconds = microseconds;
		return _Append(row, entry);
	}

	// Puts the lists in place and removes the other frames of the name;
	// where the lists cannot be, removes all of the name's frames and
	// lists. Where no frame was written, the folder is as it was. Empty,
	// or the line of the first failure, saying what was kept.
	std::string Finish()
	{
		if (fCount == 0)
			return fFailure;
		if (fListsBroken)
			return _RemoveAll();
		if (fHasConcat) {
			std::string last = ConcatFile(_Leaf(fCount));
			status_t status = WriteAll(&fConcat.File(), last.data(),
				last.size());
			if (status != B_OK) {
				_Fail(WriteFailure(ConcatPath(), status));
				return _RemoveAll();
			}
		}
		status_t status = fTable.Commit();
		if (status != B_OK) {
			_Fail(WriteFailure(TablePath(), status));
			return _RemoveAll();
		}
		if (fHasConcat && (status = fConcat.Commit()) != B_OK) {
			_Fail(WriteFailure(ConcatPath(), status));
			return _RemoveAll();
		}
		std::string removal = _RemoveOthers();
		if (!fFailure.empty()) {
			return fFailure + "; kept: the " + FrameCount(fCount)
				+ " before it, listed";
		}
		return removal;
	}

private:
	std::string _Path(const std::string& leaf) const
	{
		return fFolder + "/" + leaf;
	}

	std::string _Leaf(uint32 number) const
	{
		return fName + "-" + FrameNumber(number, fDigits) + ".png";
	}

	bool _Append(const std::string& row, const std::string& entry)
	{
		status_t status = WriteAll(&fTable.File(), row.data(), row.size());
		if (status != B_OK) {
			fListsBroken = true;
			return _Fail(WriteFailure(TablePath(), status));
		}
		if (fHasConcat) {
			status = WriteAll(&fConcat.File(), entry.data(), entry.size());
			if (status != B_OK) {
				fListsBroken = true;
				return _Fail(WriteFailure(ConcatPath(), status));
			}
		}
		return true;
	}

	// Removes the entries of the folder that keep is false for, among
	// NAME's frames and (with lists) NAME's lists; empty, or the line of
	// the first that could not be removed.
	template<typename Keep>
	std::string _Remove(bool lists, Keep keep)
	{
		BDirectory directory(fFolder.c_str());
		std::vector<std::string> doomed;
		BEntry entry;
		while (directory.GetNextEntry(&entry) == B_OK) {
			char leaf[B_FILE_NAME_LENGTH];
			if (entry.GetName(leaf) != B_OK)
				continue;
			uint64 number;
			int digits;
			bool isList = lists && (leaf == fName + ".frames.tsv"
				|| leaf == fName + ".ffconcat");
			if (isList || (IsFrameOf(leaf, fName, &number, &digits)
					&& !keep(number, digits))) {
				doomed.push_back(leaf);
			}
		}
		for (const std::string& leaf : doomed) {
			status_t status = BEntry(&directory, leaf.c_str()).Remove();
			if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
				return ReportLine(_Path(leaf), "cannot remove it: "
					+ StatusText(status));
			}
		}
		return "";
	}

	// The frames of earlier runs that the lists do not name, and an
	// earlier ffconcat where this run writes none.
	std::string _RemoveOthers()
	{
		std::string failure = _Remove(false, [this](uint64 number,
				int digits) {
			return digits == fDigits && number >= 1 && number <= fCount;
		});
		if (failure.empty() && !fHasConcat && BEntry(ConcatPath().c_str())
				.Exists()) {
			status_t status = BEntry(ConcatPath().c_str()).Remove();
			if (status != B_OK)
				failure = ReportLine(ConcatPath(), "cannot remove it: "
					+ StatusText(status));
		}
		return failure;
	}

	// Every frame of the name and its lists: no list describes them.
	std::string _RemoveAll()
	{
		std::string removal = _Remove(true, [](uint64, int) { return false; });
		std::string failure = fFailure.empty() ? removal : fFailure;
		if (failure.empty())
			return failure;
		return failure + "; removed: " + fName + "'s frames and lists";
	}

	bool _Fail(const std::string& line)
	{
		if (fFailure.empty())
			fFailure = line;
		return false;
	}

	std::string fName;
	const PngSettings& fSettings;
	int fDigits;
	OutputBudget* fBudget;
	bool fHasConcat;
	std::string fFolder;
	OutputFile fTable;
	OutputFile fConcat;
	bool fListsBroken = false;
	uint32 fCount = 0;
	DurationRounder fMilliseconds;
	DurationRounder fMicroseconds;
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

	// The count first, so that every frame gets its final name at once.
	InputDecoder decoder(run, &reader);
	PlaybackResult counted = decoder.Play([](const Frame&) { return true; },
		false);
	if (!decoder.Failure().empty())
		return ReportLine(input, decoder.Failure());
	if (counted.end == kPlaybackRefused) {
		return ReportLine(input, "the playback cannot play it"
			+ (counted.error.empty() ? "" : ": " + counted.error));
	}

	uint64 inputBytes = reader.Size();
	OutputBudget budget(OutputBound(inputBytes, run.maxOutput));
	FrameFiles files(directory, FramesName(input), settings,
		DigitsFor(counted.frames), &budget);
	bool tooMany = false;
	if (files.Begin()) {
		decoder.Play([&](const Frame& frame) {
			tooMany = frame.index >= counted.frames;
			return !tooMany && files.Write(frame);
		});
	}
	std::string failure = files.Finish();
	if (!failure.empty())
		return failure;
	if (!decoder.Failure().empty())
		return ReportLine(input, decoder.Failure());

	if (done != NULL) {
		*done = FrameCount(files.Count()) + " of "
			+ Dimensions(counted.width, counted.height) + " in "
			+ files.Pattern() + ", listed in " + files.TablePath()
			+ (files.HasConcat() ? " and " + files.ConcatPath() : "");
	}
	if (budget.Exceeded()) {
		return ReportLine(input, "the frames stopped at "
			+ OutputBoundText(budget, inputBytes) + "; written: the "
			+ FrameCount(files.Count()) + " before that");
	}
	if (tooMany || files.Count() != counted.frames) {
		return ReportLine(input, "the second playback gave other frames than"
			" the first; written: the " + FrameCount(files.Count())
			+ " of the first");
	}
	std::string cut = CutShort(counted);
	if (!cut.empty()) {
		return ReportLine(input, cut + "; written: the "
			+ FrameCount(files.Count()) + " played before that");
	}
	return "";
}
