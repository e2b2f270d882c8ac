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
// - at a bound: the frames it may yield, the work it may do and the play
//   time it may cover (below);
// - at a decoder fault: the frames shown before it are kept, and the canvas
//   as the fault left it is one more frame when it differs from the last;
// - when the sink asks to.

#include <DataIO.h>

#include <functional>
#include <string>

// The bounds of a playback, in units that follow its input: a recording's
// frames bring their data, a loop replays what it read once. So a two-hour
// capture of 432,000 frames plays whole, and a small file that loops a
// large canvas stops within seconds.
//
// Frames: kPlaybackFrameFloor, and one more for every kInputBytesPerFrame
// bytes read (the smallest delta image of a frame takes more). The floor
// is what the work floor can hand on of the smallest frames, with room for
// painting them (below); the corpus's most, 903 frames from 2 KB, fit it
// three times over.
const uint32 kPlaybackFrameFloor = 3000;
const uint64 kInputBytesPerFrame = 8;
//
// Work, in pixels, over the whole playback: the canvas rows the decoder is
// handed, each counting as at least kMinPlaybackRowWork; the blocks it
// allocates, a pixel for kAllocatedBytesPerWork bytes (an object magnified
// or copied again and again out of sight paints no row), and the bytes of
// the images it magnifies kMagnifiedByteWork more each (an interpolated
// sample costs a division); at each wait kPlaybackWaitWork,
// kReplayedObjectWork for each object the decoder processed since the last
// (each id of a SHOW, MOVE, CLIP or MAGN range is one: a search of its
// objects, painting nothing), and the comparison of the rows painted since
// with the frame on show, a pixel for kComparedPixelsPerWork; and for each
// frame yielded kYieldWorkPerPixel for each pixel of its canvas, at least
// kMinYieldWork: the sink's pass over it, and what handing on a frame costs
// whatever its size (a file written, a round trip to the decode worker and
// back; some 100 us here, so that the work floor hands on at most
// 4096 frames, half a second of them). The playback may do
// kPlaybackWorkFloor, plus kPlaybackWorkPerPixel for each pixel of its
// canvas (a dozen frames of it, whatever its size), plus
// kPlaybackWorkPerInputByte for each byte read: what a recording's data
// paints and hands on, where a loop replays the bytes it read once. That is
// 2^28 pixels, some 80 million of frames, for a small file: the corpus's
// compact animations (452 frames of 640 x 100 from 7 KB, scrolling) play
// whole, and what would be written of such a file is bounded by the host's
// --max-output. 2^28 pixels of painting take about a second here.
const uint64 kPlaybackWorkFloor = 1ULL << 28;
const uint64 kPlaybackWorkPerPixel = 40;
const uint64 kPlaybackWorkPerInputByte = 2048;
const uint64 kYieldWorkPerPixel = 2;
const uint64 kMinYieldWork = 1 << 16;
const uint64 kMinPlaybackRowWork = 64;
const uint64 kPlaybackWaitWork = 1024;
const uint64 kReplayedObjectWork = 8;
const uint64 kComparedPixelsPerWork = 8;
const uint64 kAllocatedBytesPerWork = 1;
const uint64 kMagnifiedByteWork = 2;

// The frames and the work a playback may take after reading inputBytes of
// a stream whose canvas has canvasPixels, without overflow.
uint64 PlaybackFrameBound(uint64 inputBytes);
uint64 PlaybackWorkBound(uint64 canvasPixels, uint64 inputBytes);

// The most virtual time a playback covers, in milliseconds: 24 hours. A
// frame still showing then is cut there.
const uint64 kMaxPlaybackTime = 24ULL * 60 * 60 * 1000;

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
// memory budget (decode/DecodeBudget.h). (libmng itself keeps every image it
// has shown where the stream holds a LOOP, a TERM, a SAVE or a SEEK, to
// replay them: its memory then grows with the stream. Without them it keeps
// nothing it showed, and a capture of any length plays in the memory of a
// few frames.)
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
	uint32 duration;		// how long it is shown, in ms as libmng waits
	// How long it is shown exactly: ticks / ticksPerSecond seconds, where
	// ticksPerSecond is a multiple of the stream's own rate (MHDR's ticks
	// per second) and of 1000, since some of libmng's waits are its own
	// milliseconds; 1000 for a PNG, a JNG and an MNG of more than 1000
	// ticks a second, whose waits libmng gives in whole milliseconds.
	uint64 ticks;
	uint32 ticksPerSecond;
	// The smallest rectangle outside of which this frame is the one before
	// it, pixel for pixel; the whole canvas for the first frame. Never
	// empty: frames that would not differ are one frame.
	PlaybackRect changed;
};

// Receives the frames in order; false stops the playback after this frame.
// It is called from Play's own loop, never from inside the decoder, so it
// may throw: the exception leaves Play with the decoder closed.
typedef std::function<bool(const Frame& frame)> FrameSink;

// Bounds other than the input's own. maxFrames, when not 0, is the frame
// bound, lower or higher than the input's, and the work bound is at least
// what painting and handing on that many whole canvases takes;
// maxPlayTime above kMaxPlaybackTime counts as that.
struct PlaybackOptions {
	uint64 maxFrames = 0;
	uint64 maxPlayTime = kMaxPlaybackTime;
};

enum PlaybackEnd {
	kPlaybackRefused,		// no frame: not a stream the decoder plays, no
							// canvas for its header, or nothing ever
							// painted on it
	kPlaybackComplete,		// the stream played to its end
	kPlaybackPassComplete,	// the first pass of a repeating animation
	kPlaybackFault,			// the decoder failed part-way
	kPlaybackFrameCeiling,	// the frame bound
	kPlaybackTimeCeiling,
	kPlaybackWorkCeiling,	// the work bound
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
	uint64 playTime = 0;		// the frames' durations together, in ms, the
								// nearest to the exact total
	// The exact total, in ticks of ticksPerSecond (see Frame).
	uint64 playTicks = 0;
	uint32 ticksPerSecond = 1000;
	uint64 bytesRead = 0;		// of the stream
	// The bounds as they stood where the playback ended.
	uint64 frameBound = 0;
	uint64 workBound = 0;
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
