// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Input.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace {

// Opens a named file or standard input as a seekable stream. Standard input can be read just once,
// so its bytes are kept here for the whole process and every Input opened on "-" reads the same
// copy or gets the same error.
std::once_flag sStandardInputRead;
std::vector<char> sStandardInput;
status_t sStandardInputStatus = B_OK;

void ReadStandardInput()
{
	char buffer[65536];
	for (;;) {
		ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			sStandardInputStatus = errno == EISDIR
				? (status_t)B_IS_A_DIRECTORY : (status_t)B_IO_ERROR;
			return;
		}
		if (count == 0)
			return;
		sStandardInput.insert(sStandardInput.end(), buffer, buffer + count);
	}
}

const uint8 kPNGSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

}	// namespace


status_t Input::Open(const std::string& path)
{
	if (path != "-") {
		fFile.SetTo(path.c_str(), B_READ_ONLY);
		return fFile.InitCheck();
	}
	std::call_once(sStandardInputRead, ReadStandardInput);
	if (sStandardInputStatus != B_OK)
		return sStandardInputStatus;
	// Each Input has its own position over the shared bytes, which must not change from here on.
	fMemory.reset(new BMemoryIO(static_cast<const void*>(
		sStandardInput.data()), sStandardInput.size()));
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
	// A stream shorter than the signature gives a short read and so false.
	return Stream()->ReadAt(0, start, sizeof(start)) == sizeof(start)
		&& memcmp(start, kPNGSignature, sizeof(start)) == 0;
}
