// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Input.h"

#include "PictureHeader.h"

#include "Reports.h"

#include <DecodeWorker.h>

#include <Entry.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the translators a stream they can seek in: a plain file is opened directly, while "-", a
// FIFO or a socket is read whole into a TakenInputs entry and served from memory. OpenInput ties
// it together, refusing an output that is the input, opening the reader, then checking the
// picture's size from its header. Stream and Descriptor follow the source that Open chose.
status_t ReadAll(int descriptor, std::vector<char>* bytes)
{
	char buffer[65536];
	for (;;) {
		ssize_t count = read(descriptor, buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return B_FROM_POSIX_ERROR(errno);
		if (count == 0)
			return B_OK;
		bytes->insert(bytes->end(), buffer, buffer + count);
	}
}

void ReadWhole(const std::string& path, TakenInputs::Taken* taken)
{
	if (path == "-") {
		taken->status = ReadAll(STDIN_FILENO, &taken->bytes);
		return;
	}
	int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0) {
		taken->status = B_FROM_POSIX_ERROR(errno);
		return;
	}
	taken->status = ReadAll(descriptor, &taken->bytes);
	close(descriptor);
}

// Whether the path names something that cannot seek and must be taken.
bool MustBeTaken(const std::string& path)
{
	struct stat info;
	// A path that stat cannot reach counts as a file, so Open reports the error from BFile.
	return path == "-" || (stat(path.c_str(), &info) == 0
		&& (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)));
}

const uint8 kPNGSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

}	// namespace


const TakenInputs::Taken& TakenInputs::Take(const std::string& path)
{
	Taken* taken;
	{
		// Held for the lookup only: a slow pipe then delays just the callers that want the same
		// path, who wait in call_once below.
		std::lock_guard<std::mutex> hold(fLock);
		std::unique_ptr<Taken>& slot = fTaken[path];
		if (slot == NULL)
			slot.reset(new Taken);
		taken = slot.get();
	}
	// A failed read is kept too: later callers get the same status, not a second try.
	std::call_once(taken->read, [&] { ReadWhole(path, taken); });
	return *taken;
}


Input::~Input()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
}

status_t Input::Open(const std::string& path, TakenInputs* taken)
{
	fPath = path;
	if (!MustBeTaken(path)) {
		fFile.SetTo(path.c_str(), B_READ_ONLY);
		return fFile.InitCheck();
	}
	const TakenInputs::Taken& whole = taken->Take(path);
	if (whole.status != B_OK)
		return whole.status;
	// Points into the set, which must outlive this input.
	fTaken = &whole;
	fMemory.reset(new BMemoryIO(static_cast<const void*>(whole.bytes.data()),
		whole.bytes.size()));
	return B_OK;
}

BPositionIO* Input::Stream()
{
	if (fMemory != NULL)
		return fMemory.get();
	return &fFile;
}

int Input::Descriptor()
{
	if (fDescriptor < 0) {
		fDescriptor = fTaken != NULL
			? WorkerInputOf(fTaken->bytes.data(), fTaken->bytes.size())
			: WorkerInputOf(fPath.c_str());
	}
	return fDescriptor;
}

bool Input::IsPNG()
{
	uint8 start[sizeof(kPNGSignature)];
	// A short read or a negative status differs from 8, so start is compared only when filled.
	return Stream()->ReadAt(0, start, sizeof(start)) == sizeof(start)
		&& memcmp(start, kPNGSignature, sizeof(start)) == 0;
}


bool SameFile(const std::string& a, const std::string& b)
{
	node_ref first, second;
	// Links are followed, and an output that does not exist yet has no node, so it never matches.
	return BEntry(a.c_str(), true).GetNodeRef(&first) == B_OK
		&& BEntry(b.c_str(), true).GetNodeRef(&second) == B_OK
		&& first == second;
}

std::string RefuseIfTooLarge(const std::string& file, Input* input)
{
	std::string why = TooLargeToDecode(ReadPictureHeader(input->Stream()));
	return why.empty() ? why : ReportLine(file, "not read: " + why);
}

std::string OpenInput(const std::string& input, const std::string& output,
	TakenInputs* taken, Input* reader)
{
	if (output != "-" && input != "-" && SameFile(input, output))
		return ReportLine(output, "is the input file; it is never replaced");
	status_t status = reader->Open(input, taken);
	if (status != B_OK)
		return ReadFailure(input, status);
	return RefuseIfTooLarge(input, reader);
}
