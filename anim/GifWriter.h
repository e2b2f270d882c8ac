// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef GIF_WRITER_H
#define GIF_WRITER_H

// An animation written as one animated GIF through giflib, frame after
// frame as the caller hands them over.
//
// Colours: a frame of at most 256 colours (every transparent pixel
// counting as one) gets an exact palette and reads back as its canvas. A
// frame of more is reduced to 256 by libimagequant, dithered: lossy, and
// ReducedFrames() names it. The file has one global palette where the
// colours of all frames fit in 256 together (a GifColourSurvey before
// writing tells), else each frame a local one.
//
// Alpha: GIF has a transparent index and no partial alpha. A pixel of
// alpha below 128 is written transparent (its colour is lost), any other
// opaque in its own colour.
//
// Time: each frame ends at the centisecond nearest to where it ends
// exactly (DurationRounder(100)), so the delays add up to the whole within
// 1 cs. Browsers, and most viewers after them, show a frame of 0 or 1 cs
// for 10 cs, which would play an animation of more than 50 frames a
// second several times too slowly; so no frame is written shorter than
// 2 cs: one that would be is shown together with the next, the later
// picture for both their times (FramesWritten() counts what the file
// holds). Only an animation shorter than 2 cs in all is a shorter frame.
// A frame longer than 655.35 s, GIF's longest delay, shows for that long.
//
// Plays: the NETSCAPE2.0 extension, which counts the plays after the
// first: none for one play, 0 for endless, and at most 65536 plays.
//
// Frames: the first is the whole canvas; each later one the smallest
// rectangle that holds what changed, the unchanged pixels in it written
// transparent or drawn, whichever leaves LZW fewer runs (transparent in a
// reduced frame, which then does not dither them anew). A frame is
// cleared to transparent after it shows ("restore to background") where
// the next one makes pixels transparent, else kept ("do not dispose").
//
// Failures: each call after a failure does nothing and returns false;
// WriteStatus() is then the destination's status code when a write failed
// (else B_OK), and Error() says what failed. The file is written as the
// frames come, three frames behind: a failure leaves what came before.

#include "GifColours.h"
#include "GifStream.h"

#include "png/AnimationFrame.h"

#include <DataIO.h>

#include <string>
#include <vector>

// The colours of an animation's frames, gathered in a first pass over them
// so that the file can open with one global palette: each frame in order,
// as the writer takes them.
class GifColourSurvey {
public:
	// The frame's changed rectangle; the whole canvas of the first.
			void			Add(const AnimationFrame& frame);
	// Whether some colours were seen and all fit in one palette.
			bool			Fits() const
								{ return !fOver && fFrames > 0; }
			const GifPalette& Colours() const { return fColours; }

private:
			GifPalette		fColours;
			uint32			fFrames = 0;
			bool			fOver = false;
};

struct GifSettings {
	// Threads the colour reduction may take: 0 one per core up to 4, 1 the
	// calling thread alone.
	int threads = 0;
};

// Begin, then each frame in order with Add, then Finish.
class GifWriter {
public:
							GifWriter(BDataIO* destination,
								const GifSettings& settings = GifSettings());

	// The header, the screen of width x height with the global palette
	// where the survey's colours fit, and the loop extension for plays (0
	// endless).
			bool			Begin(int32 width, int32 height, uint32 plays,
								const GifColourSurvey& survey);
	// The frame's canvas must be width x height; its changed rectangle
	// must hold every pixel that differs from the frame before (what lies
	// outside the canvas is ignored).
			bool			Add(const AnimationFrame& frame);
	// The frames still held, and the trailer.
			bool			Finish();

	// The frames handed to Add (from 0) whose pictures were reduced to 256
	// colours, in order.
			const std::vector<uint32>& ReducedFrames() const
								{ return fReduced; }
			uint32			FramesWritten() const { return fWritten; }
			status_t		WriteStatus() const
								{ return fStream.WriteStatus(); }
			const std::string& Error() const { return fError; }

private:
	// A frame of the file before it is written: the picture it ends with,
	// where that differs from the frame before, and when it shows.
	struct Pending {
		std::vector<uint32> picture;	// GifColourOf, row after row
		FrameRect changed;
		uint64 start = 0;				// centiseconds from the start
		uint64 end = 0;
		uint32 index = 0;				// the frame handed over it shows
	};

							GifWriter(const GifWriter&) = delete;
			GifWriter&		operator=(const GifWriter&) = delete;

			bool			_Fail(const std::string& error);
			FrameRect		_Whole() const;
			Pending			_Following() const;
			void			_Paint(const AnimationFrame& frame,
								const FrameRect& rect, Pending* pending);
			void			_MergeLast();
			bool			_WriteOldest();
			bool			_Write(Pending* frame, const Pending* next);
			uint32			_Shown(uint32 x, uint32 y) const;
			FrameRect		_Drawn(const Pending& frame) const;
			FrameRect		_Cleared(const Pending& frame,
								const Pending& next) const;
			bool			_Colours(const Pending& frame,
								const FrameRect& rect, bool skipUnchanged,
								std::vector<uint32>* colours) const;
			bool			_Index(const Pending& frame, const FrameRect& rect,
								bool clearAfter, IndexedPicture* picture);
			bool			_IndexExactly(const std::vector<uint32>& colours,
								bool clearAfter, IndexedPicture* picture) const;

			GifStream		fStream;
			const GifSettings fSettings;
			int32			fWidth;
			int32			fHeight;
			GifPalette		fGlobal;
			bool			fHasGlobal;
			DurationRounder	fRounder;
	// Up to three frames not written yet, oldest first: a frame is written
	// once the one after it can no longer change (the last can take in a
	// frame too short to stand alone), as its disposal depends on it.
			std::vector<Pending> fPending;
	// What viewers hold before the next frame is drawn: fShown, fCleared
	// made transparent.
			std::vector<uint32> fShown;
			FrameRect		fCleared;
			uint32			fAdded;
			uint32			fWritten;
			std::vector<uint32> fReduced;
			std::string		fError;
};

#endif
