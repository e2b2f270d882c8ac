// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Conversion.h"

#include "animation/Animation.h"
#include "BitmapDestination.h"
#include "Identification.h"
#include "Input.h"
#include "OutputFile.h"
#include "png/PngWriter.h"
#include "png/WriteAll.h"

#include <Entry.h>
#include <File.h>
#include <TranslatorFormats.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

int sPictureOutput = STDOUT_FILENO;

// Remembers the first failed write of the stream it passes writes to, so
// that a refusal can be told apart from a full disk, and the first bytes
// written, so that the header of what went to a file need not be read back
// (a device or a FIFO cannot give it back).
class RecordingOutput : public BPositionIO {
public:
	explicit RecordingOutput(BPositionIO* target)
		: fTarget(target), fWriteStatus(B_OK), fHeader(), fPosition(0),
		  fEnd(0) {}

	status_t WriteStatus() const { return fWriteStatus; }
	const uint8* Header() const { return fHeader; }
	size_t HeaderLength() const
		{ return fEnd < sizeof(fHeader) ? (size_t)fEnd : sizeof(fHeader); }
	// How far the writes reached.
	uint64 End() const { return fEnd; }

	ssize_t Write(const void* buffer, size_t size) override
	{
		size_t done = 0;
		status_t status = WriteAll(fTarget, buffer, size, &done);
		_Keep(fPosition, buffer, done);
		fPosition += done;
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
		_Keep(position, buffer, put);
		status_t status = (size_t)put == size ? (status_t)B_OK : B_DEVICE_FULL;
		return _Record(status, put);
	}
	off_t Seek(off_t position, uint32 seekMode) override
	{
		off_t reached = fTarget->Seek(position, seekMode);
		if (reached >= 0)
			fPosition = reached;
		return reached;
	}
	off_t Position() const override { return fTarget->Position(); }

private:
	// Keeps the first failure; returns what the write returns.
	ssize_t _Record(status_t status, size_t done)
	{
		if (status != B_OK && fWriteStatus == B_OK)
			fWriteStatus = status;
		return done > 0 || status == B_OK ? (ssize_t)done : (ssize_t)status;
	}

	// Keeps what lands in the header, and how far the stream reaches.
	void _Keep(off_t at, const void* buffer, size_t size)
	{
		if (at < 0 || size == 0)
			return;
		if ((uint64)at < sizeof(fHeader)) {
			size_t take = std::min(size, sizeof(fHeader) - (size_t)at);
			memcpy(fHeader + at, buffer, take);
		}
		fEnd = std::max(fEnd, (uint64)at + size);
	}

	BPositionIO* fTarget;
	status_t fWriteStatus;
	uint8 fHeader[sizeof(TranslatorBitmap)];
	// Counted here: a device, a FIFO or a terminal has no position.
	off_t fPosition;
	uint64 fEnd;
};

// What Identify chose: the functions Translate is called through and the
// answer it is handed; the roster's member when there is a roster.
struct Choice {
	TranslatorCalls calls = {};
	const Roster::Member* member = NULL;
};

bool SameInfo(const translator_info& a, const translator_info& b)
{
	return a.type == b.type && a.group == b.group && a.quality == b.quality
		&& a.capability == b.capability
		&& strncmp(a.name, b.name, sizeof(a.name)) == 0
		&& strncmp(a.MIME, b.MIME, sizeof(a.MIME)) == 0;
}

// Whether a Translate started as presumed is the one the answers call for.
bool SameChoice(const Choice& a, const Choice& b)
{
	return a.member == b.member && a.calls.translate == b.calls.translate
		&& SameInfo(a.calls.info, b.calls.info);
}

// Identifies a stream read from its start: true, with the choice, when
// the input is accepted.
typedef std::function<bool(BPositionIO* source, Choice* chosen)> Chooser;

// How far Identify has got: the decoder reads forward, a chunk at a time,
// and acts on each before it reads on, so the bytes before the start of
// its latest read are the ones it took without complaint. Then its answer.
class ReadingProgress {
public:
	void Reading(off_t start)
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (start > fJudged)
			fJudged = start;
		fMoved.notify_all();
	}

	void Finish(bool accepted, const Choice& chosen)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fFinished = true;
		fAccepted = accepted;
		fChosen = chosen;
		fMoved.notify_all();
	}

	// Waits until Identify has taken the bytes up to end, or has answered;
	// returns end, or how far Identify got when it refused the file before.
	off_t WaitFor(off_t end)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fMoved.wait(guard, [&] { return fFinished || fJudged >= end; });
		if (fJudged >= end || fAccepted)
			return end;
		return fJudged;
	}

	// Waits for the answer; chosen, when given, gets the choice.
	bool Accepted(Choice* chosen = NULL)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fMoved.wait(guard, [this] { return fFinished; });
		if (chosen != NULL)
			*chosen = fChosen;
		return fAccepted;
	}

private:
	std::mutex fLock;
	std::condition_variable fMoved;
	off_t fJudged = 0;
	bool fFinished = false;
	bool fAccepted = false;
	Choice fChosen;
};

// Identify's stream on the input, telling the progress where each read
// starts. With several add-ons each reads from the start in turn; the
// furthest read only lets Translate start, it decides nothing.
class IdentifySource : public BPositionIO {
public:
	IdentifySource(BPositionIO* input, ReadingProgress* progress)
		: fInput(input), fProgress(progress) {}

	ssize_t Read(void* buffer, size_t size) override
	{
		fProgress->Reading(fInput->Position());
		return fInput->Read(buffer, size);
	}
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
		{ return fInput->ReadAt(position, buffer, size); }
	ssize_t WriteAt(off_t, const void*, size_t) override
		{ return B_NOT_ALLOWED; }
	off_t Seek(off_t position, uint32 seekMode) override
		{ return fInput->Seek(position, seekMode); }
	off_t Position() const override { return fInput->Position(); }

private:
	BPositionIO* fInput;
	ReadingProgress* fProgress;
};

// Where the stream's first chunk (MHDR, JHDR or IHDR, after the 8-byte
// signature) ends: once Identify has taken that much, the decoder has
// accepted the file's signature and header. Past the input's end when it
// is too short to say.
off_t FirstChunkEnd(BPositionIO* input)
{
	uint8 length[4];
	if (input->ReadAt(8, length, sizeof(length)) != sizeof(length))
		return INT64_MAX;
	return 8 + 12 + (off_t)((uint32)length[0] << 24 | (uint32)length[1] << 16
		| (uint32)length[2] << 8 | length[3]);
}

// Runs the identification on a thread of its own (on the calling thread
// when no thread can be had), with its own stream on the input.
class IdentifyThread {
public:
	IdentifyThread(const Chooser& choose, BPositionIO* input)
		: fChoose(choose), fSource(input, &fProgress)
	{
		try {
			fThread = std::thread([this] { _Run(); });
		} catch (const std::system_error&) {
			_Run();
		}
	}

	~IdentifyThread()
	{
		if (fThread.joinable())
			fThread.join();
	}

	ReadingProgress* Progress() { return &fProgress; }
	bool Accepted(Choice* chosen = NULL)
		{ return fProgress.Accepted(chosen); }

private:
	void _Run()
	{
		Choice chosen;
		bool accepted = fChoose(&fSource, &chosen);
		fProgress.Finish(accepted, chosen);
	}

	Chooser fChoose;
	ReadingProgress fProgress;
	IdentifySource fSource;
	std::thread fThread;
};

// Opens, at the first write, only once Identify has accepted the input and
// chosen the add-on whose Translate is writing; always open without an
// identification to wait for.
class Gate {
public:
	Gate(IdentifyThread* identification, const Choice* running)
		: fIdentification(identification), fRunning(running) {}

	bool Open()
	{
		if (fIdentification == NULL)
			return true;
		if (!fAsked) {
			Choice chosen;
			fOpen = fIdentification->Accepted(&chosen)
				&& SameChoice(chosen, *fRunning);
			fAsked = true;
		}
		return fOpen;
	}

private:
	IdentifyThread* fIdentification;
	const Choice* fRunning;
	bool fAsked = false;
	bool fOpen = false;
};

// The output file through the gate: a device or a FIFO gets nothing that
// another add-on's Translate would have to take back.
class GatedFile : public BPositionIO {
public:
	GatedFile(BPositionIO* file, Gate* gate) : fFile(file), fGate(gate) {}

	ssize_t Write(const void* buffer, size_t size) override
	{
		if (!fGate->Open())
			return B_NOT_ALLOWED;
		return fFile->Write(buffer, size);
	}
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
		{ return fFile->ReadAt(position, buffer, size); }
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
	{
		if (!fGate->Open())
			return B_NOT_ALLOWED;
		return fFile->WriteAt(position, buffer, size);
	}
	off_t Seek(off_t position, uint32 seekMode) override
		{ return fFile->Seek(position, seekMode); }
	off_t Position() const override { return fFile->Position(); }

private:
	BPositionIO* fFile;
	Gate* fGate;
};

// Standard output as a stream, for pictures written to "-".
class StandardOutput : public BDataIO {
public:
	explicit StandardOutput(Gate* gate) : fGate(gate) {}

	ssize_t Write(const void* buffer, size_t size) override
	{
		if (!fGate->Open())
			return B_NOT_ALLOWED;
		return WritePictureOutput(buffer, size);
	}

private:
	Gate* fGate;
};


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
	sPictureOutput = descriptor;
}

int PictureOutput()
{
	return sPictureOutput;
}

ssize_t WritePictureOutput(const void* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t put = write(sPictureOutput,
			static_cast<const char*>(buffer) + done, size - done);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0) {
			if (done > 0)
				return done;
			return put < 0 ? (ssize_t)B_FROM_POSIX_ERROR(errno)
				: (ssize_t)B_IO_ERROR;
		}
		done += put;
	}
	return done;
}

bool SameFile(const std::string& a, const std::string& b)
{
	node_ref first, second;
	return BEntry(a.c_str(), true).GetNodeRef(&first) == B_OK
		&& BEntry(b.c_str(), true).GetNodeRef(&second) == B_OK
		&& first == second;
}

std::string Dimensions(uint32 width, uint32 height)
{
	return std::to_string(width) + " x " + std::to_string(height);
}

std::string ReportLine(const std::string& file, const std::string& what)
{
	return "translate: " + file + ": " + what;
}

std::string ReadFailure(const std::string& file, status_t status)
{
	return ReportLine(file, "cannot read: " + StatusText(status));
}

std::string WriteFailure(const std::string& file, status_t status)
{
	return ReportLine(file, "cannot write: " + StatusText(status));
}

std::string OpenInput(const Conversion& conversion, Input* reader)
{
	if (conversion.output != "-" && conversion.input != "-"
		&& SameFile(conversion.input, conversion.output)) {
		return ReportLine(conversion.output,
			"is the input file; it is never replaced");
	}
	status_t status = reader->Open(conversion.input);
	if (status != B_OK)
		return ReadFailure(conversion.input, status);
	return std::string();
}

translator_info InfoOf(const translation_format& format)
{
	translator_info info = {};
	info.type = format.type;
	info.group = format.group;
	info.quality = format.quality;
	info.capability = format.capability;
	memcpy(info.name, format.name, sizeof(info.name));
	memcpy(info.MIME, format.MIME, sizeof(info.MIME));
	return info;
}

TranslatorCalls CallsOf(const TranslatorImage& translator)
{
	TranslatorCalls calls = { translator.Identify(), translator.Translate(),
		{} };
	if (!translator.InputFormats().empty())
		calls.info = InfoOf(translator.InputFormats()[0]);
	return calls;
}

namespace {

// Converts input with the add-on choose picks, Translate starting at once
// with the presumed one; when Identify picks another (or none was
// presumed), Translate runs again with the add-on picked, handed its
// answer, into an emptied output.
std::string ConvertWith(const Chooser& choose, const Choice& presumed,
	const Conversion& conversion, std::string* done, std::string* detail)
{
	const std::string& input = conversion.input;
	const std::string& output = conversion.output;
	bool toStandardOutput = output == "-";
	Input reader;
	std::string failure = OpenInput(conversion, &reader);
	if (!failure.empty())
		return failure;
	Input identifyReader;
	status_t openStatus = identifyReader.Open(input);
	if (openStatus != B_OK)
		return ReadFailure(input, openStatus);
	BPositionIO* source = reader.Stream();

	// Translate starts once Identify has taken the signature and the
	// header, where most refusals happen (not a picture, a PNG with the
	// option off): those files never reach Translate. The rest go on at
	// once, and what Translate makes of a file refused later is dropped.
	off_t headerEnd = FirstChunkEnd(identifyReader.Stream());
	IdentifyThread identification(choose, identifyReader.Stream());
	if (identification.Progress()->WaitFor(headerEnd) < headerEnd)
		return Refusal(input, &reader);

	Choice running = presumed;
	if (running.calls.translate == NULL
			&& !identification.Accepted(&running)) {
		return Refusal(input, &reader);
	}

	OutputFile file;
	bool needsFile = !toStandardOutput;
	if (needsFile) {
		status_t status = file.Open(output);
		if (status != B_OK) {
			if (!identification.Accepted())
				return Refusal(input, &reader);
			return WriteFailure(output, status);
		}
	}
	// What is written where nothing can be taken back waits for the choice.
	bool gated = toStandardOutput || file.IsDirect();

	// At most twice: the second time Translate runs with the add-on chosen.
	for (;;) {
		Gate gate(gated ? &identification : NULL, &running);
		StandardOutput standardOutput(&gate);
		GatedFile fileTarget(&file.File(), &gate);
		BDataIO* target = toStandardOutput ? (BDataIO*)&standardOutput
			: (BDataIO*)&fileTarget;

		// A bits file is written straight by the translator. Otherwise the
		// picture goes on from the translator's write of its pixels: into
		// the encoder, or out as it is.
		std::string encodeError;
		status_t outputStatus = B_OK;
		BitmapDestination picture([&](const uint8* header,
				const BitmapStream& stream) {
			if (conversion.format == kFormatPng) {
				if (WritePng(stream, target, &encodeError, &outputStatus,
						conversion.png)) {
					return (status_t)B_OK;
				}
				return outputStatus != B_OK ? outputStatus : (status_t)B_ERROR;
			}
			outputStatus = WriteAll(target, header, 32);
			if (outputStatus == B_OK) {
				outputStatus = WriteAll(target, stream.pixels,
					(size_t)stream.rowBytes * stream.height);
			}
			return outputStatus;
		});
		bool direct = needsFile && conversion.format == kFormatBits;
		RecordingOutput fileOutput(&fileTarget);
		BPositionIO* destination = direct ? (BPositionIO*)&fileOutput
			: (BPositionIO*)&picture;
		translator_info handed = running.calls.info;
		status_t status = running.calls.translate(source, &handed, NULL,
			B_TRANSLATOR_BITMAP, destination);

		Choice chosen;
		if (!identification.Accepted(&chosen))
			return Refusal(input, &reader);
		if (!SameChoice(chosen, running)) {
			// Nothing went where it stays: the gate held it back, or it
			// went to the file about to be emptied.
			running = chosen;
			if (source->Seek(0, SEEK_SET) != 0)
				return ReportLine(input, "cannot read it a second time");
			if (needsFile && !file.IsDirect()) {
				status_t emptied = file.File().SetSize(0);
				if (emptied == B_OK && file.File().Seek(0, SEEK_SET) != 0)
					emptied = B_IO_ERROR;
				if (emptied != B_OK)
					return WriteFailure(output, emptied);
			}
			continue;
		}

		if (direct && fileOutput.WriteStatus() != B_OK)
			return WriteFailure(output, fileOutput.WriteStatus());
		if (!direct && outputStatus != B_OK)
			return WriteFailure(output, outputStatus);
		if (!encodeError.empty())
			return ReportLine(output, "cannot encode the PNG: " + encodeError);
		if (!direct && picture.Status() == B_NO_MEMORY)
			return ReportLine(input, StatusText(B_NO_MEMORY));
		if (!direct && picture.Status() == B_BAD_DATA)
			return ReportLine(input, picture.Error());
		if (status != B_OK)
			return ReportLine(input, "the translator could not decode it");

		BitmapStream stream;
		std::string error;
		if (!direct) {
			if (!picture.HasHeader())
				return ReportLine(input,
					"the translator wrote no bitmap header");
			if (!picture.IsConsumed()) {
				return ReportLine(input,
					"the bitmap stream is shorter than its header says");
			}
			stream = picture.Stream();
		} else if (!ParseBitmapStream(fileOutput.Header(),
				fileOutput.HeaderLength(), &stream, &error, false)) {
			return ReportLine(input, error);
		} else if (fileOutput.End() - sizeof(TranslatorBitmap)
				< (uint64)stream.rowBytes * stream.height) {
			return ReportLine(input,
				"the bitmap stream is shorter than its header says");
		}

		if (needsFile) {
			status = file.Commit();
			if (status != B_OK)
				return WriteFailure(output, status);
		}
		if (done != NULL)
			*done = output + " ("
				+ Dimensions(stream.width, stream.height) + ")";
		if (detail != NULL && running.member != NULL) {
			*detail = ChoiceLine(input, *running.member, running.calls.info,
				source);
		}
		return std::string();
	}
}

}	// namespace


std::string Convert(const Roster& roster, const Conversion& conversion,
	std::string* done, std::string* detail)
{
	if (conversion.format == kFormatApng)
		return ConvertAnimation(conversion, done, detail);

	// The add-on whose first format promises the best answer is the one
	// Identify most likely picks.
	Choice presumed;
	float best = -1;
	for (const Roster::Member& member : roster.Members()) {
		const std::vector<translation_format>& formats
			= member.image->InputFormats();
		if (formats.empty() || member.image->Translate() == NULL)
			continue;
		float promise = formats[0].quality * formats[0].capability;
		if (promise > best) {
			best = promise;
			presumed.calls = CallsOf(*member.image);
			presumed.member = &member;
		}
	}

	Chooser choose = [&roster](BPositionIO* source, Choice* chosen) {
		translator_info info = {};
		const Roster::Member* member = roster.Identify(source,
			B_TRANSLATOR_BITMAP, &info);
		if (member == NULL)
			return false;
		chosen->calls = CallsOf(*member->image);
		chosen->calls.info = info;
		chosen->member = member;
		return true;
	};
	return ConvertWith(choose, presumed, conversion, done, detail);
}

std::string Convert(const TranslatorCalls& calls,
	const Conversion& conversion, std::string* done)
{
	if (conversion.format == kFormatApng)
		return ConvertAnimation(conversion, done);
	Choice only;
	only.calls = calls;
	// One translator: Identify only says whether it accepts the input.
	Chooser choose = [&calls](BPositionIO* source, Choice* chosen) {
		translator_info info = {};
		if (calls.identify(source, NULL, NULL, &info, B_TRANSLATOR_BITMAP)
				!= B_OK) {
			return false;
		}
		chosen->calls = calls;
		return true;
	};
	return ConvertWith(choose, only, conversion, done, NULL);
}

int ConvertBatch(const Roster& roster,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused, BatchReport batchReport)
{
	std::mutex printLock;
	std::atomic<size_t> next(0);
	std::atomic<int> converted(0);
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

	if ((size_t)jobs > conversions.size())
		jobs = (int)conversions.size();
	if (jobs < 1)
		jobs = 1;

	// On several threads the largest inputs go first, so that no long
	// conversion starts last and keeps the batch waiting for it alone.
	std::vector<size_t> order(conversions.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = i;
	if (jobs > 1) {
		std::vector<off_t> sizes(conversions.size(), 0);
		for (size_t i = 0; i < conversions.size(); i++) {
			struct stat info;
			if (stat(conversions[i].input.c_str(), &info) == 0)
				sizes[i] = info.st_size;
		}
		std::stable_sort(order.begin(), order.end(),
			[&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
	}

	// The batch already keeps the cores busy: one thread per picture.
	auto work = [&]() {
		for (size_t i = next++; i < conversions.size(); i = next++) {
			Conversion conversion = conversions[order[i]];
			conversion.png.threads = 1;
			std::string done, detail;
			std::string line = Convert(roster, conversion, &done, &detail);
			if (line.empty()) {
				converted++;
				if (batchReport == kBatchEveryFile)
					line = detail + "\ntranslate: wrote " + done;
			}
			report(line);
		}
	};

	std::vector<std::thread> threads;
	for (int i = 1; i < jobs; i++)
		threads.emplace_back(work);
	work();
	for (std::thread& thread : threads)
		thread.join();

	int failed = (int)total - converted;
	if (batchReport == kBatchQuiet)
		return failed > 0 ? 1 : 0;
	fprintf(stderr, "translate: converted %d of %zu file%s", converted.load(),
		total, total == 1 ? "" : "s");
	if (failed > 0)
		fprintf(stderr, "; %d failed", failed);
	fputs("\n", stderr);
	return failed > 0 ? 1 : 0;
}
