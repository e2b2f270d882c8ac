// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PlaybackRecording.h"

#include "testing/BareDecoder.h"

#include <DataIO.h>

#include <sstream>

// Turns a playback into data the tests can check. Record runs Play with a sink that copies each
// frame's timing, rectangle and checksum; Inconsistencies holds that list against the result's own
// totals; CompareWithBareDecoder runs the stream through BareDisplay and matches canvases by
// checksum on a millisecond clock. Both checks return text, empty when nothing disagrees, and need
// no kept pixels.
uint64 Recording::End() const
{
	if (frames.empty())
		return 0;
	return frames.back().start + frames.back().duration;
}

std::vector<uint32> Recording::Durations() const
{
	std::vector<uint32> durations;
	for (const RecordedFrame& frame : frames)
		durations.push_back(frame.duration);
	return durations;
}

std::string Recording::Inconsistencies() const
{
	std::ostringstream problems;
	if (frames.size() != result.frames)
		problems << frames.size() << " frames but the result says "
			<< result.frames << "; ";
	uint64 time = 0;
	uint64 ticks = 0;
	for (size_t i = 0; i < frames.size(); i++) {
		const RecordedFrame& frame = frames[i];
		const PlaybackRect& changed = frame.changed;
		if (frame.start != time)
			problems << "frame " << i << " starts at " << frame.start
				<< ", not " << time << "; ";
		// Right and bottom are exclusive, so they may equal the canvas size: a 3 x 2 square at (2,
		// 3) is 2, 3, 5, 5.
		if (changed.IsEmpty() || changed.right > result.width
			|| changed.bottom > result.height) {
			problems << "frame " << i << " has a changed rectangle out of "
				"place; ";
		}
		if (i == 0 && (changed.left != 0 || changed.top != 0
				|| changed.right != result.width
				|| changed.bottom != result.height)) {
			problems << "the first frame's rectangle is not the canvas; ";
		}
		// Only neighbours are compared, as a loop may rightly bring an earlier picture back.
		if (i > 0 && frame.crc == frames[i - 1].crc)
			problems << "frame " << i << " is the frame before again; ";
		if (frame.ticksPerSecond != result.ticksPerSecond)
			problems << "frame " << i << " counts " << frame.ticksPerSecond
				<< " ticks a second, the result " << result.ticksPerSecond
				<< "; ";
		// Restarts from this frame's own start, so that one gap is reported once and not again for
		// each later frame.
		time = frame.start + frame.duration;
		ticks += frame.ticks;
	}
	// The exact durations add up, and the milliseconds are their nearest.
	uint64 milliseconds = result.ticksPerSecond == 0 ? 0
		: (ticks * 1000 + result.ticksPerSecond / 2) / result.ticksPerSecond;
	// Half the rate is added before dividing, to round to the nearest: 2 ticks at 3 a second are
	// (2000 + 1) / 3 = 667 ms.
	if (ticks != result.playTicks || milliseconds != result.playTime)
		problems << "the durations come to " << ticks << " ticks ("
			<< milliseconds << " ms), the result says " << result.playTicks
			<< " (" << result.playTime << " ms); ";
	return problems.str();
}

Recording Record(const Bytes& stream, bool keepBits,
	const PlaybackOptions& options)
{
	Recording recording;
	BMemoryIO input(stream.data(), stream.size());
	recording.result = Play(&input, [&](const Frame& frame) {
		size_t size = (size_t)frame.bytesPerRow * frame.height;
		RecordedFrame recorded;
		recorded.start = frame.start;
		recorded.duration = frame.duration;
		recorded.ticks = frame.ticks;
		recorded.ticksPerSecond = frame.ticksPerSecond;
		recorded.changed = frame.changed;
		recorded.crc = Crc32(frame.bits, size);
		// Overwritten at each frame, so it ends up holding the last one even without keepBits; it
		// must be filled before the copy below.
		recording.lastBits.assign(frame.bits, frame.bits + size);
		if (keepBits)
			recorded.bits = recording.lastBits;
		recording.frames.push_back(recorded);
		return true;
	}, options);
	return recording;
}

std::string CompareWithBareDecoder(const Bytes& stream,
	const Recording& recording)
{
	const std::vector<RecordedFrame>& frames = recording.frames;
	uint64 end = recording.End();
	std::ostringstream problem;
	std::vector<uint64> waits;
	uint64 time = 0;
	size_t shown = 0;

	BareOptions options;
	options.maxResumes = 1 << 24;
	options.progressive = false;
	options.onWait = [&](const BareCanvas& canvas, uint32_t delay) {
		// A playback that stopped after one pass has nothing to hold against the canvases libmng
		// shows from its end on.
		if (time >= end || frames.empty())
			return false;
		waits.push_back(time);
		// Moves to the latest frame begun by now. Equal canvases are one frame, so a frame from 40
		// to 120 ms answers for waits at 40 and at 80.
		while (shown + 1 < frames.size() && frames[shown + 1].start <= time)
			shown++;
		if (Crc32(canvas.Pixels(), canvas.Size()) != frames[shown].crc
			&& problem.str().empty()) {
			problem << "at " << time << " ms libmng shows another canvas "
				"than frame " << shown;
		}
		// Added after the comparison, because the delay is how long this canvas stays on show.
		time += delay;
		return true;
	};
	BareDecode bare = BareDisplay(stream, options);
	if (!problem.str().empty())
		return problem.str();

	for (size_t i = 0; i < frames.size(); i++) {
		bool atWait = std::find(waits.begin(), waits.end(), frames[i].start)
			!= waits.end();
		// A last frame of 0 ms starts at the end itself, where the callback above returns before
		// it records a wait.
		if (!atWait && frames[i].start != end) {
			problem << "frame " << i << " begins at " << frames[i].start
				<< " ms, where libmng has no wait";
			return problem.str();
		}
	}
	// After any other end libmng could play on, so its last canvas would prove nothing.
	bool ranOut = recording.result.end == kPlaybackComplete
		|| recording.result.end == kPlaybackFault;
	if (ranOut && time < end)
		return "libmng ended at " + std::to_string(time) + " ms, before "
			"the playback's end at " + std::to_string(end) + " ms";
	if (ranOut && !frames.empty()
		&& Crc32(bare.canvas.Pixels(), bare.canvas.Size())
			!= frames.back().crc) {
		return "libmng's last canvas is not the last frame";
	}
	return std::string();
}

Bytes SolidBits(uint32 width, uint32 height,
	const std::array<uint8_t, 3>& colour)
{
	Bytes bits;
	// The colour comes as red, green, blue and is stored back to front.
	for (uint32 i = 0; i < width * height; i++)
		bits.insert(bits.end(), { colour[2], colour[1], colour[0], 255 });
	return bits;
}

std::string DescribeResult(const PlaybackResult& result)
{
	std::ostringstream line;
	line << PlaybackEndText(result.end) << ", plays " << result.plays << ", "
		<< result.frames << " frames, " << result.playTime << " ms";
	if (!result.error.empty())
		line << ", " << result.error;
	return line.str();
}
