// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "EarlyTranslate.h"

#include <system_error>

namespace {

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

// The width times the height the first chunk (MHDR, JHDR or IHDR) starts
// with; 0 when the input is too short to say.
uint64 FirstHeaderPixels(BPositionIO* input)
{
	uint8 size[8];
	if (input->ReadAt(16, size, sizeof(size)) != sizeof(size))
		return 0;
	uint32 width = (uint32)size[0] << 24 | (uint32)size[1] << 16
		| (uint32)size[2] << 8 | size[3];
	uint32 height = (uint32)size[4] << 24 | (uint32)size[5] << 16
		| (uint32)size[6] << 8 | size[7];
	return (uint64)width * height;
}

}	// namespace


EarlyIdentification::EarlyIdentification(const Translators& translators,
	BPositionIO* input)
	:
	fTranslators(translators),
	fSource(input, this),
	fHeaderEnd(FirstChunkEnd(input)),
	fCanvasPixels(FirstHeaderPixels(input))
{
	try {
		fThread = std::thread([this] { _Run(); });
	} catch (const std::system_error&) {
		_Run();
	}
}

EarlyIdentification::~EarlyIdentification()
{
	if (fThread.joinable())
		fThread.join();
}

bool EarlyIdentification::HeaderTaken()
{
	std::unique_lock<std::mutex> guard(fLock);
	fMoved.wait(guard, [&] { return fFinished || fJudged >= fHeaderEnd; });
	return fJudged >= fHeaderEnd || fAccepted;
}

bool EarlyIdentification::Accepted(Choice* chosen)
{
	std::unique_lock<std::mutex> guard(fLock);
	fMoved.wait(guard, [this] { return fFinished; });
	if (chosen != NULL)
		*chosen = fChosen;
	return fAccepted;
}

void EarlyIdentification::_Run()
{
	Choice chosen;
	bool accepted = fTranslators.Choose(&fSource, &chosen);
	std::lock_guard<std::mutex> guard(fLock);
	fFinished = true;
	fAccepted = accepted;
	fChosen = chosen;
	fMoved.notify_all();
}

void EarlyIdentification::_Reading(off_t start)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (start > fJudged)
		fJudged = start;
	fMoved.notify_all();
}

ssize_t EarlyIdentification::Source::Read(void* buffer, size_t size)
{
	fWatcher->_Reading(fInput->Position());
	return fInput->Read(buffer, size);
}


bool Gate::Open()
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


ssize_t GatedOutput::Write(const void* buffer, size_t size)
{
	if (!fGate->Open())
		return B_NOT_ALLOWED;
	return fOutput->Write(buffer, size);
}

ssize_t GatedFile::Write(const void* buffer, size_t size)
{
	if (!fGate->Open())
		return B_NOT_ALLOWED;
	return fFile->Write(buffer, size);
}

ssize_t GatedFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (!fGate->Open())
		return B_NOT_ALLOWED;
	return fFile->WriteAt(position, buffer, size);
}
