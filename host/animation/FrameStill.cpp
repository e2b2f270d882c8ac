// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "FrameStill.h"

#include "PlaybackReport.h"
#include "PlayedFiles.h"

#include "Reports.h"
#include "conversion/InputDecoder.h"
#include "png/PngWriter.h"
#include "png/WriteAll.h"

#include <ByteOrder.h>
#include <Playback.h>
#include <TranslatorFormats.h>

namespace {

// The bitmap stream of a frame: the 32-byte big-endian header, then the
// rows. The frame holds at most the decoder's largest canvas, 400 MB, so
// the data size fits.
status_t WriteBitmapStream(const Frame& frame, BDataIO* destination)
{
	// Each field is converted to big-endian, the byte order of the translators' bitmap stream,
	// whatever the host's own order is.
	TranslatorBitmap header;
	header.magic = B_HOST_TO_BENDIAN_INT32(B_TRANSLATOR_BITMAP);
	header.bounds.left = B_HOST_TO_BENDIAN_FLOAT(0.0f);
	header.bounds.top = B_HOST_TO_BENDIAN_FLOAT(0.0f);
	// The bounds name the last column and row, not the size: a frame 640 wide has a right edge of
	// 639.
	header.bounds.right = B_HOST_TO_BENDIAN_FLOAT((float)frame.width - 1);
	header.bounds.bottom = B_HOST_TO_BENDIAN_FLOAT((float)frame.height - 1);
	header.rowBytes = B_HOST_TO_BENDIAN_INT32(frame.bytesPerRow);
	header.colors = (color_space)B_HOST_TO_BENDIAN_INT32(B_RGBA32);
	// Widened before multiplying so that the product is formed in 64 bits. It counts whole rows:
	// 480 rows of 2560 bytes make 1228800.
	uint64 size = (uint64)frame.bytesPerRow * frame.height;
	header.dataSize = B_HOST_TO_BENDIAN_INT32((uint32)size);
	status_t status = WriteAll(destination, &header, sizeof(header));
	// The rows follow only a header that was written in full; otherwise the header's status is
	// returned.
	return status == B_OK ? WriteAll(destination, frame.bits, (size_t)size)
		: status;
}

}	// namespace


std::string ConvertFrame(const RunContext& run, const std::string& input,
	const std::string& output, uint32 number, bool asPng,
	const PngSettings& settings, std::string* done, std::string* detail)
{
	PlayedFiles files(run);
	std::string failure = files.Open(input, output);
	if (!failure.empty())
		return failure;
	Input& reader = files.Reader();
	BDataIO* destination = files.Destination();

	// Tells whether the wanted frame came up. The playback's end cannot, since the callback stops
	// it early on success.
	bool reached = false;
	uint64 start = 0;
	std::string encodeError;
	status_t writeStatus = B_OK;
	InputDecoder decoder(run, &reader);
	PlaybackResult played = decoder.Play([&](const Frame& frame) {
		// The index counts from 0: for number 3, indexes 0 and 1 are passed over and index 2 is
		// written.
		if (frame.index + 1 < number)
			return true;
		reached = true;
		start = frame.start;
		BitmapStream stream = { (int32)frame.width, (int32)frame.height,
			frame.bytesPerRow, B_RGBA32, frame.bits };
		if (asPng)
			WritePng(stream, destination, &encodeError, &writeStatus, settings);
		else
			writeStatus = WriteBitmapStream(frame, destination);
		// Stops the playback, as no later frame is wanted. How the writing went is left in
		// encodeError and writeStatus, which are examined after the playback has returned.
		return false;
	});
	// The decoder's own failure comes first, ahead of anything read from the playback's result.
	if (!decoder.Failure().empty())
		return ReportLine(input, decoder.Failure());
	if (played.end == kPlaybackRefused) {
		return ReportLine(input, "the playback cannot play it"
			+ (played.error.empty() ? "" : ": " + played.error));
	}
	// A playback that ended normally after 12 frames gives "its playback has 12 frames"; one that
	// was cut short gives "its playback gave 12 frames before" and the reason, since more might
	// have followed.
	if (!reached) {
		std::string cut = CutShort(played);
		return ReportLine(input, "has no frame " + std::to_string(number)
			+ ": " + (cut.empty() ? "its playback has "
				+ FrameCount(played.frames)
				: "its playback gave " + FrameCount(played.frames)
					+ " before " + cut));
	}
	// Checked before encodeError so that a failed destination is reported by its status code, not
	// as an encoding problem.
	if (writeStatus != B_OK)
		return WriteFailure(output, writeStatus);
	if (!encodeError.empty())
		return ReportLine(output, "cannot encode the PNG: " + encodeError);
	// Last of the steps that can fail, so an output with an error above is never committed, and
	// done and detail are filled only on success.
	failure = files.Commit();
	if (!failure.empty())
		return failure;
	if (done != NULL) {
		*done = output + " (" + Dimensions(played.width, played.height)
			+ ", frame " + std::to_string(number) + ")";
	}
	if (detail != NULL) {
		*detail = ReportLine(input, std::to_string(reader.Size())
			+ " bytes, frame " + std::to_string(number) + " shown from "
			+ std::to_string(start) + " ms of the host's playback");
	}
	return "";
}
