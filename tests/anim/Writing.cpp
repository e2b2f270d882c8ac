// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Writing.h"

#include "fixtures/TestIO.h"

#include <algorithm>

// Runs a test animation through the WebP or GIF writer and gathers the outcome in one Written.
// Each entry point begins its own writer, then leaves the frames, the finish and the shared
// results to one template. The output goes to memory unless the caller passes a destination, for
// instance a LimitedOutput that fails partway.
LimitedOutput::LimitedOutput(size_t limit, status_t status)
	:
	fLimit(limit),
	fStatus(status),
	fTaken(0)
{
}

ssize_t LimitedOutput::Write(const void*, size_t size)
{
	if (fTaken >= fLimit)
		return fStatus;
	// The write that crosses the limit is shortened, not failed: with a limit of 10 and 8 taken, a
	// write of 5 returns 2 and the next returns fStatus.
	size_t taken = std::min(size, fLimit - fTaken);
	fTaken += taken;
	return (ssize_t)taken;
}

namespace {

template<typename Writer>
Written Finish(Writer& writer, bool begun, const Animation& animation,
	BMallocIO& memory)
{
	Written written;
	bool done = begun;
	// A failed Begin or Add skips the remaining frames and writer.Finish(), yet the error and
	// status are still collected.
	for (size_t i = 0; done && i < animation.pictures.size(); i++)
		done = writer.Add(animation.Frame(i));
	written.done = done && writer.Finish();
	written.error = writer.Error();
	written.writeStatus = writer.WriteStatus();
	written.file = MallocIOBytes(memory);
	return written;
}

}	// namespace


Written WriteWebp(const Animation& animation, const WebpSettings& settings,
	BDataIO* destination)
{
	BMallocIO memory;
	WebpWriter writer(destination != NULL ? destination : &memory, settings);
	bool begun = writer.Begin((int32)animation.width, (int32)animation.height,
		animation.plays);
	return Finish(writer, begun, animation, memory);
}

Written WriteGif(const Animation& animation, bool surveyed,
	BDataIO* destination, const GifSettings& settings)
{
	GifColourSurvey survey;
	for (size_t i = 0; surveyed && i < animation.pictures.size(); i++)
		survey.Add(animation.Frame(i));
	BMallocIO memory;
	GifWriter writer(destination != NULL ? destination : &memory, settings);
	bool begun = writer.Begin((int32)animation.width, (int32)animation.height,
		animation.plays, survey);
	Written written = Finish(writer, begun, animation, memory);
	written.framesWritten = writer.FramesWritten();
	written.reduced.assign(writer.ReducedFrames().begin(),
		writer.ReducedFrames().end());
	return written;
}
