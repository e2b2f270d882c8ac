// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngWriter.h"

#include "Streams.h"

#include <png.h>

#include <setjmp.h>
#include <stdio.h>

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
