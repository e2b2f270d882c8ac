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
// when it is not one. pixels is left NULL when the data after the header is
// shorter than the header says, which is an error only with needsPixels.
bool ParseBitmapStream(const void* data, size_t length, BitmapStream* stream,
	std::string* error, bool needsPixels = true);

// Writes all size bytes to destination, writing the rest again after a
// short write: a short write hides its reason, the next one gives it (a
// full disk, a file too large). B_OK, or the destination's status code;
// written, when given, counts the bytes taken either way.
status_t WriteAll(BDataIO* destination, const void* buffer, size_t size,
	size_t* written = NULL);

// Writes the stream's blue-green-red-alpha pixels as an 8-bit RGBA PNG,
// alpha kept, in one pass over the rows. False when libpng or the
// destination fails: error says why, and writeStatus holds the
// destination's status code when it was a write that failed.
bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus);

#endif
