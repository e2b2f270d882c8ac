// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_CHUNKS_H
#define PNG_CHUNKS_H

// The chunks of a PNG file as the host writes them, for the still writer
// and the animated one.

#include "PngForm.h"

#include <DataIO.h>

#include <vector>

void PutBigEndian32(uint8* out, uint32 value);
void Put16(std::vector<uint8>* out, uint16 value);
void Put32(std::vector<uint8>* out, uint32 value);

// Writes chunks to a destination, remembering the first failed write;
// every call after it does nothing and returns false.
class PngChunkWriter {
public:
	explicit				PngChunkWriter(BDataIO* destination)
								: fDestination(destination), fStatus(B_OK) {}

			status_t		Status() const { return fStatus; }

			bool			Put(const uint8* data, size_t length);
	// Length, type, data and the CRC over type and data.
			bool			Chunk(const char type[4], const uint8* data,
								size_t length);
			bool			Chunk(const char type[4],
								const std::vector<uint8>& data)
								{ return Chunk(type, data.data(), data.size()); }
	// IDAT data, in as many chunks as its length needs.
			bool			ImageData(const uint8* data, size_t length);
	// An animated PNG's fdAT data the same way, each chunk numbered from
	// *sequence on.
			bool			FrameData(uint32* sequence, const uint8* data,
								size_t length);

private:
	// A chunk whose data is the prefix, then data.
			bool			_Chunk(const char type[4], const uint8* prefix,
								size_t prefixLength, const uint8* data,
								size_t length);

			BDataIO*		fDestination;
			status_t		fStatus;
};

// Compressed data held in memory in the pieces it came in, and their
// length together.
typedef std::vector<std::vector<uint8>> Pieces;
size_t TotalLength(const Pieces& pieces);

// The most data the host puts in one chunk (PNG allows 2^31 - 1).
const size_t kMaxPngChunkData = 1 << 30;

// The signature, IHDR, gAMA, and PLTE and tRNS as the form needs them.
bool WritePngHead(int32 width, int32 height, const PngForm& form,
	PngChunkWriter* writer);

#endif
