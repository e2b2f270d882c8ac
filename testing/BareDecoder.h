// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTING_BARE_DECODER_H
#define TESTING_BARE_DECODER_H

// libmng driven directly, with nothing of the add-on's own: input from a
// buffer, the canvas a calloc'd block, BGRA canvas style, and the add-on's
// rule of one mng_readdisplay followed by resumes for as long as a wait is
// pending. The tests hold the add-on against what the decoder itself does;
// the benchmarks take it as the floor of what a decode costs.

#include "MNGLibrary.h"
#include "testing/Streams.h"

#include <functional>
#include <string>
#include <vector>

class BareCanvas;

struct BareOptions {
	// Resumes made at most while a wait is pending; the add-on makes 100.
	int maxResumes = 100;
	// libmng's chunk storage; the add-on turns it off, libmng has it on.
	bool storeChunks = false;
	// libmng's progressive display, on by default and in the add-on; the
	// playback turns it off.
	bool progressive = true;
	// Called at each wait before it is resumed, with the canvas as painted
	// then and the wait asked for; false makes no more resumes.
	std::function<bool(const BareCanvas& canvas, uint32_t delay)> onWait
		= nullptr;
};

// A canvas of the image's size: 4 * width bytes per row, blue, green, red,
// alpha, zero where nothing was painted.
class BareCanvas {
public:
							BareCanvas() = default;
							~BareCanvas();
							BareCanvas(BareCanvas&& other) noexcept;
			BareCanvas&		operator=(BareCanvas&& other) noexcept;

	// Replaces the canvas with a zeroed one; false without memory.
			bool			Allocate(uint32_t width, uint32_t height);

			uint32_t		Width() const { return fWidth; }
			uint32_t		Height() const { return fHeight; }
			uint8_t*		Pixels() const { return fPixels; }
			size_t			Size() const
								{ return (size_t)fWidth * fHeight * 4; }

	// The pixels as red, green, blue, alpha.
			Bytes			RGBA() const;

private:
			uint32_t		fWidth = 0;
			uint32_t		fHeight = 0;
			uint8_t*		fPixels = nullptr;
};

struct BareDecode {
	mng_retcode result = MNG_NOERROR;	// of mng_readdisplay
	bool headerSeen = false;
	mng_imgtype imageType = mng_it_unknown;
	// Every wait asked for through the set-timer callback, in order.
	std::vector<uint32_t> delays;
	int resumes = 0;
	// The first problem the error callback was told of; empty when none.
	// The error callback stops the decoder at every problem, warnings too.
	std::string error;
	BareCanvas canvas;

	// A canvas was made: the header was seen and its memory could be had.
	bool Painted() const { return canvas.Pixels() != nullptr; }
};

// mng_readdisplay into a canvas of the image's size, then the resumes.
BareDecode BareDisplay(const uint8_t* data, size_t size,
	const BareOptions& options = BareOptions());
BareDecode BareDisplay(const Bytes& stream,
	const BareOptions& options = BareOptions());

// mng_read up to the closing chunk, without display, canvas or error
// callback, as the add-on's identification reads.
mng_retcode BareRead(const uint8_t* data, size_t size,
	bool storeChunks = false);
mng_retcode BareRead(const Bytes& stream, bool storeChunks = false);

#endif
