// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Conversion.h"

#include "BitmapDestination.h"
#include "OutputFile.h"
#include "PngWriter.h"
#include "Streams.h"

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
#include <mutex>
#include <system_error>
#include <thread>

namespace {

int sPictureOutput = STDOUT_FILENO;

// Remembers the first failed write of the stream it passes writes to, so
// that a refusal can be told apart from a full disk.
class RecordingOutput : public BPositionIO {
public:
	explicit RecordingOutput(BPositionIO* target)
		: fTarget(target), fWriteStatus(B_OK) {}

	status_t WriteStatus() const { return fWriteStatus; }

	ssize_t Write(const void* buffer, size_t size) override
	{
		size_t done = 0;
		status_t status = WriteAll(fTarget, buffer, size, &done);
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
		return done > 0 || status == B_OK ? (ssize_t)done : (ssize_t)status;
	}

	BPositionIO* fTarget;
	status_t fWriteStatus;
};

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

	void Finish(bool accepted)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fFinished = true;
		fAccepted = accepted;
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

	bool Accepted()
	{
		std::unique_lock<std::mutex> guard(fLock);
		fMoved.wait(guard, [this] { return fFinished; });
		return fAccepted;
	}

private:
	std::mutex fLock;
	std::condition_variable fMoved;
	off_t fJudged = 0;
	bool fFinished = false;
	bool fAccepted = false;
};

// Identify's stream on the file, telling the progress where each read
// starts.
class IdentifySource : public BPositionIO {
public:
	IdentifySource(BFile* file, ReadingProgress* progress)
		: fFile(file), fProgress(progress) {}

	ssize_t Read(void* buffer, size_t size) override
	{
		fProgress->Reading(fFile->Position());
		return fFile->Read(buffer, size);
	}
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
		{ return fFile->ReadAt(position, buffer, size); }
	ssize_t WriteAt(off_t, const void*, size_t) override
		{ return B_NOT_ALLOWED; }
	off_t Seek(off_t position, uint32 seekMode) override
		{ return fFile->Seek(position, seekMode); }
	off_t Position() const override { return fFile->Position(); }

private:
	BFile* fFile;
	ReadingProgress* fProgress;
};

// Where the stream's first chunk (MHDR, JHDR or IHDR, after the 8-byte
// signature) ends: once Identify has taken that much, the decoder has
// accepted the file's signature and header. Past the file's end when the
// file is too short to say.
off_t FirstChunkEnd(BFile* file)
{
	uint8 length[4];
	if (file->ReadAt(8, length, sizeof(length)) != sizeof(length))
		return INT64_MAX;
	return 8 + 12 + (off_t)((uint32)length[0] << 24 | (uint32)length[1] << 16
		| (uint32)length[2] << 8 | length[3]);
}

// Runs Identify on a thread of its own (on the calling thread when no
// thread can be had), with its own stream on the file.
class Identification {
public:
	Identification(translator_identify_func identify, BFile* file)
		: fIdentify(identify), fSource(file, &fProgress)
	{
		try {
			fThread = std::thread([this] { _Run(); });
		} catch (const std::system_error&) {
			_Run();
		}
	}

	~Identification()
	{
		if (fThread.joinable())
			fThread.join();
	}

	ReadingProgress* Progress() { return &fProgress; }
	bool Accepted() { return fProgress.Accepted(); }

private:
	void _Run()
	{
		translator_info info = {};
		fProgress.Finish(fIdentify(&fSource, NULL, NULL, &info,
			B_TRANSLATOR_BITMAP) == B_OK);
	}

	translator_identify_func fIdentify;
	ReadingProgress fProgress;
	IdentifySource fSource;
	std::thread fThread;
};

// Standard output as a stream, for pictures written to "-": nothing goes
// out before Identify has accepted the file, since what is written cannot
// be taken back.
class StandardOutput : public BDataIO {
public:
	explicit StandardOutput(ReadingProgress* progress) : fProgress(progress) {}

	ssize_t Write(const void* buffer, size_t size) override
	{
		if (!fProgress->Accepted())
			return B_NOT_ALLOWED;
		size_t done = 0;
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

private:
	ReadingProgress* fProgress;
};

bool SameFile(const std::string& a, const std::string& b)
{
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

int IdentifyFiles(const TranslatorImage& translator,
	const std::vector<std::string>& files)
{
	int result = 0;
	for (const std::string& path : files) {
		BFile file(path.c_str(), B_READ_ONLY);
		if (file.InitCheck() != B_OK) {
			fprintf(stderr, "%s\n", Line(path, "cannot read: "
				+ StatusText(file.InitCheck())).c_str());
			result = 1;
			continue;
		}
		translator_info info = {};
		if (translator.Identify()(&file, NULL, NULL, &info, 0) != B_OK) {
			fprintf(stderr, "%s\n",
				Line(path, "no translator accepts this file").c_str());
			result = 1;
			continue;
		}
		printf("%s: type %s  group %s  quality %.2f  capability %.2f  "
			"name \"%s\"  MIME %s\n", path.c_str(), FourCC(info.type).c_str(),
			FourCC(info.group).c_str(), info.quality, info.capability,
			info.name, info.MIME);
	}
	fflush(stdout);
	return result;
}

TranslatorCalls CallsOf(const TranslatorImage& translator)
{
	TranslatorCalls calls = { translator.Identify(), translator.Translate(),
		{} };
	if (!translator.InputFormats().empty()) {
		const translation_format& format = translator.InputFormats()[0];
		calls.info.type = format.type;
		calls.info.group = format.group;
		calls.info.quality = format.quality;
		calls.info.capability = format.capability;
		memcpy(calls.info.name, format.name, sizeof(calls.info.name));
		memcpy(calls.info.MIME, format.MIME, sizeof(calls.info.MIME));
	}
	return calls;
}

std::string Convert(const TranslatorImage& translator,
	const Conversion& conversion, std::string* done)
{
	return Convert(CallsOf(translator), conversion, done);
}

std::string Convert(const TranslatorCalls& calls,
	const Conversion& conversion, std::string* done)
{
	const std::string& input = conversion.input;
	const std::string& output = conversion.output;
	bool toStandardOutput = output == "-";
	if (!toStandardOutput && SameFile(input, output))
		return Line(output, "is the input file; it is never replaced");

	BFile source(input.c_str(), B_READ_ONLY);
	if (source.InitCheck() != B_OK)
		return Line(input, "cannot read: " + StatusText(source.InitCheck()));
	BFile identifySource(input.c_str(), B_READ_ONLY);
	if (identifySource.InitCheck() != B_OK) {
		return Line(input, "cannot read: "
			+ StatusText(identifySource.InitCheck()));
	}

	// Translate starts once Identify has taken the signature and the
	// header, where most refusals happen (not a picture, a PNG with the
	// option off): those files never reach Translate. The rest go on at
	// once, and what Translate makes of a file refused later is dropped.
	off_t headerEnd = FirstChunkEnd(&identifySource);
	Identification identification(calls.identify, &identifySource);
	const std::string refused = Line(input, "no translator accepts this file");
	if (identification.Progress()->WaitFor(headerEnd) < headerEnd)
		return refused;

	OutputFile file;
	bool needsFile = !toStandardOutput;
	if (needsFile) {
		status_t status = file.Open(output);
		if (status != B_OK) {
			if (!identification.Accepted())
				return refused;
			return Line(output, "cannot write: " + StatusText(status));
		}
	}

	StandardOutput standardOutput(identification.Progress());
	BDataIO* target = toStandardOutput ? (BDataIO*)&standardOutput
		: (BDataIO*)&file.File();

	// A bits file is written straight by the translator. Otherwise the
	// picture goes on from the translator's write of its pixels: into the
	// encoder, or out as it is.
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
	RecordingOutput fileOutput(&file.File());
	BPositionIO* destination = direct ? (BPositionIO*)&fileOutput
		: (BPositionIO*)&picture;
	status_t status = calls.translate(&source, &calls.info, NULL,
		B_TRANSLATOR_BITMAP, destination);

	if (!identification.Accepted())
		return refused;
	if (direct && fileOutput.WriteStatus() != B_OK) {
		return Line(output, "cannot write: "
			+ StatusText(fileOutput.WriteStatus()));
	}
	if (!direct && outputStatus != B_OK)
		return Line(output, "cannot write: " + StatusText(outputStatus));
	if (!encodeError.empty())
		return Line(output, "cannot encode the PNG: " + encodeError);
	if (!direct && picture.Status() == B_NO_MEMORY)
		return Line(input, StatusText(B_NO_MEMORY));
	if (!direct && picture.Status() == B_BAD_DATA)
		return Line(input, picture.Error());
	if (status != B_OK)
		return Line(input, "the translator could not decode it");

	BitmapStream stream;
	std::string error;
	if (!direct) {
		if (!picture.HasHeader())
			return Line(input, "the translator wrote no bitmap header");
		if (!picture.IsConsumed()) {
			return Line(input,
				"the bitmap stream is shorter than its header says");
		}
		stream = picture.Stream();
	} else {
		// The header, read back from the file, gives the report its size.
		uint8 header[32];
		if (file.File().ReadAt(0, header, sizeof(header)) != sizeof(header)
			|| !ParseBitmapStream(header, sizeof(header), &stream, &error,
				false)) {
			return Line(input, "the translator wrote no bitmap stream");
		}
	}

	if (needsFile) {
		status = file.Commit();
		if (status != B_OK)
			return Line(output, "cannot write: " + StatusText(status));
	}
	if (done != NULL)
		*done = output + " (" + Dimensions(stream) + ")";
	return std::string();
}

int ConvertBatch(const TranslatorImage& translator,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused)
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

	// The batch already keeps the cores busy.
	TranslatorCalls calls = CallsOf(translator);
	auto work = [&]() {
		for (size_t i = next++; i < conversions.size(); i = next++) {
			Conversion conversion = conversions[order[i]];
			conversion.png.threads = 1;
			std::string line = Convert(calls, conversion);
			if (line.empty())
				converted++;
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
	fprintf(stderr, "translate: converted %d of %zu file%s", converted.load(),
		total, total == 1 ? "" : "s");
	if (failed > 0)
		fprintf(stderr, "; %d failed", failed);
	fputs("\n", stderr);
	return failed > 0 ? 1 : 0;
}
