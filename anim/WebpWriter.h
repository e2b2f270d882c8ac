// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WEBP_WRITER_H
#define WEBP_WRITER_H

// An animation written as one animated WebP through libwebp's animation
// encoder, frame after frame as the caller hands them over.
//
// Pictures: lossless unless asked otherwise: every frame reads back as its
// canvas, alpha included, and so does the colour of a fully transparent
// pixel (the encoder's exact mode). Each frame goes to the encoder whole;
// it finds what changed and writes each frame as the rectangle, disposal
// and blending that come out smallest, and a frame the same as the one
// before as more time for that one. Lossy (WebpSettings::lossy): VP8 at
// the quality given, alpha still lossless; the colours are then near the
// canvas, not equal. One frame is a still WebP.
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
// Failures: each call after a failure does nothing and returns false;
// WriteStatus() is then the destination's status code when a write failed
// (else B_OK), and Error() says what failed. The encoder holds the file
// until Finish writes it whole: nothing is written before.

#include "png/AnimationFrame.h"

#include <DataIO.h>

#include <webp/encode.h>

#include <memory>
#include <string>

struct WebPAnimEncoder;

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
	struct EncoderDeleting {
		void operator()(WebPAnimEncoder* encoder) const;
	};

							WebpWriter(const WebpWriter&) = delete;
			WebpWriter&		operator=(const WebpWriter&) = delete;

			bool			_Fail(const std::string& error);
			bool			_EncoderFailed();

			BDataIO*		fDestination;
			WebPConfig		fConfig;
			std::unique_ptr<WebPAnimEncoder, EncoderDeleting> fEncoder;
			int32			fWidth;
			int32			fHeight;
			DurationRounder	fRounder;
			uint64			fTimestamp;		// ms, where the next frame starts
			uint32			fFrames;
			status_t		fWriteStatus;
			std::string		fError;
};

#endif
