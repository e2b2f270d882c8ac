// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngChunks.h"

#include "WriteAll.h"

#include <string.h>
#include <zlib.h>

namespace {

// What libmng's pixels are: corrected for a display of gamma 2.2, a pure
// power law, which gAMA states as 1/2.2 times 100000.
const uint32 kDisplayGamma = 45455;

const uint8 kSignature[8] = { 137, 'P', 'N', 'G', '\r', '\n', 26, '\n' };

}	// namespace


void PutBigEndian32(uint8* out, uint32 value)
{
	out[0] = (uint8)(value >> 24);
	out[1] = (uint8)(value >> 16);
	out[2] = (uint8)(value >> 8);
	out[3] = (uint8)value;
}

void Put16(std::vector<uint8>* out, uint16 value)
{
	out->push_back((uint8)(value >> 8));
	out->push_back((uint8)value);
}

void Put32(std::vector<uint8>* out, uint32 value)
{
	uint8 bytes[4];
	PutBigEndian32(bytes, value);
	out->insert(out->end(), bytes, bytes + 4);
}

// After the first failure the destination is not touched again and that status is kept, so callers
// can chain writes and ask for the status at the end.
bool PngChunkWriter::Put(const uint8* data, size_t length)
{
	if (fStatus == B_OK)
		fStatus = WriteAll(fDestination, data, length);
	return fStatus == B_OK;
}

bool PngChunkWriter::Chunk(const char type[4], const uint8* data,
	size_t length)
{
	return _Chunk(type, NULL, 0, data, length);
}

bool PngChunkWriter::ImageData(const uint8* data, size_t length)
{
	// The test comes last so that empty data still makes one empty IDAT; FrameData, testing first,
	// writes nothing then and uses up no number.
	do {
		size_t piece = length < kMaxPngChunkData ? length : kMaxPngChunkData;
		if (!Chunk("IDAT", data, piece))
			return false;
		data += piece;
		length -= piece;
	} while (length > 0);
	return true;
}

bool PngChunkWriter::FrameData(uint32* sequence, const uint8* data,
	size_t length)
{
	while (length > 0) {
		size_t piece = length < kMaxPngChunkData ? length : kMaxPngChunkData;
		uint8 number[4];
		// ApngWriter numbers its fcTL chunks from the same counter, as APNG wants one sequence
		// over both: the first frame's fcTL takes 0, the second's 1 and its first fdAT 2.
		PutBigEndian32(number, (*sequence)++);
		if (!_Chunk("fdAT", number, sizeof(number), data, piece))
			return false;
		data += piece;
		length -= piece;
	}
	return true;
}

// The length field counts the prefix too: 10 bytes of frame data after a 4-byte number give 14.
// Nothing is split here, so the sum must fit PNG's limit; pieces of at most 2^30 bytes leave room
// for the prefix.
bool PngChunkWriter::_Chunk(const char type[4], const uint8* prefix,
	size_t prefixLength, const uint8* data, size_t length)
{
	uint8 head[8];
	PutBigEndian32(head, (uint32)(prefixLength + length));
	memcpy(head + 4, type, 4);
	uLong crc = crc32(0, head + 4, 4);
	// crc32 with no data would give its starting value instead.
	if (prefixLength > 0)
		crc = crc32(crc, prefix, (uInt)prefixLength);
	if (length > 0)
		crc = crc32(crc, data, (uInt)length);
	uint8 tail[4];
	PutBigEndian32(tail, (uint32)crc);
	return Put(head, 8) && (prefixLength == 0 || Put(prefix, prefixLength))
		&& (length == 0 || Put(data, length)) && Put(tail, 4);
}

bool WritePngHead(int32 width, int32 height, const PngForm& form,
	PngChunkWriter* writer)
{
	std::vector<uint8> header;
	Put32(&header, (uint32)width);
	Put32(&header, (uint32)height);
	header.insert(header.end(), { form.bitDepth, form.colourType, 0, 0, 0 });
	std::vector<uint8> gamma;
	Put32(&gamma, kDisplayGamma);
	// The order matters: IHDR must follow the signature directly, and gAMA must come before PLTE.
	if (!writer->Put(kSignature, sizeof(kSignature))
		|| !writer->Chunk("IHDR", header) || !writer->Chunk("gAMA", gamma)) {
		return false;
	}

	std::vector<uint8> transparency;
	if (form.colourType == kPngPalette) {
		std::vector<uint8> palette;
		// An entry holds alpha in its top byte, then red, green and blue: 0x80FF4000 becomes FF 40
		// 00 here and 80 in tRNS.
		for (CanvasPixel entry : form.palette) {
			palette.insert(palette.end(), { (uint8)(entry >> 16),
				(uint8)(entry >> 8), (uint8)entry });
		}
		if (!writer->Chunk("PLTE", palette))
			return false;
		// tRNS gives alphas from entry 0 on and readers take the rest as opaque, so the
		// translucent entries must stand first in the palette.
		for (size_t i = 0; i < form.translucentEntries; i++)
			transparency.push_back((uint8)(form.palette[i] >> 24));
	} else if (form.hasKey) {
		// A key sample takes 16 bits at every bit depth: 2 bytes for grey, 6 for RGB.
		int samples = form.colourType == kPngRGB ? 3 : 1;
		for (int i = 0; i < samples; i++)
			Put16(&transparency, form.key[i]);
	}
	return transparency.empty() || writer->Chunk("tRNS", transparency);
}

size_t TotalLength(const Pieces& pieces)
{
	size_t total = 0;
	for (const std::vector<uint8>& piece : pieces)
		total += piece.size();
	return total;
}
