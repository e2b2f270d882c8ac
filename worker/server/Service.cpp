// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Service.h"

#include "Channel.h"
#include "Confinement.h"
#include "Protocol.h"
#include "Streams.h"

#include "conversion/EarlyTranslate.h"
#include "conversion/Translators.h"

#include <Playback.h>
#include <TranslatorFormats.h>

#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Sends a reply, what the add-ons printed before it gone ahead of it.
bool Reply(const void* message, size_t size)
{
	fflush(stdout);
	fflush(stderr);
	return SendPacket(kWorkerChannel, message, size);
}

uint32 MemberIndex(const Roster& roster, const Roster::Member* member)
{
	return member == NULL ? 0 : (uint32)(member - roster.Members().data());
}

bool AnswerIdentify(const Roster& roster, const IdentifyRequest& request,
	int input)
{
	DescriptorInput source(input);
	translator_info info = {};
	const Roster::Member* member = roster.Identify(&source, request.outType,
		&info);
	IdentifyReply reply = {};
	reply.type = kIdentifyReply;
	reply.accepted = member != NULL;
	reply.member = MemberIndex(roster, member);
	if (member != NULL)
		reply.info = info;
	return Reply(&reply, sizeof(reply));
}

// The still as a conversion makes it (host/conversion/Conversion.cpp):
// Identify on a thread of its own, Translate started beside it with the
// add-on it most likely picks and again with the one it picks when that
// is another. Nothing here can go where it stays: the client keeps what
// Translate writes until the answer comes, and drops it when Translate
// starts again.
bool AnswerStill(const Roster& roster, int input, int memory)
{
	RosterTranslators translators(roster);
	DescriptorInput identifySource(input);
	DescriptorInput translateSource(input);
	bool inMemory = memory >= 0 && PictureInMemory();
	MemoryOutput memoryOutput(memory);
	ChannelOutput channelOutput;
	PictureOutput& destination = inMemory ? (PictureOutput&)memoryOutput
		: (PictureOutput&)channelOutput;
	StillReply reply = {};
	reply.type = kStillReply;
	reply.inMemory = inMemory;

	EarlyIdentification identification(translators, &identifySource);
	Choice running;
	bool accepted = identification.HeaderTaken();
	if (accepted) {
		bool sideBySide = identification.CanvasPixels() <= kSideBySidePixels;
		running = sideBySide ? translators.Presumed() : Choice();
		if (running.calls.translate == NULL)
			accepted = identification.Accepted(&running);
	}
	if (accepted) {
		translator_info handed = running.calls.info;
		status_t status = running.calls.translate(&translateSource, &handed,
			NULL, B_TRANSLATOR_BITMAP, &destination);
		Choice chosen;
		accepted = identification.Accepted(&chosen);
		if (accepted && !SameChoice(chosen, running)) {
			running = chosen;
			handed = running.calls.info;
			translateSource.Seek(0, SEEK_SET);
			status = destination.Clear();
			if (status == B_OK) {
				status = running.calls.translate(&translateSource, &handed,
					NULL, B_TRANSLATOR_BITMAP, &destination);
			}
		}
		reply.translated = status;
	}
	reply.accepted = accepted;
	if (accepted) {
		reply.member = MemberIndex(roster, running.member);
		reply.info = running.calls.info;
		reply.outputSize = destination.End();
	}
	return Reply(&reply, sizeof(reply));
}

// The canvas the client shares, the frames copied into it.
class SharedCanvas {
public:
	~SharedCanvas()
	{
		if (fBits != NULL)
			munmap(fBits, fSize);
	}

	// Asks the client for a canvas of the frame's size when this is not
	// one; false when there is none to be had.
	bool Fit(const Frame& frame)
	{
		if (fBits != NULL && frame.width == fWidth && frame.height == fHeight)
			return true;
		if (fBits != NULL)
			munmap(fBits, fSize);
		fBits = NULL;
		CanvasMessage message = { kCanvasMessage, frame.width, frame.height,
			0 };
		if (!Reply(&message, sizeof(message)))
			return false;
		CanvasReply reply;
		int memory = -1;
		int count = 1;
		ssize_t size = ReceivePacket(kWorkerChannel, &reply, sizeof(reply),
			&memory, &count);
		bool granted = size == sizeof(reply) && reply.type == kCanvasReply
			&& reply.granted && count == 1;
		size_t needed = (size_t)frame.width * frame.height * 4;
		struct stat info;
		if (granted && fstat(memory, &info) == 0
			&& (uint64)info.st_size >= needed) {
			void* bits = mmap(NULL, needed, PROT_READ | PROT_WRITE,
				MAP_SHARED, memory, 0);
			if (bits != MAP_FAILED) {
				fBits = static_cast<uint8*>(bits);
				fSize = needed;
				fWidth = frame.width;
				fHeight = frame.height;
			}
		}
		if (count == 1)
			close(memory);
		return fBits != NULL;
	}

	// The frame's changed rows, which is all that differs from the frame
	// the canvas holds.
	void Put(const Frame& frame)
	{
		const PlaybackRect& changed = frame.changed;
		size_t rowBytes = (size_t)fWidth * 4;
		size_t width = (size_t)(changed.right - changed.left) * 4;
		for (uint32 row = changed.top; row < changed.bottom; row++) {
			memcpy(fBits + row * rowBytes + (size_t)changed.left * 4,
				frame.bits + (size_t)row * frame.bytesPerRow
					+ (size_t)changed.left * 4, width);
		}
	}

private:
	uint8* fBits = NULL;
	size_t fSize = 0;
	uint32 fWidth = 0;
	uint32 fHeight = 0;
};

// Each frame goes into the shared canvas and waits there until the client
// has taken it.
bool HandOn(SharedCanvas* canvas, const Frame& frame)
{
	if (!canvas->Fit(frame))
		return false;
	canvas->Put(frame);
	FrameMessage message = {};
	message.type = kFrameMessage;
	message.index = frame.index;
	message.start = frame.start;
	message.ticks = frame.ticks;
	message.duration = frame.duration;
	message.ticksPerSecond = frame.ticksPerSecond;
	message.changedLeft = frame.changed.left;
	message.changedTop = frame.changed.top;
	message.changedRight = frame.changed.right;
	message.changedBottom = frame.changed.bottom;
	if (!Reply(&message, sizeof(message)))
		return false;
	FrameReply reply;
	ssize_t size = ReceivePacket(kWorkerChannel, &reply, sizeof(reply));
	return size == sizeof(reply) && reply.type == kFrameReply && reply.goOn;
}

bool AnswerPlay(const PlayRequest& request, int input)
{
	DescriptorInput source(input);
	PlaybackOptions options;
	options.maxFrames = request.maxFrames;
	options.maxPlayTime = request.maxPlayTime;
	SharedCanvas canvas;
	bool frames = request.wantsFrames != 0;
	PlaybackResult result = Play(&source, [&](const Frame& frame) {
		return !frames || HandOn(&canvas, frame);
	}, options);

	PlayReply reply = {};
	reply.type = kPlayReply;
	reply.end = result.end;
	reply.plays = result.plays;
	reply.frames = result.frames;
	reply.playTime = result.playTime;
	reply.playTicks = result.playTicks;
	reply.ticksPerSecond = result.ticksPerSecond;
	reply.width = result.width;
	reply.bytesRead = result.bytesRead;
	reply.frameBound = result.frameBound;
	reply.workBound = result.workBound;
	reply.height = result.height;
	reply.errorCode = result.errorCode;
	reply.peakCanvases = result.peakCanvases;
	snprintf(reply.error, sizeof(reply.error), "%s", result.error.c_str());
	return Reply(&reply, sizeof(reply));
}

}	// namespace


int ServeRequests(const Roster& roster)
{
	alignas(8) char buffer[512];
	for (;;) {
		int descriptors[kMaxPacketDescriptors] = { -1, -1 };
		int count = kMaxPacketDescriptors;
		ssize_t size = ReceivePacket(kWorkerChannel, buffer, sizeof(buffer),
			descriptors, &count);
		if (size == 0)
			return kWorkerExitDone;
		if (size < (ssize_t)sizeof(uint32))
			return kWorkerExitBroken;
		uint32 type;
		memcpy(&type, buffer, sizeof(type));
		bool answered = false;
		if (type == kIdentifyRequest && size == sizeof(IdentifyRequest)
			&& count == 1) {
			IdentifyRequest request;
			memcpy(&request, buffer, sizeof(request));
			answered = AnswerIdentify(roster, request, descriptors[0]);
		} else if (type == kStillRequest && size == sizeof(StillRequest)
			&& count >= 1) {
			answered = AnswerStill(roster, descriptors[0],
				count == 2 ? descriptors[1] : -1);
		} else if (type == kPlayRequest && size == sizeof(PlayRequest)
			&& count == 1) {
			PlayRequest request;
			memcpy(&request, buffer, sizeof(request));
			answered = AnswerPlay(request, descriptors[0]);
		}
		for (int i = 0; i < count; i++)
			close(descriptors[i]);
		if (!answered)
			return kWorkerExitBroken;
	}
}
