// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WORKER_PROTOCOL_H
#define WORKER_PROTOCOL_H

// What the client and the decode worker say to each other: one message a
// packet on a SOCK_SEQPACKET socket (a packet arrives whole or not at
// all, so a worker that dies mid-send leaves no half message), each a
// fixed record whose layout is pinned here. Descriptors travel beside a
// message (SCM_RIGHTS): the input, and the canvas of a playback. The
// client believes nothing the worker says without checking it: every
// count, index and rectangle is held against what it asked for.

#include <Playback.h>
#include <SupportDefs.h>
#include <TranslationDefs.h>

#include <stddef.h>

// The worker's channel is this descriptor; 0 is /dev/null, 1 and 2 the
// pipe that carries what the add-ons print.
const int kWorkerChannel = 3;

// Exit statuses the worker ends with by itself.
enum {
	kWorkerExitDone = 0,			// the channel closed
	kWorkerExitBroken = 70,			// the client said something unreadable
	kWorkerExitSetupFailed = 71,	// cannot confine itself or load add-ons
	kWorkerExitMemoryLimit = 72		// an allocation failed at the limit
};

enum WorkerMessageType : uint32 {
	kSetupMessage = 1,		// client: what to load, the limits
	kReadyMessage,			// worker: loaded and confined; a zygote: loaded
	kForkRequest,			// client to a zygote, with a worker's channel and
							// its notices' pipe
	kKillRequest,			// client to a zygote
	kEndedMessage,			// zygote, on a worker's channel: how it ended
	kIdentifyRequest,		// client, with the input
	kIdentifyReply,
	kStillRequest,			// client, with the input and the picture's memfd
	kPictureBytes,			// worker: what Translate wrote, a piece
	kPictureCleared,		// worker: Translate starts again
	kStillReply,
	kPlayRequest,			// client, with the input
	kCanvasMessage,			// worker: the canvas it needs, at the first frame
	kCanvasReply,			// client, with the canvas's memfd
	kFrameMessage,			// worker: a frame is in the canvas
	kFrameReply,			// client: go on, or stop
	kPlayReply
};

// The most add-ons a worker loads, and the most bytes their paths take
// together, each with its NUL: a packet must fit the socket's buffer.
const uint32 kMaxWorkerAddOns = 64;
const size_t kMaxAddOnPathBytes = 65536;

struct SetupMessage {
	uint32 type;
	// Load the search path, as kaviron does, rather than the paths
	// that follow this record (NUL-separated, addOnCount of them).
	uint32 searchPath;
	uint32 addOnCount;
	uint32 cpuSeconds;
	uint64 memoryLimit;
	// Become a zygote: load the add-ons, confine nothing, and fork a
	// worker for each ForkRequest.
	uint32 zygote;
	uint32 reserved;
};
static_assert(sizeof(SetupMessage) == 32, "");

// Each worker forked gets the limits of its own; the client names it by
// an id it chose, never by what the worker could tell of itself.
struct ForkRequest {
	uint32 type;
	uint32 id;
	uint32 cpuSeconds;
	uint32 reserved;
	uint64 memoryLimit;
};
static_assert(sizeof(ForkRequest) == 24, "");

struct KillRequest {
	uint32 type;
	uint32 id;
};
static_assert(sizeof(KillRequest) == 8, "");

// The worker's wait status and the processor time it used, sent by the
// zygote once the worker is gone, after all it sent.
struct EndedMessage {
	uint32 type;
	int32 status;
	uint64 cpuMicroseconds;
};
static_assert(sizeof(EndedMessage) == 16, "");

// Followed by the paths of the add-ons loaded, in order, NUL-separated.
struct ReadyMessage {
	uint32 type;
	uint32 addOnCount;
};
static_assert(sizeof(ReadyMessage) == 8, "");

struct IdentifyRequest {
	uint32 type;
	uint32 outType;
};
static_assert(sizeof(IdentifyRequest) == 8, "");

// The answer of the add-on chosen, by its place among those loaded.
struct IdentifyReply {
	uint32 type;
	uint32 accepted;
	uint32 member;
	uint32 reserved;
	translator_info info;
};
static_assert(offsetof(IdentifyReply, info) == 16, "");

// With the input comes a memfd for what Translate writes, or none when
// the client could not make one or takes the pieces as they come.
struct StillRequest {
	uint32 type;
	uint32 reserved;
};
static_assert(sizeof(StillRequest) == 8, "");

// A piece of what Translate wrote, at offset, its bytes after this
// record: at most kPictureChunk of them. The way back of a worker that
// has no memfd, or whose limit on the size of the files it writes (the
// caller's, which it inherits and never raises) is below its memory
// limit: the picture must not be held to that.
const size_t kPictureChunk = 128 << 10;
struct PictureBytes {
	uint32 type;
	uint32 reserved;
	uint64 offset;
};
static_assert(sizeof(PictureBytes) == 16, "");

struct PictureCleared {
	uint32 type;
	uint32 reserved;
};
static_assert(sizeof(PictureCleared) == 8, "");

// Translate's status, and how far its writes reached: outputSize bytes,
// in the memfd or all sent before this reply. The worker writes no more
// to the memfd once it has replied; the client seals it before it reads.
struct StillReply {
	uint32 type;
	uint32 accepted;
	uint32 member;
	int32 translated;			// Translate's status
	uint64 outputSize;
	translator_info info;
	uint32 inMemory;			// 0: sent through the channel
	uint32 reserved;
};
static_assert(offsetof(StillReply, info) == 24, "");
static_assert(offsetof(StillReply, inMemory) == 24 + sizeof(translator_info),
	"");

struct PlayRequest {
	uint32 type;
	uint32 wantsFrames;			// 0: only the result
	uint64 maxFrames;
	uint64 maxPlayTime;
};
static_assert(sizeof(PlayRequest) == 24, "");

struct CanvasMessage {
	uint32 type;
	uint32 width;
	uint32 height;
	uint32 reserved;
};
static_assert(sizeof(CanvasMessage) == 16, "");

struct CanvasReply {
	uint32 type;
	uint32 granted;
};
static_assert(sizeof(CanvasReply) == 8, "");

// The frame is in the canvas: the rows of changed were copied in, the
// rest is the frame before.
struct FrameMessage {
	uint32 type;
	uint32 index;
	uint64 start;
	uint64 ticks;
	uint32 duration;
	uint32 ticksPerSecond;
	uint32 changedLeft;
	uint32 changedTop;
	uint32 changedRight;
	uint32 changedBottom;
};
static_assert(sizeof(FrameMessage) == 48, "");

struct FrameReply {
	uint32 type;
	uint32 goOn;
};
static_assert(sizeof(FrameReply) == 8, "");

const size_t kMaxPlaybackError = 256;

struct PlayReply {
	uint32 type;
	uint32 end;					// PlaybackEnd
	uint32 plays;
	uint32 frames;
	uint64 playTime;
	uint64 playTicks;
	uint32 ticksPerSecond;
	uint32 width;
	uint64 bytesRead;
	uint64 frameBound;
	uint64 workBound;
	uint32 height;
	int32 errorCode;
	int32 peakCanvases;
	uint32 reserved;
	char error[kMaxPlaybackError];	// NUL-terminated
};
static_assert(sizeof(PlayReply) == 80 + kMaxPlaybackError, "");

// The largest packet either side sends: a piece of a picture.
const size_t kMaxWorkerMessage = sizeof(PictureBytes) + kPictureChunk;
static_assert(kMaxWorkerMessage >= sizeof(SetupMessage) + kMaxAddOnPathBytes,
	"");

#endif
