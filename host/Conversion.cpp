// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Conversion.h"

#include "Identification.h"
#include "Input.h"
#include "OutputFile.h"
#include "PngWriter.h"
#include "Streams.h"

#include <Entry.h>
#include <File.h>
#include <TranslatorFormats.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Converts pictures through the translator that identifies them best, singly or as a batch on
// several threads. Convert takes one input through identification, translation, an optional PNG
// encoding and the final commit of the output file, and returns at the first failure with a line
// of text. RecordingOutput sits between translator and destination to keep the first write error
// and the leading bytes. ConvertBatch runs Convert from a shared index and serialises what is
// printed. This descriptor is shared by all conversions.
int sPictureOutput = STDOUT_FILENO;

// Remembers the first failed write of the stream it passes writes to, so
// that a refusal can be told apart from a full disk, and the first bytes
// written, so that the header of what went to a file need not be read back
// (a device or a FIFO cannot give it back).
class RecordingOutput : public BPositionIO {
public:
	explicit RecordingOutput(BPositionIO* target)
		: fTarget(target), fWriteStatus(B_OK), fHeaderLength(0) {}

	status_t WriteStatus() const { return fWriteStatus; }
	const uint8* Header() const { return fHeader; }
	size_t HeaderLength() const { return fHeaderLength; }

	ssize_t Write(const void* buffer, size_t size) override
	{
		size_t done = 0;
		status_t status = WriteAll(fTarget, buffer, size, &done);
		// Bytes count towards the header in the order they are written here; WriteAt adds nothing
		// to it.
		_Keep(buffer, done);
		return _Record(status, done);
	}
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
		{ return fTarget->ReadAt(position, buffer, size); }
	// The file's own WriteAt goes on until all is written or it fails.
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
	{
		ssize_t put = fTarget->WriteAt(position, buffer, size);
		if (put < 0)
			return _Record((status_t)put, 0);
		// A short write without an error code is recorded as a full device.
		status_t status = (size_t)put == size ? (status_t)B_OK : B_DEVICE_FULL;
		return _Record(status, put);
	}
	off_t Seek(off_t position, uint32 seekMode) override
		{ return fTarget->Seek(position, seekMode); }
	off_t Position() const override { return fTarget->Position(); }

private:
	// Keeps the first failure; returns what the write returns.
	ssize_t _Record(status_t status, size_t done)
	{
		if (status != B_OK && fWriteStatus == B_OK)
			fWriteStatus = status;
		// A partial write returns its count, as streams do, while the error stays in fWriteStatus.
		// If 100 of 4096 bytes fit, the caller sees 100 and WriteStatus() still tells of the
		// failure.
		return done > 0 || status == B_OK ? (ssize_t)done : (ssize_t)status;
	}

	void _Keep(const void* buffer, size_t size)
	{
		// Once the header is full, room is 0 and later writes copy nothing.
		size_t room = sizeof(fHeader) - fHeaderLength;
		size_t take = size < room ? size : room;
		memcpy(fHeader + fHeaderLength, buffer, take);
		fHeaderLength += take;
	}

	BPositionIO* fTarget;
	status_t fWriteStatus;
	// Only the first fHeaderLength bytes are ever set.
	uint8 fHeader[sizeof(TranslatorBitmap)];
	size_t fHeaderLength;
};

// Standard output as a stream, for pictures written to "-".
class StandardOutput : public BDataIO {
public:
	ssize_t Write(const void* buffer, size_t size) override
	{
		size_t done = 0;
		// write() may take less than it was given, so the loop goes on from where it stopped, and
		// an interrupted call is repeated.
		while (done < size) {
			ssize_t put = write(sPictureOutput,
				static_cast<const char*>(buffer) + done, size - done);
			if (put < 0 && errno == EINTR)
				continue;
			if (put <= 0)
				return done > 0 ? (ssize_t)done : (ssize_t)B_IO_ERROR;
			done += put;
		}
		return done;
	}
};

bool SameFile(const std::string& a, const std::string& b)
{
	// Compares nodes, not names, with symbolic links followed, so two paths to one file match. An
	// output that does not exist yet has no node and gives false.
	node_ref first, second;
	return BEntry(a.c_str(), true).GetNodeRef(&first) == B_OK
		&& BEntry(b.c_str(), true).GetNodeRef(&second) == B_OK
		&& first == second;
}

std::string Line(const std::string& file, const std::string& what)
{
	return "translate: " + file + ": " + what;
}

std::string Dimensions(const BitmapStream& stream)
{
	return std::to_string(stream.width) + " x " + std::to_string(stream.height);
}

}	// namespace


std::string StatusText(status_t status)
{
	switch (status) {
		case B_OK: return "no error";
		case B_NO_MEMORY: return "out of memory";
		case B_IO_ERROR: return "input/output error";
		case B_PERMISSION_DENIED: return "permission denied";
		case B_BAD_VALUE: return "invalid name";
		case B_ENTRY_NOT_FOUND: return "no such file or directory";
		case B_FILE_EXISTS: return "file exists";
		case B_NAME_TOO_LONG: return "name too long";
		case B_NOT_A_DIRECTORY: return "not a directory";
		case B_IS_A_DIRECTORY: return "is a directory";
		case B_DEVICE_FULL: return "no space left on device";
		case B_FILE_TOO_LARGE: return "file too large";
		case B_READ_ONLY_DEVICE: return "read-only file system";
		case B_NO_MORE_FDS: return "too many open files";
		case B_CROSS_DEVICE_LINK: return "cross-device link";
		case B_LINK_LIMIT: return "too many levels of symbolic links";
		case B_BUSTED_PIPE: return "broken pipe";
		case B_DEVICE_NOT_FOUND: return "no such device or address";
		case B_NO_TRANSLATOR: return "no translator accepts this file";
		default: {
			char text[32];
			snprintf(text, sizeof(text), "error 0x%08x", (unsigned)status);
			return text;
		}
	}
}

void SetPictureOutput(int descriptor)
{
	// Set without a lock, so this has to happen before ConvertBatch starts its threads.
	sPictureOutput = descriptor;
}

std::string Convert(const Roster& roster, const Conversion& conversion,
	std::string* done, std::string* detail)
{
	const std::string& input = conversion.input;
	const std::string& output = conversion.output;
	bool toStandardOutput = output == "-";
	if (!toStandardOutput && input != "-" && SameFile(input, output))
		return Line(output, "is the input file; it is never replaced");

	Input reader;
	status_t openStatus = reader.Open(input);
	if (openStatus != B_OK)
		return Line(input, "cannot read: " + StatusText(openStatus));
	BPositionIO& source = *reader.Stream();

	translator_info info = {};
	const Roster::Member* chosen = roster.Identify(&source,
		B_TRANSLATOR_BITMAP, &info);
	if (chosen == NULL)
		return Refusal(input, &reader);
	const TranslatorImage& translator = *chosen->image;
	// Identification has read from the stream, and the translator must begin at the first byte.
	if (source.Seek(0, SEEK_SET) != 0)
		return Line(input, "cannot read it a second time");

	// Opened once a translator has accepted the input, so a refused input creates no temporary
	// file. Any return before Commit leaves the removal to the destructor.
	OutputFile file;
	bool needsFile = !toStandardOutput;
	if (needsFile) {
		status_t status = file.Open(output);
		if (status != B_OK)
			return Line(output, "cannot write: " + StatusText(status));
	}

	// A bits file is written straight by the translator; everything else
	// goes through memory first.
	BMallocIO memory;
	// A PNG needs the whole bitmap before encoding, and standard output cannot seek as a
	// translator's destination may require, so both go through memory.
	bool direct = needsFile && conversion.format == kFormatBits;
	RecordingOutput destination(direct ? (BPositionIO*)&file.File() : &memory);
	status_t status = translator.Translate()(&source, &info, NULL,
		B_TRANSLATOR_BITMAP, &destination);
	// Checked before the translator's own status, which may be no more than a consequence of the
	// failed write. When the target was memory, the message names the input, as the output has not
	// been written to.
	if (destination.WriteStatus() != B_OK) {
		return Line(direct ? output : input, "cannot write: "
			+ StatusText(destination.WriteStatus()));
	}
	if (status != B_OK)
		return Line(input, "the translator could not decode it");

	BitmapStream stream;
	std::string error;
	if (!direct) {
		if (!ParseBitmapStream(memory.Buffer(), memory.BufferLength(), &stream,
				&error)) {
			return Line(input, error);
		}
		StandardOutput standardOutput;
		BDataIO* target = toStandardOutput ? (BDataIO*)&standardOutput
			: (BDataIO*)&file.File();
		status_t writeStatus = B_OK;
		if (conversion.format == kFormatPng) {
			if (!WritePng(stream, target, &error, &writeStatus)) {
				return Line(output, writeStatus != B_OK
					? "cannot write: " + StatusText(writeStatus)
					: "cannot encode the PNG: " + error);
			}
		} else {
			writeStatus = WriteAll(target, memory.Buffer(),
				memory.BufferLength());
			if (writeStatus != B_OK)
				return Line(output, "cannot write: " + StatusText(writeStatus));
		}
	} else if (!ParseBitmapStream(destination.Header(),
			destination.HeaderLength(), &stream, &error, false)) {
		// The header as written gives the report its size.
		return Line(input, "the translator wrote no bitmap stream");
	}

	if (needsFile) {
		// The output gets its final name here, after the bitmap has been parsed and all data
		// written.
		status = file.Commit();
		if (status != B_OK)
			return Line(output, "cannot write: " + StatusText(status));
	}
	if (done != NULL)
		*done = output + " (" + Dimensions(stream) + ")";
	if (detail != NULL)
		*detail = ChoiceLine(input, *chosen, info, &source);
	return std::string();
}

int ConvertBatch(const Roster& roster,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused, BatchReport batchReport)
{
	std::mutex printLock;
	std::atomic<size_t> next(0);
	std::atomic<int> converted(0);
	// Guarded by printLock, unlike the two atomics. Files refused earlier already count as
	// finished.
	size_t finished = refused;
	size_t total = conversions.size() + refused;

	auto report = [&](const std::string& line) {
		std::lock_guard<std::mutex> guard(printLock);
		finished++;
		if (showProgress)
			fputs("\r\033[K", stderr);
		if (!line.empty())
			fprintf(stderr, "%s\n", line.c_str());
		if (showProgress && finished < total)
			fprintf(stderr, "translate: %zu of %zu done", finished, total);
		fflush(stderr);
	};

	auto work = [&]() {
		// Each fetch of next hands out a different index, so no file is converted twice and a
		// thread stops when the list is used up.
		for (size_t i = next++; i < conversions.size(); i = next++) {
			std::string done, detail;
			std::string line = Convert(roster, conversions[i], &done, &detail);
			if (line.empty()) {
				converted++;
				if (batchReport == kBatchEveryFile)
					line = detail + "\ntranslate: wrote " + done;
			}
			report(line);
		}
	};

	// The calling thread works as well: 8 jobs for 3 files become 3, which starts 2 more threads.
	// An empty list still gives 1 job, whose loop ends at once.
	if ((size_t)jobs > conversions.size())
		jobs = (int)conversions.size();
	if (jobs < 1)
		jobs = 1;
	std::vector<std::thread> threads;
	for (int i = 1; i < jobs; i++)
		threads.emplace_back(work);
	work();
	for (std::thread& thread : threads)
		thread.join();

	// Read after the joins, when converted is final. With 8 conversions, 2 refused and 7
	// converted, 3 failed.
	int failed = (int)total - converted;
	// Quiet drops the summary; report has already printed the failures.
	if (batchReport == kBatchQuiet)
		return failed > 0 ? 1 : 0;
	fprintf(stderr, "translate: converted %d of %zu file%s", converted.load(),
		total, total == 1 ? "" : "s");
	if (failed > 0)
		fprintf(stderr, "; %d failed", failed);
	fputs("\n", stderr);
	return failed > 0 ? 1 : 0;
}
