// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef APNG_WRITER_H
#define APNG_WRITER_H

// An animation written as one animated PNG, frame after frame as the caller
// hands them over. APNG has one IHDR for all frames: the caller first
// chooses the one colour form they all fit (a PngFormSurvey over the first
// frame whole and each later frame's changed part), then writes.

#include "PngChunks.h"
#include "PngForm.h"
#include "PngSettings.h"

#include <DataIO.h>

#include <string>

// A rectangle of the canvas: columns left to right - 1, rows top to
// bottom - 1.
struct ApngRect {
	uint32 left = 0;
	uint32 top = 0;
	uint32 right = 0;
	uint32 bottom = 0;
};

// One frame: its whole canvas, where it differs from the frame before (the
// whole canvas for the first), and how long it is shown.
struct ApngFrame {
	BitmapStream canvas;	// blue, green, red, alpha
	ApngRect changed;
	uint32 duration;		// milliseconds
};

// The rectangle of a canvas as a picture of its own, sharing its pixels.
BitmapStream PartOf(const BitmapStream& canvas, const ApngRect& rect);

// Writes the file: Begin, then each frame in order with Add, then Finish.
// Each call after a failure does nothing and returns false; WriteStatus()
// is then the destination's status code when a write failed (else B_OK),
// and Error() says what failed.
class ApngWriter {
public:
							ApngWriter(BDataIO* destination,
								const PngSettings& settings);

	// The signature, IHDR, gAMA, PLTE and tRNS as the form needs them,
	// and acTL: the frames, and the play count (0 endless).
			bool			Begin(int32 width, int32 height,
								const PngForm& form, uint32 frames,
								uint32 plays);
	// fcTL (its rectangle, its duration, dispose_op NONE, blend_op
	// SOURCE) and the frame's data: the first frame, the whole canvas, in
	// IDAT, so that it is also the picture of viewers without APNG; every
	// later one in fdAT, the whole canvas or the changed rectangle,
	// whichever compresses smaller.
			bool			Add(const ApngFrame& frame);
	// IEND.
			bool			Finish();

			status_t		WriteStatus() const
								{ return fWriter.Status(); }
			const std::string& Error() const { return fError; }

private:
							ApngWriter(const ApngWriter&) = delete;
			ApngWriter&		operator=(const ApngWriter&) = delete;

			bool			_Fail(const std::string& error);
			bool			_WriteFirst(const ApngFrame& frame);
			bool			_Control(const ApngFrame& frame,
								const ApngRect& rect);

			PngChunkWriter	fWriter;
			const PngSettings fSettings;
			PngForm			fForm;
			uint32			fFrames;
			uint32			fSequence;
			std::string		fError;
};

// A frame's duration in milliseconds as fcTL's delay_num / delay_den
// seconds: exact where 16 bits each allow it, else the nearest fraction
// they can hold (over 18 hours: 65535 s).
void ApngDelay(uint32 milliseconds, uint16* numerator, uint16* denominator);

#endif
