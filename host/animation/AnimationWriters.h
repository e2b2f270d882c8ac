// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIMATION_WRITERS_H
#define ANIMATION_WRITERS_H

// The animated formats behind one interface, as the host's two playbacks
// of an animation drive them: the animated PNG of png/, WebP and GIF of
// anim/.

#include "png/AnimationFrame.h"
#include "png/PngSettings.h"

#include <Playback.h>

#include <DataIO.h>

#include <memory>
#include <string>

enum AnimatedFormat {
	kAnimatedPng,
	kAnimatedWebp,	// lossless
	kAnimatedGif	// at most 256 colours a frame, no partial alpha
};

// The format's name, as --format gives it.
const char* AnimatedFormatName(AnimatedFormat format);

// Whether the format's writer writes its header again at the end, which
// needs a destination with a position (the WebP's, which holds its size).
bool AnimatedFormatRewritesHeader(AnimatedFormat format);

// One file: Survey sees each frame of the first playback in order; then
// Begin, each frame of the second with Add, and Finish write it. Each call
// after a failure does nothing and returns false; WriteStatus() is then
// the destination's status code when a write failed (else B_OK), and
// Error() says what failed.
class AnimationWriter {
public:
	virtual					~AnimationWriter() {}

	virtual	void			Survey(const AnimationFrame& frame) = 0;
	// The animation the first playback found: its canvas, frames and
	// plays.
	virtual	bool			Begin(const PlaybackResult& played) = 0;
	virtual	bool			Add(const AnimationFrame& frame) = 0;
	virtual	bool			Finish() = 0;

	virtual	status_t		WriteStatus() const = 0;
	virtual	std::string		Error() const = 0;
	// Once finished, what the file does not hold of the frames as they
	// were, in words ("12 of 40 frames reduced to 256 colours"); empty
	// when it holds them exactly.
	virtual	std::string		Loss() const { return std::string(); }
};

// A writer of the format to destination, compressing as settings say (the
// animated PNG), on as many threads as they allow.
std::unique_ptr<AnimationWriter> MakeAnimationWriter(AnimatedFormat format,
	BDataIO* destination, const PngSettings& settings);

// A played frame as the writers take it.
AnimationFrame FrameOf(const Frame& frame);

#endif
