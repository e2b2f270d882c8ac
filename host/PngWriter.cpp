#include "PngWriter.h"

#include <ByteOrder.h>
#include <TranslatorFormats.h>

#include <png.h>

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

bool ParseBitmapStream(const void* data, size_t length, BitmapStream* stream,
	std::string* error, bool needsPixels)
{
	TranslatorBitmap header;
	if (length < sizeof(header)) {
		*error = "the translator wrote no bitmap header";
		return false;
	}
	memcpy(&header, data, sizeof(header));
	if (B_BENDIAN_TO_HOST_INT32(header.magic) != B_TRANSLATOR_BITMAP) {
		*error = "the translator's output is not a bitmap stream";
		return false;
	}

	float right = B_BENDIAN_TO_HOST_FLOAT(header.bounds.right);
	float bottom = B_BENDIAN_TO_HOST_FLOAT(header.bounds.bottom);
	float left = B_BENDIAN_TO_HOST_FLOAT(header.bounds.left);
	float top = B_BENDIAN_TO_HOST_FLOAT(header.bounds.top);
	double width = (double)right - left + 1;
	double height = (double)bottom - top + 1;
	uint32 rowBytes = B_BENDIAN_TO_HOST_INT32(header.rowBytes);
	uint32 dataSize = B_BENDIAN_TO_HOST_INT32(header.dataSize);
	uint32 colors = B_BENDIAN_TO_HOST_INT32((uint32)header.colors);
	if (!(width >= 1 && width <= INT32_MAX && height >= 1
			&& height <= INT32_MAX)
		|| (colors != B_RGB32 && colors != B_RGBA32)
		|| rowBytes < 4 * width
		|| (uint64)rowBytes * (uint64)height != dataSize) {
		*error = "the bitmap header is inconsistent";
		return false;
	}
	bool whole = length - sizeof(header) >= dataSize;
	if (!whole && needsPixels) {
		*error = "the bitmap stream is shorter than its header says";
		return false;
	}

	stream->width = (int32)width;
	stream->height = (int32)height;
	stream->rowBytes = rowBytes;
	stream->colors = colors;
	stream->pixels = whole ? static_cast<const uint8*>(data) + sizeof(header)
		: NULL;
	return true;
}

status_t WriteAll(BDataIO* destination, const void* buffer, size_t size,
	size_t* written)
{
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t put = destination->Write(static_cast<const char*>(buffer)
			+ done, size - done);
		if (put <= 0) {
			// Nothing taken and no reason given: what a full disk looks like.
			status = put < 0 ? (status_t)put : B_DEVICE_FULL;
			break;
		}
		done += put;
	}
	if (written != NULL)
		*written = done;
	return status;
}

namespace {

struct WriteState {
	BDataIO* destination;
	status_t status;
	jmp_buf jump;
	char message[256];
};

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
	WriteState* state = static_cast<WriteState*>(png_get_io_ptr(png));
	state->status = WriteAll(state->destination, data, length);
	if (state->status != B_OK)
		png_error(png, "write failed");
}

void FlushData(png_structp)
{
}

void Error(png_structp png, png_const_charp message)
{
	WriteState* state = static_cast<WriteState*>(png_get_error_ptr(png));
	snprintf(state->message, sizeof(state->message), "%s", message);
	longjmp(state->jump, 1);
}

void Warning(png_structp, png_const_charp)
{
}

// Kept free of objects with destructors: libpng leaves it by longjmp.
bool Encode(const BitmapStream& stream, WriteState* state)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state,
		Error, Warning);
	if (png == NULL) {
		snprintf(state->message, sizeof(state->message), "out of memory");
		return false;
	}
	png_infop info = png_create_info_struct(png);
	if (info == NULL || setjmp(state->jump) != 0) {
		png_destroy_write_struct(&png, &info);
		if (state->message[0] == '\0')
			snprintf(state->message, sizeof(state->message), "out of memory");
		return false;
	}

	png_set_write_fn(png, state, WriteData, FlushData);
	png_set_IHDR(png, info, stream.width, stream.height, 8,
		PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	// libpng swaps blue and red as it writes each row: no copy of ours.
	png_set_bgr(png);
	for (int32 y = 0; y < stream.height; y++) {
		png_write_row(png,
			const_cast<png_bytep>(stream.pixels + (size_t)y * stream.rowBytes));
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

}	// namespace

bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus)
{
	WriteState state;
	state.destination = destination;
	state.status = B_OK;
	state.message[0] = '\0';
	if (Encode(stream, &state))
		return true;
	*error = state.message;
	*writeStatus = state.status;
	return false;
}
