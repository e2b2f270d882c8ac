#ifndef PNG_WRITER_H
#define PNG_WRITER_H

#include <DataIO.h>

#include <string>

// The parts of a bitmap stream: its header fields, host order, and where
// its pixels are.
struct BitmapStream {
	int32 width;
	int32 height;
	uint32 rowBytes;
	uint32 colors;
	const uint8* pixels;
};

// Reads the header of a bitmap stream held in memory; false, with a reason,
// when it is not one or its data is shorter than it says.
bool ParseBitmapStream(const void* data, size_t length, BitmapStream* stream,
	std::string* error);

// Writes the stream's blue-green-red-alpha pixels as an 8-bit RGBA PNG,
// alpha kept, in one pass over the rows. False when libpng or the
// destination fails: error says why, and writeStatus holds the
// destination's status code when it was a write that failed.
bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus);

#endif
