// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PictureHeader.h"

#include "Reports.h"

#include <DecodeBudget.h>

#include <string.h>

namespace {

uint32 BigEndian32(const uint8* bytes)
{
	return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16
		| (uint32)bytes[2] << 8 | bytes[3];
}

// Bytes a pixel libmng keeps of a lone PNG's or JNG's image, by its colour
// type and sample depth.
uint64 StoredBytesPerPixel(const PictureHeader& header)
{
	if (strcmp(header.type, "JHDR") == 0) {
		switch (header.colourType) {
			case 8: return 1;
			case 12: return 2;
			case 10: return 3;
			default: return 4;
		}
	}
	uint64 samples;
	switch (header.colourType) {
		case 0: case 3: samples = 1; break;
		case 4: samples = 2; break;
		case 2: samples = 3; break;
		default: samples = 4; break;
	}
	return header.bitDepth == 16 ? 2 * samples : samples;
}

std::string Mebibytes(uint64 bytes)
{
	return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

// Whether the header is one a decoder takes at all: a size the formats
// allow and a colour type and depth of theirs. Others are the decoder's to
// refuse, as it always has.
bool IsValid(const PictureHeader& header)
{
	if (header.width == 0 || header.height == 0 || header.width > INT32_MAX
		|| header.height > INT32_MAX) {
		return false;
	}
	if (strcmp(header.type, "JHDR") == 0) {
		return (header.colourType == 8 || header.colourType == 10
				|| header.colourType == 12 || header.colourType == 14)
			&& (header.bitDepth == 8 || header.bitDepth == 12
				|| header.bitDepth == 20);
	}
	uint8 depth = header.bitDepth;
	switch (header.colourType) {
		case 0:
			return depth == 1 || depth == 2 || depth == 4 || depth == 8
				|| depth == 16;
		case 3:
			return depth == 1 || depth == 2 || depth == 4 || depth == 8;
		case 2: case 4: case 6:
			return depth == 8 || depth == 16;
		default:
			return false;
	}
}

}	// namespace


PictureHeader ReadPictureHeader(BPositionIO* input)
{
	PictureHeader header;
	uint8 start[8 + 8 + 13];
	if (input->ReadAt(0, start, sizeof(start)) != (ssize_t)sizeof(start))
		return header;
	memcpy(header.type, start + 12, 4);
	if (strcmp(header.type, "MHDR") != 0 && strcmp(header.type, "IHDR") != 0
		&& strcmp(header.type, "JHDR") != 0) {
		return header;
	}
	header.read = true;
	header.width = BigEndian32(start + 16);
	header.height = BigEndian32(start + 20);
	if (strcmp(header.type, "MHDR") == 0)
		return header;
	// IHDR: depth, colour type; JHDR: colour type, depth, compression,
	// interlace (8: progressive).
	bool jng = strcmp(header.type, "JHDR") == 0;
	header.bitDepth = jng ? start[25] : start[24];
	header.colourType = jng ? start[24] : start[25];
	header.progressive = jng && start[27] == 8;
	return header;
}

std::string TooLargeToDecode(const PictureHeader& header)
{
	if (!header.read || strcmp(header.type, "MHDR") == 0 || !IsValid(header))
		return "";
	uint64 pixels = (uint64)header.width * header.height;
	// The canvas, and the image libmng keeps beside it.
	uint64 least = pixels * (4 + StoredBytesPerPixel(header));
	std::string size = Dimensions(header.width, header.height);
	if (least > kProcessMemoryCeiling) {
		return "a picture of " + size + " pixels at "
			+ std::to_string(header.bitDepth) + " bits a sample takes "
			+ Mebibytes(least) + " to decode, more than the "
			+ Mebibytes(kProcessMemoryCeiling) + " a decode may hold";
	}
	// A progressive JPEG keeps two bytes of coefficient a sample: at the
	// least, its colour's chroma halved both ways, 3 bytes a pixel.
	uint64 coefficients = pixels
		* (header.colourType == 8 || header.colourType == 12 ? 2 : 3);
	if (header.progressive && coefficients > kJpegMemoryLimit) {
		return "a progressive JPEG of " + size + " pixels takes "
			+ Mebibytes(coefficients) + " to decode, more than the "
			+ Mebibytes(kJpegMemoryLimit) + " the JPEG library may hold";
	}
	return "";
}
