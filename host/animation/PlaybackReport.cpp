// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PlaybackReport.h"

#include "Reports.h"
#include "conversion/InputDecoder.h"

// Turns the outcome of a playback into the words printed for it. PlaybackSummary plays the input
// once, keeping none of the frames, and builds its line from the counts in the result. CutShort
// maps the way the playback ended to a reason, and its empty text means there is nothing to add to
// that line.
std::string CutShort(const PlaybackResult& result)
{
	switch (result.end) {
		case kPlaybackComplete:
		case kPlaybackPassComplete:
			return "";
		case kPlaybackFault:
			return "the decoder failed (" + result.error + ")";
		case kPlaybackFrameCeiling:
			return "the playback stopped at its bound of "
				+ std::to_string(result.frameBound) + " frames for the "
				+ std::to_string(result.bytesRead) + " bytes it read"
				" (--max-frames raises it)";
		case kPlaybackTimeCeiling:
			// The ceiling is in milliseconds, 3600000 to the hour; the integer division drops any
			// part of an hour.
			return "the playback stopped at its ceiling of "
				+ std::to_string(kMaxPlaybackTime / 3600000)
				+ " hours of play time";
		case kPlaybackWorkCeiling:
			return "the playback stopped at its bound of work for the "
				+ std::to_string(result.bytesRead) + " bytes it read: the"
				" animation shows far more than its data brings"
				" (--max-frames raises it)";
		default:
			return std::string("the playback ended: ")
				+ PlaybackEndText(result.end);
	}
}

std::string FrameCount(uint32 frames)
{
	// Only 1 takes the singular, so 0 gives "0 frames".
	return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

std::string Plays(uint32 plays)
{
	return plays == kPlayForever ? "endless" : std::to_string(plays);
}

std::string PlaybackSummary(InputDecoder* decoder)
{
	PlaybackResult result = decoder->Play([](const Frame&) { return true; },
		false);
	// Tested before result.end, so that a failed worker is reported as such whatever end the
	// result holds.
	if (!decoder->Failure().empty())
		return "playback failed: " + decoder->Failure();
	if (result.end == kPlaybackRefused) {
		return "playback refused"
			+ (result.error.empty() ? "" : ": " + result.error);
	}
	std::string summary = "size " + Dimensions(result.width, result.height)
		+ "  frames " + std::to_string(result.frames) + "  time "
		+ std::to_string(result.playTime) + " ms  plays "
		+ Plays(result.plays);
	std::string cut = CutShort(result);
	if (!cut.empty())
		summary += "  cut short: " + cut;
	return summary;
}
