// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef APNG_WRITER_H
#define APNG_WRITER_H

// An animation written as one animated PNG, frame after frame as the caller
// hands them over. APNG has one IHDR for all frames: the caller first
// chooses the one colour form they all fit (a PngFormSurvey over the first
// frame whole and each later frame's changed part), then writes.

#include "AnimationFrame.h"
#include "PngChunks.h"
#include "PngForm.h"
#include "PngSettings.h"

#include <DataIO.h>

#include <string>

// fcTL's delay_num / delay_den seconds for each frame in turn: its exact
// duration where 16 bits each hold it, else the fraction nearest to what
// makes the frames so far end where they should, the rounding carried to
// the next frame, so that a long animation does not drift.
class ApngDelays {
public:
			void			Next(const FrameDuration& duration,
								uint16* numerator, uint16* denominator);

private:
	// What the frames given so far lack of their exact time.
			int64			fOwedNanoseconds = 0;
};

// Writes the file: Begin, then each frame in order with Add, then Finish.
// Each call after a failure does nothing and returns false; WriteStatus()
// is then the destination's status code when a write failed (else B_OK),
// and Error() says what failed.
class ApngWriter {
public:
							ApngWriter(BDataIO* destination,
								const PngSettings& settings);

	// The signature, IHDR, gAMA, PLTE and tRNS as the form needs them,
	// and acTL: the frames, and the play count (0 endless). Grey of one
	// bit is written in two, as exactly: ffmpeg decodes no animated PNG
	// of one-bit grey.
			bool			Begin(int32 width, int32 height,
								const PngForm& form, uint32 frames,
								uint32 plays);
	// fcTL (its rectangle, its duration, dispose_op NONE, blend_op
	// SOURCE) and the frame's data: the first frame, the whole canvas, in
	// IDAT, so that it is also the picture of viewers without APNG; every
	// later one in fdAT, the whole canvas or the changed rectangle,
	// whichever compresses smaller. Below 8 bits a sample the rectangle
	// starts at the canvas's first column, the only place ffmpeg draws
	// such a rectangle right.
			bool			Add(const AnimationFrame& frame);
	// IEND.
			bool			Finish();

			status_t		WriteStatus() const
								{ return fWriter.Status(); }
			const std::string& Error() const { return fError; }

private:
							ApngWriter(const ApngWriter&) = delete;
			ApngWriter&		operator=(const ApngWriter&) = delete;

			bool			_Fail(const std::string& error);
			bool			_WriteFirst(const AnimationFrame& frame);
			bool			_Control(const AnimationFrame& frame,
								const FrameRect& rect);

			PngChunkWriter	fWriter;
			const PngSettings fSettings;
			PngForm			fForm;
			uint32			fFrames;
			uint32			fSequence;
			ApngDelays		fDelays;
			std::string		fError;
};

#endif
