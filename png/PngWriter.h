// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_WRITER_H
#define PNG_WRITER_H

// A picture as the smallest lossless PNG.

#include "BitmapStream.h"
#include "PngDeflate.h"
#include "PngSettings.h"

#include <DataIO.h>

#include <string>

// Writes the stream's blue-green-red-alpha pixels as a PNG of the
// smallest lossless colour type and bit depth (ChoosePngForm), every row
// filtered on its own and the IDAT data compressed in stripes, with gAMA
// 45455: the pixels are what libmng made of the picture for a display of
// gamma 2.2. Read back, the file gives every pixel exactly. False when
// zlib or the destination fails: error says why, and writeStatus holds
// the destination's status code when it was a write that failed.
bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus,
	const PngSettings& settings = PngSettings());

// The image data of the stream's pixels in form, filtered and compressed
// as the settings' level does it: the zlib stream of the IDAT (or fdAT)
// chunks, handed to sink in order. False when zlib fails (error says so)
// or the sink returns false (error left alone).
bool CompressPngData(const BitmapStream& stream, const PngForm& form,
	const PngSettings& settings, const DeflateSink& sink, std::string* error);

#endif
