// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FRAMES_H
#define FRAMES_H

// Every frame of an animation as a PNG file of its own, through the host's
// playback (player/) rather than an add-on, with a table of their times
// and the same times for ffmpeg.

#include "RunContext.h"
#include "png/PngSettings.h"

#include <string>

// The name a file's frames take: its leaf without its extension.
std::string FramesName(const std::string& input);

// Plays input (a file) twice: once to count its frames, then to write each,
// the whole canvas, as directory/NAME-0001.png, NAME-0002.png, ... (four
// digits, more when there are more frames) with the PNG writer. Beside
// them, written as the frames come:
// - NAME.frames.tsv: a header line, then a line for each frame, its
//   number, its file's name, its duration in milliseconds (each frame
//   ending at the millisecond nearest to its exact end) and exactly, in
//   seconds ("1/60"), separated by tabs;
// - NAME.ffconcat, for ffmpeg's concat demuxer: each file with its
//   duration to the microsecond (rounded the same way), the last file once
//   more for the end of its duration, and the option that gives each PNG
//   a clock of microseconds, which ffmpeg takes only with -safe 0. A name
//   that holds a line break cannot be written there: such a NAME gets no
//   ffconcat.
// Each file appears only when whole. A playback cut short by a decoder
// fault or a ceiling keeps the frames played before it, listed; so does
// a run stopped by the output bound (RunContext::maxOutput), which counts
// the frames and both lists, or by a frame that cannot be written (a full
// disk). Once the lists are in place, every other file of NAME's frames
// (NAME-, four to ten digits, .png) is removed, so that the folder holds
// for NAME exactly the frames listed; where the lists cannot be written,
// all of NAME's frames and lists are removed. A stream that plays no frame
// changes nothing. Returns an empty text when the whole animation was
// written, else one line naming the file; done, when given, gets what was
// written.
std::string ExportFrames(const RunContext& run, const std::string& input,
	const std::string& directory, const PngSettings& settings,
	std::string* done = NULL);

#endif
