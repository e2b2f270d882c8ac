// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Input.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// An input read whole, once per run, by whichever Input opens it first.
struct TakenInput {
	// Later openers of the same path wait here until bytes and status are both filled in, then
	// read them without a lock.
	std::once_flag read;
	std::vector<char> bytes;
	status_t status = B_OK;
};

// Guards the map only. The reading happens outside it, so a slow pipe does not hold up inputs of
// other paths.
std::mutex sTakenLock;
std::map<std::string, std::unique_ptr<TakenInput>> sTaken;

TakenInput* Taken(const std::string& path)
{
	std::lock_guard<std::mutex> hold(sTakenLock);
	// Makes an empty entry at the first request. Entries are never removed, so the bare pointer
	// returned outlives the lock.
	std::unique_ptr<TakenInput>& taken = sTaken[path];
	if (taken == NULL)
		taken.reset(new TakenInput);
	return taken.get();
}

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

void Take(const std::string& path, TakenInput* taken)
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
	// A path that stat cannot reach counts as an ordinary file, so that opening it reports the
	// error.
	return path == "-" || (stat(path.c_str(), &info) == 0
		&& (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)));
}

const uint8 kPNGSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

}	// namespace


status_t Input::Open(const std::string& path)
{
	if (!MustBeTaken(path)) {
		fFile.SetTo(path.c_str(), B_READ_ONLY);
		return fFile.InitCheck();
	}
	TakenInput* taken = Taken(path);
	// A failure is kept as well: each later Open of this path returns the same status without
	// reading again.
	std::call_once(taken->read, [&] { Take(path, taken); });
	if (taken->status != B_OK)
		return taken->status;
	// BMemoryIO does not copy; it reads the bytes in the map's entry, which must therefore stay
	// unchanged from here on.
	fMemory.reset(new BMemoryIO(static_cast<const void*>(
		taken->bytes.data()), taken->bytes.size()));
	return B_OK;
}

BPositionIO* Input::Stream()
{
	if (fMemory != NULL)
		return fMemory.get();
	return &fFile;
}

bool Input::IsPNG()
{
	uint8 start[sizeof(kPNGSignature)];
	// ReadAt leaves the stream's position alone. A short input or an error gives a count other
	// than 8, hence false.
	return Stream()->ReadAt(0, start, sizeof(start)) == sizeof(start)
		&& memcmp(start, kPNGSignature, sizeof(start)) == 0;
}
