// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WEBP_WRITER_H
#define WEBP_WRITER_H

// An animation written as one animated WebP, frame after frame as the
// caller hands them over: the container is written here, chunk by chunk,
// and each frame's picture by libwebp's still encoder, so that the time a
// frame takes and the memory held do not grow with the frames before it.
//
// Pictures: lossless unless asked otherwise: every frame reads back as its
// canvas, alpha included, and so does the colour of a fully transparent
// pixel (the encoder's exact mode). Each frame is written as the rectangle
// where it differs from the frame before (widened to even offsets, which is
// all WebP can place), replacing what was there; where every pixel that
// changes is opaque, it is also tried with the unchanged ones inside it
// made transparent and blended, and the smaller is kept. A frame the same
// as the one before is more time for that one. Lossy
// (WebpSettings::lossy): VP8 at the quality given, alpha still lossless;
// the colours are then near the canvas, not equal. One frame is a still
// WebP.
//
// Time: each frame ends at the millisecond nearest to where it ends
// exactly (DurationRounder(1000)), so the delays add up to the whole
// within 1 ms; a frame may get 0 ms, which WebP keeps (browsers show a
// frame of 10 ms or less for 100 ms). A frame longer than WebP's longest,
// 2^24 - 1 ms (4.66 hours), is carried on in frames that change nothing;
// the whole must be shorter than 2^31 ms (24.8 days).
//
// Plays: the loop count, which counts plays as the animated PNG does (0
// endless); at most 65535.
//
// Output: a frame is written when the next one shows it is not repeated
// (or at Finish), so a writer holds two canvases and one frame's bitstream.
// The file's header, whose size is known only at the end, is written again
// then: in place when the destination is a BPositionIO with a position,
// else the file is kept in memory and written whole by Finish.
//
// Failures: each call after a failure does nothing and returns false;
// WriteStatus() is then the destination's status code when a write failed
// (else B_OK), and Error() says what failed.

#include "png/AnimationFrame.h"

#include <DataIO.h>

#include <webp/encode.h>

#include <string>
#include <vector>

struct WebpSettings {
	bool lossy = false;
	float quality = 75;		// lossy only: 0 (smallest) to 100
};

// Begin, then each frame in order with Add, then Finish.
class WebpWriter {
public:
							WebpWriter(BDataIO* destination,
								const WebpSettings& settings = WebpSettings());
							~WebpWriter();

	// An animation of width x height (at most 16383 a side) played plays
	// times.
			bool			Begin(int32 width, int32 height, uint32 plays);
	// The frame's canvas must be width x height.
			bool			Add(const AnimationFrame& frame);
	// The whole file.
			bool			Finish();

			status_t		WriteStatus() const { return fWriteStatus; }
			const std::string& Error() const { return fError; }

private:
	// A frame encoded, waiting for its time to be known.
	struct Pending {
		std::vector<uint8>	data;		// the encoder's whole file
		uint32			left = 0;
		uint32			top = 0;
		uint32			width = 0;
		uint32			height = 0;
		bool			blend = false;
		uint64			duration = 0;	// ms
	};

							WebpWriter(const WebpWriter&) = delete;
			WebpWriter&		operator=(const WebpWriter&) = delete;

			bool			_Encode(const uint8* pixels, size_t rowBytes,
								uint32 width, uint32 height,
								std::vector<uint8>* out);
			bool			_WriteHeader();
			bool			_WritePending();
			bool			_WriteFrame(uint32 left, uint32 top,
								uint32 width, uint32 height, uint64 duration,
								bool blend, const std::vector<uint8>& data);
			bool			_Write(const void* buffer, size_t size);
			bool			_Fail(const std::string& error);

			BDataIO*		fDestination;
			BPositionIO*	fOutput;		// the destination, or fMemory
			BMallocIO		fMemory;
			off_t			fStart;
			WebPConfig		fConfig;
			int32			fWidth;
			int32			fHeight;
			uint32			fPlays;
			std::vector<uint8> fCanvas;		// the last frame given
			std::vector<uint8> fPart;		// a rectangle made to blend
			std::vector<uint8> fReplacing;	// the same rectangle as it is
			Pending			fPending;
			bool			fHeaderWritten;
			bool			fAlpha;
			DurationRounder	fRounder;
			uint64			fTimestamp;		// ms, where the next frame starts
			uint32			fFrames;
			status_t		fWriteStatus;
			std::string		fError;
};

#endif
