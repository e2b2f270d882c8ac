// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PICTURE_HEADER_H
#define PICTURE_HEADER_H

// What an input's first chunk says of the picture, read before any decode:
// enough to refuse, with its size named, a picture that no decode could
// hold within the process's memory ceiling.

#include <DataIO.h>

#include <string>

struct PictureHeader {
	bool read = false;		// an MHDR, IHDR or JHDR after a signature
	char type[5] = {};
	uint32 width = 0;
	uint32 height = 0;
	uint8 bitDepth = 0;		// the sample depth
	uint8 colourType = 0;	// IHDR's or JHDR's
	bool progressive = false;	// a JNG whose JPEG is progressive
};

// The first chunk of input, read at its start, the stream left where it
// was.
PictureHeader ReadPictureHeader(BPositionIO* input);

// Why no decode can take the picture (the least it must hold is past the
// process's memory ceiling, or its progressive JPEG past the JPEG
// library's bound), in words that name its size; empty when it may.
std::string TooLargeToDecode(const PictureHeader& header);

#endif
