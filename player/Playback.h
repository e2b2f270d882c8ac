// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PLAYBACK_H
#define PLAYBACK_H

// Timed playback of a whole animation, for the host: every frame an MNG
// shows, with its duration, and how often the animation is played. libmng
// (the project's gamma-only build, as the add-on's) plays the stream on a
// virtual clock: nothing waits; the clock jumps by each delay the decoder
// asks for. A JNG or a PNG is one frame, played once.
//
// A frame is a canvas the decoder showed at one of its waits (or where the
// playback ends) that differs from the frame before it. The decoder shows
// nothing between its waits:
// an MNG frame of no delay is painted over before it is shown, and is not a
// frame of its own; waits over an unchanged canvas lengthen the frame shown.
// A frame lasts until the next frame is shown, the last one until the
// playback ends (for most streams the decoder's final 1 ms refresh).
// Progressive-display pauses are no frames: the playback turns that display
// off.
//
// Where it stops:
// - at the end of the stream;
// - after the first pass of a repeating animation (a repeating TERM, finite
//   or endless, whose pass ends at MEND; or a LOOP with an endless count,
//   whose pass ends at its ENDL): the frames of that pass, the last one
//   lasting until the second pass would show its first;
// - at a ceiling: kMaxPlaybackFrames frames, kMaxPlaybackTime of virtual
//   time, or kMaxPlaybackWork of decoder work without a new frame;
// - at a decoder fault: the frames shown before it are kept, and the canvas
//   as the fault left it is one more frame when it differs from the last;
// - when the sink asks to.

#include <DataIO.h>

#include <functional>
#include <string>

// The most frames a playback yields.
const uint32 kMaxPlaybackFrames = 10000;

// The most virtual time a playback covers, in milliseconds: 24 hours. A
// frame still showing then is cut there.
const uint64 kMaxPlaybackTime = 24ULL * 60 * 60 * 1000;

// The most work a playback may do while it shows nothing new, from where
// one frame is shown to where the next is: the decoder's painting, in
// pixels of the canvas rows it is handed, each row counting as at least
// kMinPlaybackRowWork; the blocks it allocates, one pixel of work for
// kAllocatedBytesPerWork bytes (an object magnified or copied again and
// again out of sight paints no row); and at each wait, the comparison of
// the canvas with the frame on show, one pixel of work for
// kComparedPixelsPerWork pixels of the canvas, and at least
// kMinPlaybackRowWork. That is two and a half repaints of libmng's largest
// canvas, 2 GB allocated, or some 2,100 waits that repaint one pixel of an
// unchanged canvas of 1000 x 1000 pixels and 130,000 on a small one: a
// second or so either way (1000 repaints of 1000 x 1000 pixels take about
// 5 s here, 8,500 such waits about 1 s). A stream that paints on and on
// without asking for time (frames without delays in a loop), or that asks
// for short waits and shows nothing new (1 ms waits would reach the
// play-time ceiling only after 86.4 million of them, hours on a large
// canvas), is stopped there. No frame of the corpus comes near it.
const uint64 kMaxPlaybackWork = 1ULL << 28;
const uint64 kMinPlaybackRowWork = 1024;
const uint64 kComparedPixelsPerWork = 8;
const uint64 kAllocatedBytesPerWork = 8;

// A rectangle of the canvas: columns left to right - 1, rows top to
// bottom - 1. Empty when right <= left or bottom <= top.
struct PlaybackRect {
	uint32 left = 0;
	uint32 top = 0;
	uint32 right = 0;
	uint32 bottom = 0;

	bool IsEmpty() const { return right <= left || bottom <= top; }
};

// One frame as the sink receives it. bits, and everything it points to,
// is valid only during the sink's call: the playback holds at most two
// canvases of the stream's size (libmng's largest is 10000 x 10000 pixels,
// 400 MB), the one the decoder paints and this frame's copy, and
// overwrites the copy with the next frame; the last frame, and the one of
// a still, is the decoder's canvas itself. Both are held on the decode's
// memory budget (decode/DecodeBudget.h). (libmng itself keeps every image it has read, to
// replay loops: its memory grows with the stream, not with the frames.)
// A sink that needs the previous frame does not need a copy of its own for
// changed rectangles: changed is exactly the rectangle in which this frame
// differs from the one before.
struct Frame {
	uint32 index;			// 0 for the first frame
	uint32 width;
	uint32 height;
	uint32 bytesPerRow;		// 4 * width
	const uint8* bits;		// blue, green, red, alpha, row after row
	uint64 start;			// when it is shown, in ms from the first frame
	uint32 duration;		// how long it is shown, in ms
	// The smallest rectangle outside of which this frame is the one before
	// it, pixel for pixel; the whole canvas for the first frame. Never
	// empty: frames that would not differ are one frame.
	PlaybackRect changed;
};

// Receives the frames in order; false stops the playback after this frame.
// It is called from Play's own loop, never from inside the decoder, so it
// may throw: the exception leaves Play with the decoder closed.
typedef std::function<bool(const Frame& frame)> FrameSink;

// Ceilings lower than the fixed ones, for callers that want less; a value
// above the fixed ceiling counts as that ceiling.
struct PlaybackOptions {
	uint32 maxFrames = kMaxPlaybackFrames;
	uint64 maxPlayTime = kMaxPlaybackTime;
};

enum PlaybackEnd {
	kPlaybackRefused,		// no frame: not a stream the decoder plays, or
							// no canvas for its header
	kPlaybackComplete,		// the stream played to its end
	kPlaybackPassComplete,	// the first pass of a repeating animation
	kPlaybackFault,			// the decoder failed part-way
	kPlaybackFrameCeiling,
	kPlaybackTimeCeiling,
	kPlaybackWorkCeiling,
	kPlaybackStopped		// by the sink
};

// The play count, as APNG counts it: 0 endless, N the number of plays in
// all. It comes from the stream:
// - TERM with action 3 (repeat) and an iteration count of 0x7FFFFFFF or
//   more: 0 (libmng never counts such a TERM down); with a count N from 2
//   to 0x7FFFFFFE: N; with a count of 0 or 1: 1 (libmng plays it once).
//   The delay before each repetition is in the last frame's duration; the
//   action after the last iteration has no play count, and is left out.
// - TERM with action 0, 1 or 2, and no TERM: 1. What the action shows after
//   the animation (the background for 1, the first frame again for 2) is
//   played as frames.
// - A LOOP whose iteration count is 0x7FFFFFFF or more, once the playback
//   has come to the end of its first iteration: 0. The frames before the
//   LOOP are in the pass too.
// - A LOOP with any other count is played out: its repetitions are frames,
//   and the play count does not change.
// The count is the stream's whatever the end; the frames are one whole
// pass only for kPlaybackComplete and kPlaybackPassComplete.
const uint32 kPlayForever = 0;

struct PlaybackResult {
	PlaybackEnd end = kPlaybackRefused;
	uint32 plays = 1;
	uint32 frames = 0;			// yielded
	uint64 playTime = 0;		// the frames' durations together, in ms
	uint32 width = 0;			// the canvas; 0 when none was made
	uint32 height = 0;
	// The first problem, for kPlaybackFault and kPlaybackRefused: libmng's
	// error code (0 when the problem is the playback's own) and words for
	// it; 0 and empty for the other ends.
	int32 errorCode = 0;
	std::string error;
	// The most canvases the playback held at once: 1 for a still, 2 once a
	// frame was shown with more to come.
	int peakCanvases = 0;
};

/*!	Plays source from its position, yielding each frame to sink as it ends.
	The stream is read forward by the decoder, through the ChunkGuard the
	add-on reads through too, and walked once before that with ReadAt for
	its LOOP chunks; it is left wherever the decoder stopped reading. Any
	number of threads may play at once, each its own stream.
	Returns how the playback ended; for kPlaybackRefused no frame was
	yielded. A stream that refuses ReadAt is refused.
*/
PlaybackResult Play(BPositionIO* source, const FrameSink& sink,
	const PlaybackOptions& options = PlaybackOptions());

// Words for an end, for messages.
const char* PlaybackEndText(PlaybackEnd end);

#endif
