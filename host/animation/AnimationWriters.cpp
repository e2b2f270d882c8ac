// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "AnimationWriters.h"

#include "PlaybackReport.h"

#include "anim/GifWriter.h"
#include "anim/WebpWriter.h"
#include "png/ApngWriter.h"
#include "png/PngForm.h"

#include <GraphicsDefs.h>

namespace {

// Survey gathers the colours over the whole first playback, and Begin turns them into the one form
// used for all frames. A frame surveyed after Begin would have no say in that form.
class ApngOutput : public AnimationWriter {
public:
	ApngOutput(BDataIO* destination, const PngSettings& settings)
		:
		fWriter(destination, settings),
		fThreads(PngThreads(settings))
	{
	}

	// The first frame whole and what each later one changes: together,
	// every pixel any frame shows, which the one colour form must hold.
	virtual void Survey(const AnimationFrame& frame)
	{
		// Pixels outside the changed part were already counted with the earlier frame that drew
		// them, so leaving them out loses no colour.
		fSurvey.Add(PartOf(frame.canvas, frame.changed), fThreads);
	}

	virtual bool Begin(const PlaybackResult& played)
	{
		// The frame count goes in up front because an animated PNG states it ahead of its image
		// data. The second playback therefore has to add as many frames as the first one found.
		return fWriter.Begin((int32)played.width, (int32)played.height,
			fSurvey.Form(), played.frames, played.plays);
	}

	virtual bool Add(const AnimationFrame& frame) { return fWriter.Add(frame); }
	virtual bool Finish() { return fWriter.Finish(); }
	virtual status_t WriteStatus() const { return fWriter.WriteStatus(); }
	virtual std::string Error() const { return fWriter.Error(); }

private:
	ApngWriter fWriter;
	int fThreads;
	PngFormSurvey fSurvey;
};


class WebpOutput : public AnimationWriter {
public:
	explicit WebpOutput(BDataIO* destination)
		:
		fWriter(destination)
	{
	}

	// Nothing is needed from the first playback's frames: Begin takes only the canvas size and the
	// play count.
	virtual void Survey(const AnimationFrame&) {}

	virtual bool Begin(const PlaybackResult& played)
	{
		return fWriter.Begin((int32)played.width, (int32)played.height,
			played.plays);
	}

	virtual bool Add(const AnimationFrame& frame) { return fWriter.Add(frame); }
	virtual bool Finish() { return fWriter.Finish(); }
	virtual status_t WriteStatus() const { return fWriter.WriteStatus(); }
	virtual std::string Error() const { return fWriter.Error(); }

private:
	WebpWriter fWriter;
};


// Besides passing frames on, keeps what Loss needs to describe the difference between the
// animation and the file: whether a translucent pixel was seen, and how many frames were handed
// in.
class GifOutput : public AnimationWriter {
public:
	GifOutput(BDataIO* destination, const PngSettings& settings)
		:
		fWriter(destination, Settings(settings))
	{
	}

	// The colours, for one global palette where they fit; and whether any
	// pixel is translucent, which GIF makes transparent or opaque.
	virtual void Survey(const AnimationFrame& frame)
	{
		fSurvey.Add(frame);
		const BitmapStream& canvas = frame.canvas;
		// One translucent pixel settles the question, so the flag ends both loops and later frames
		// skip the scan. The bottom and right edges are exclusive, and an empty rectangle scans
		// nothing.
		for (uint32 y = frame.changed.top;
				y < frame.changed.bottom && !fTranslucent; y++) {
			const uint8* pixel = canvas.pixels + (size_t)y * canvas.rowBytes
				+ (size_t)frame.changed.left * 4;
			for (uint32 x = frame.changed.left; x < frame.changed.right;
					x++, pixel += 4) {
				// B_RGBA32 stores blue, green, red, alpha, so byte 3 is the alpha. 0 and 255 are
				// the two values GIF can show as they are.
				if (pixel[3] != 0 && pixel[3] != 255) {
					fTranslucent = true;
					break;
				}
			}
		}
	}

	virtual bool Begin(const PlaybackResult& played)
	{
		return fWriter.Begin((int32)played.width, (int32)played.height,
			played.plays, fSurvey);
	}

	virtual bool Add(const AnimationFrame& frame)
	{
		// Counts frames handed in, which can exceed the frames written when the writer joins short
		// ones.
		fAdded++;
		return fWriter.Add(frame);
	}

	virtual bool Finish() { return fWriter.Finish(); }
	virtual status_t WriteStatus() const { return fWriter.WriteStatus(); }
	virtual std::string Error() const { return fWriter.Error(); }

	virtual std::string Loss() const
	{
		std::string lost;
		size_t reduced = fWriter.ReducedFrames().size();
		if (reduced > 0) {
			lost = std::to_string(reduced) + " of "
				+ FrameCount(fWriter.FramesWritten())
				+ " reduced to 256 colours";
		}
		if (fTranslucent) {
			lost += std::string(lost.empty() ? "" : ", ")
				+ "translucent pixels made transparent or opaque";
		}
		// The prefix goes on before joined frames are mentioned, so a file whose only change is
		// joined frames is not called lossy.
		if (!lost.empty())
			lost = "lossy: " + lost;
		// Meaningful only after Finish. With 43 frames added and 40 written, 3 were joined.
		uint32 joined = fAdded - fWriter.FramesWritten();
		if (joined > 0) {
			lost += std::string(lost.empty() ? "" : "; ")
				+ FrameCount(joined) + " shorter than GIF's 2 cs shown with"
				" the next";
		}
		return lost;
	}

private:
	static GifSettings Settings(const PngSettings& png)
	{
		// Only the thread count carries over; the PNG's other settings do not reach the GIF
		// writer.
		GifSettings settings;
		settings.threads = png.threads;
		return settings;
	}

	GifWriter fWriter;
	GifColourSurvey fSurvey;
	bool fTranslucent = false;
	uint32 fAdded = 0;
};

}	// namespace


const char* AnimatedFormatName(AnimatedFormat format)
{
	switch (format) {
		case kAnimatedWebp:
			return "webp";
		case kAnimatedGif:
			return "gif";
		// Any value other than the two above is taken as the animated PNG, and MakeAnimationWriter
		// falls back the same way, so name and writer agree.
		default:
			return "apng";
	}
}

bool AnimatedFormatRewritesHeader(AnimatedFormat format)
{
	return format == kAnimatedWebp;
}

std::unique_ptr<AnimationWriter> MakeAnimationWriter(AnimatedFormat format,
	BDataIO* destination, const PngSettings& settings)
{
	switch (format) {
		case kAnimatedWebp:
			return std::unique_ptr<AnimationWriter>(
				new WebpOutput(destination));
		case kAnimatedGif:
			return std::unique_ptr<AnimationWriter>(
				new GifOutput(destination, settings));
		default:
			return std::unique_ptr<AnimationWriter>(
				new ApngOutput(destination, settings));
	}
}

AnimationFrame FrameOf(const Frame& frame)
{
	AnimationFrame out;
	// The canvas refers to the frame's own pixels without copying them, so the result is usable
	// only while the frame's buffer is.
	out.canvas = { (int32)frame.width, (int32)frame.height,
		frame.bytesPerRow, B_RGBA32, frame.bits };
	out.changed.left = frame.changed.left;
	out.changed.top = frame.changed.top;
	out.changed.right = frame.changed.right;
	out.changed.bottom = frame.changed.bottom;
	// Kept as a fraction of a second rather than in milliseconds: 1 tick at 60 per second stays
	// exactly 1/60, where 17 ms would drift over many frames.
	out.duration = { frame.ticks, frame.ticksPerSecond };
	return out;
}
