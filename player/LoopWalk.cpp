// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "LoopWalk.h"

#include <string.h>

#include <initializer_list>

namespace {

const uint8 kMNGSignature[8] = { 0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

uint32 ReadUint32(const uint8* bytes)
{
	return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16
		| (uint32)bytes[2] << 8 | bytes[3];
}

// The stream read a block at a time, so that a walk over many small chunks
// costs one ReadAt per block, not per chunk.
class Window {
public:
	explicit				Window(BPositionIO* source);

	// Copies the size bytes at position; false when the stream ends before
	// them or a ReadAt fails.
			bool			Get(off_t position, void* out, size_t size);

			bool			Failed() const { return fFailed; }

private:
			BPositionIO*	fSource;
			off_t			fStart;
			size_t			fLength;
			bool			fFailed;
			uint8			fBytes[4096];
};


Window::Window(BPositionIO* source)
	:
	fSource(source),
	fStart(0),
	fLength(0),
	fFailed(false)
{
}

bool Window::Get(off_t position, void* out, size_t size)
{
	if (position < fStart
		|| position - fStart + (off_t)size > (off_t)fLength) {
		ssize_t result = fSource->ReadAt(position, fBytes, sizeof(fBytes));
		if (result < 0) {
			fFailed = true;
			return false;
		}
		fStart = position;
		fLength = result;
		if (size > fLength)
			return false;
	}
	memcpy(out, fBytes + (position - fStart), size);
	return true;
}

// The latest LOOP of one nest level.
struct OpenLoop {
	bool seen = false;
	bool endless = false;
	off_t bodyStart = 0;
};

}	// namespace


bool FindEndlessLoop(BPositionIO* source, off_t start, EndlessLoop* loop)
{
	*loop = EndlessLoop();
	Window window(source);
	uint8 signature[8];
	if (!window.Get(start, signature, sizeof(signature)))
		return !window.Failed();
	if (memcmp(signature, kMNGSignature, sizeof(signature)) != 0)
		return true;

	OpenLoop levels[256];
	off_t position = start + (off_t)sizeof(signature);
	uint8 header[8];
	while (window.Get(position, header, sizeof(header))) {
		uint32 length = ReadUint32(header);
		// libmng refuses longer chunks, and reads nothing after them.
		if (length > INT32_MAX)
			break;
		off_t dataStart = position + (off_t)sizeof(header);
		off_t end = dataStart + length + 4;
		uint8 data[5];
		size_t kept = length < sizeof(data) ? length : sizeof(data);
		if (kept > 0 && !window.Get(dataStart, data, kept))
			break;

		const char* type = reinterpret_cast<const char*>(header + 4);
		if (memcmp(type, "MEND", 4) == 0)
			break;
		for (const char* replaying : { "LOOP", "TERM", "SAVE", "SEEK" }) {
			if (memcmp(type, replaying, 4) == 0)
				loop->replays = true;
		}
		if (memcmp(type, "LOOP", 4) == 0 && kept == sizeof(data)) {
			OpenLoop& open = levels[data[0]];
			open.seen = true;
			open.endless = ReadUint32(data + 1) >= kEndlessLoopCount;
			open.bodyStart = end;
		} else if (memcmp(type, "ENDL", 4) == 0 && kept >= 1) {
			const OpenLoop& open = levels[data[0]];
			if (open.seen && open.endless) {
				loop->found = true;
				loop->bodyStart = open.bodyStart;
				loop->endStart = position;
				loop->end = end;
				break;
			}
		}
		position = end;
	}
	return !window.Failed();
}
