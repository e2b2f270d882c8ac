// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Playback.h"

#include "ChunkGuard.h"
#include "DecodeAccount.h"
#include "LoopWalk.h"
#include "MNGLibrary.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <numeric>

namespace {

// The playback on this thread, as the memory callbacks see it: they have
// no handle to find it by. Past the work ceiling every allocation fails,
// which ends the decoder's call with an error wherever it is.
struct PlaybackThread {
	DecodeAccount* account = NULL;
	mng_handle handle = MNG_NULL;	// once made, until it is cleaned up
	mng_uint32 magnified = 0;		// its count at the last block
};

thread_local PlaybackThread g_playback;

mng_ptr PlaybackAlloc(mng_size_t size)
{
	// A block is filled or copied into: an object drawn again and again out
	// of sight paints no canvas row, but allocates. A magnification fills
	// its block at a cost of its own; it is counted after its block, and
	// so charged with the next one.
	uint64 work = size / kAllocatedBytesPerWork;
	if (g_playback.handle != MNG_NULL) {
		mng_uint32 magnified = mng_get_magnified(g_playback.handle);
		work += (uint64)(mng_uint32)(magnified - g_playback.magnified)
			* kMagnifiedByteWork;
		g_playback.magnified = magnified;
	}
	return AllocateCountedBlock(g_playback.account, size, work);
}

void PlaybackFree(mng_ptr pointer, mng_size_t)
{
	FreeCountedBlock(g_playback.account, pointer);
}


// 4 bytes a pixel, rows 4 * width apart, zero until painted.
class Canvas {
public:
							Canvas() = default;
							~Canvas() { free(fBits); }

							Canvas(const Canvas&) = delete;
			Canvas&			operator=(const Canvas&) = delete;

	// False without memory.
			bool			Allocate(uint32 width, uint32 height);
			bool			IsAllocated() const { return fBits != NULL; }

			uint32			Width() const { return fWidth; }
			uint32			Height() const { return fHeight; }
			size_t			BytesPerRow() const { return (size_t)fWidth * 4; }
			uint8*			Row(uint32 line) const
								{ return fBits + line * BytesPerRow(); }
			const uint8*	Bits() const { return fBits; }

private:
			uint8*			fBits = NULL;
			uint32			fWidth = 0;
			uint32			fHeight = 0;
};

bool Canvas::Allocate(uint32 width, uint32 height)
{
	fBits = static_cast<uint8*>(calloc((size_t)width * height, 4));
	fWidth = width;
	fHeight = height;
	return fBits != NULL;
}

// The smallest rectangle outside of which the two canvases of one size are
// the same, where only rows top to bottom - 1 may differ; empty when they
// are the same everywhere.
PlaybackRect Difference(const Canvas& a, const Canvas& b, uint32 top,
	uint32 bottom)
{
	PlaybackRect changed;
	changed.left = a.Width();
	changed.top = a.Height();
	size_t rowBytes = a.BytesPerRow();
	for (uint32 y = top; y < bottom && y < a.Height(); y++) {
		const uint8* rowA = a.Row(y);
		const uint8* rowB = b.Row(y);
		if (memcmp(rowA, rowB, rowBytes) == 0)
			continue;
		uint32 first = 0;
		while (memcmp(rowA + first * 4, rowB + first * 4, 4) == 0)
			first++;
		uint32 last = a.Width() - 1;
		while (memcmp(rowA + last * 4, rowB + last * 4, 4) == 0)
			last--;
		changed.left = std::min(changed.left, first);
		changed.right = std::max(changed.right, last + 1);
		changed.top = std::min(changed.top, y);
		changed.bottom = y + 1;
	}
	return changed;
}


// Whether every byte of the canvas is still the zero it began as.
bool IsBlank(const Canvas& canvas)
{
	const uint8* bits = canvas.Bits();
	size_t length = canvas.BytesPerRow() * canvas.Height();
	return length == 0 || (bits[0] == 0
		&& memcmp(bits, bits + 1, length - 1) == 0);
}

// A point of the playback's virtual time: in milliseconds, as libmng
// waits, and exactly, in ticks.
struct Moment {
	uint64 ms;
	uint64 ticks;
};

// One playback: the decoder, its canvas, the copy of the frame on show and
// the virtual clock. The decoder's callbacks come to it through the
// handle's user data.
class Player {
public:
							Player(BPositionIO* source, const FrameSink& sink,
								const PlaybackOptions& options,
								const EndlessLoop& loop);
							~Player();

							Player(const Player&) = delete;
			Player&			operator=(const Player&) = delete;

	// Plays the stream to its end; the result says how it ended.
			PlaybackResult	Run();

	// The callbacks' side.
			mng_bool		Read(mng_ptr buffer, mng_uint32 size,
								mng_uint32p bytesRead);
			mng_bool		TakeHeader(mng_uint32 width, mng_uint32 height);
			mng_ptr			CanvasLine(mng_uint32 line);
			mng_uint32		Ticks() const { return (mng_uint32)fClock; }
			mng_bool		SetTimer(mng_uint32 milliseconds);
			void			TakeTerm(mng_uint8 action, mng_uint32 iterations);
			mng_bool		EndPass(mng_uint32 iterationsLeft);
			void			TakeError(mng_int32 code, mng_int8 severity,
								mng_chunkid chunk, mng_pchar text);

private:
	// Why the player stopped the decoder, when it did.
	enum Stop {
		kNotStopping,
		kStopPassEnded,	// rather than let it replay a pass without waits
		kStopWork,		// at the work ceiling
		kStopNoMemory	// no copy of the frame on show could be had
	};

			bool			_Open();
			void			_Play();
			bool			_GoesOn(mng_retcode result);
			bool			_Wait();
			uint64			_ExactWait(uint32 milliseconds) const;
			void			_EndFirstPass(bool inLoop);
			bool			_Observe();
			bool			_KeepShown();
			bool			_Yield(const Moment& end);
			void			_Finish(PlaybackEnd end, const Moment& at);
			Moment			_Now() const { return { fClock, fTickClock }; }
			void			_FollowBounds();
			bool			_AtFrameBound() const;

			ChunkGuard		fInput;
			const FrameSink& fSink;
			uint64			fFramesAsked;	// PlaybackOptions::maxFrames
			uint64			fMaxPlayTime;
			EndlessLoop		fLoop;
			mng_handle		fHandle;
			PlaybackResult	fResult;

			Canvas			fLive;			// the decoder paints here
			Canvas			fShown;			// the frame on show, not yet yielded
			bool			fHasShown;
			bool			fShowsLive;		// the frame on show is fLive itself
			bool			fPainted;		// since the frame on show was taken
			bool			fEverPainted;
			Moment			fShownStart;
			PlaybackRect	fShownChanged;

			uint64			fClock;			// ms, as libmng reads it
			uint32			fTimer;			// the last wait asked for
			// The clock exactly, in ticks of fTicksPerSecond: both the
			// stream's ticks and milliseconds are whole numbers of them.
			uint64			fTickClock;
			uint32			fTicksPerSecond;
			uint32			fStreamTicks;	// MHDR's, when it is 1000 or less
			uint32			fWaits;			// waits asked for in all
			Stop			fStop;

			bool			fTermRepeats;
			uint32			fTermIterations;
			bool			fLoopEntered;
			uint32			fWaitsAtLoop;
			// Once the first pass has ended the decoder paints on
			// fScratchRow, one row for every line: fLive keeps the pass's
			// last canvas.
			bool			fPassEnded;
			bool			fEndedInLoop;
			bool			fSecondPassPainted;
			Moment			fSecondPassStart;
			uint8*			fScratchRow;

			bool			fHasError;
			// The rows painted since the frame on show was taken, the only
			// ones that can differ from it.
			uint32			fPaintedTop;
			uint32			fPaintedBottom;
			// What the decoder holds and does, against the playback's
			// bounds (Playback.h) and the process's memory ceiling.
			DecodeAccount	fAccount;
};

Player* PlayerOf(mng_handle handle)
{
	return static_cast<Player*>(mng_get_userdata(handle));
}

mng_bool mngopenstream(mng_handle)
{
	return MNG_TRUE;
}

mng_bool mngclosestream(mng_handle)
{
	return MNG_TRUE;
}

mng_bool mngreadstream(mng_handle handle, mng_ptr buffer, mng_uint32 size,
	mng_uint32p bytesRead)
{
	return PlayerOf(handle)->Read(buffer, size, bytesRead);
}

mng_bool mngprocessheader(mng_handle handle, mng_uint32 width,
	mng_uint32 height)
{
	return PlayerOf(handle)->TakeHeader(width, height);
}

mng_ptr mnggetcanvasline(mng_handle handle, mng_uint32 line)
{
	return PlayerOf(handle)->CanvasLine(line);
}

// The frames are taken at the waits, not at the refreshes.
mng_bool mngrefresh(mng_handle, mng_uint32, mng_uint32, mng_uint32,
	mng_uint32)
{
	return MNG_TRUE;
}

mng_uint32 mnggetticks(mng_handle handle)
{
	return PlayerOf(handle)->Ticks();
}

mng_bool mngsettimer(mng_handle handle, mng_uint32 milliseconds)
{
	return PlayerOf(handle)->SetTimer(milliseconds);
}

mng_bool mngprocessterm(mng_handle handle, mng_uint8 action, mng_uint8,
	mng_uint32, mng_uint32 iterations)
{
	PlayerOf(handle)->TakeTerm(action, iterations);
	return MNG_TRUE;
}

mng_bool mngprocessmend(mng_handle handle, mng_uint32,
	mng_uint32 iterationsLeft)
{
	return PlayerOf(handle)->EndPass(iterationsLeft);
}

// MNG_FALSE: the decoder stops at every problem it reports, warnings too,
// as it does in the add-on.
mng_bool mngerror(mng_handle handle, mng_int32 code, mng_int8 severity,
	mng_chunkid chunk, mng_uint32, mng_int32, mng_int32, mng_pchar text)
{
	PlayerOf(handle)->TakeError(code, severity, chunk, text);
	return MNG_FALSE;
}


Player::Player(BPositionIO* source, const FrameSink& sink,
	const PlaybackOptions& options, const EndlessLoop& loop)
	:
	fInput(source),
	fSink(sink),
	fFramesAsked(options.maxFrames),
	fMaxPlayTime(std::min(options.maxPlayTime, kMaxPlaybackTime)),
	fLoop(loop),
	fHandle(MNG_NULL),
	fHasShown(false),
	fShowsLive(false),
	fPainted(false),
	fEverPainted(false),
	fShownStart{ 0, 0 },
	fClock(0),
	fTimer(0),
	fTickClock(0),
	fTicksPerSecond(1000),
	fStreamTicks(0),
	fWaits(0),
	fStop(kNotStopping),
	fTermRepeats(false),
	fTermIterations(0),
	fLoopEntered(false),
	fWaitsAtLoop(0),
	fPassEnded(false),
	fEndedInLoop(false),
	fSecondPassPainted(false),
	fSecondPassStart{ 0, 0 },
	fScratchRow(NULL),
	fHasError(false),
	fPaintedTop(0),
	fPaintedBottom(0),
	fAccount(kPlaybackWorkFloor)
{
}

Player::~Player()
{
	g_playback.handle = MNG_NULL;
	if (fHandle != MNG_NULL)
		mng_cleanup(&fHandle);
	g_playback = PlaybackThread();
	free(fScratchRow);
}

// The decoder with the player's settings and callbacks; false when libmng
// cannot make one.
bool Player::_Open()
{
	g_playback.account = &fAccount;
	fHandle = mng_initialize(this, PlaybackAlloc, PlaybackFree, MNG_NULL);
	if (fHandle == MNG_NULL)
		return false;
	g_playback.handle = fHandle;
	// Chunk storage overruns its own blocks on some streams and nothing
	// here reads stored chunks; progressive display would only add pauses.
	// libjpeg's memory is bounded on its own (DecodeBudget.h). What libmng
	// keeps to replay grows with every frame shown: a stream that replays
	// nothing (LoopWalk.h) is played in the memory of its objects alone.
	return mng_set_storechunks(fHandle, MNG_FALSE) == MNG_NOERROR
		&& mng_set_cacheplayback(fHandle, fLoop.replays ? MNG_TRUE : MNG_FALSE)
			== MNG_NOERROR
		&& mng_set_doprogressive(fHandle, MNG_FALSE) == MNG_NOERROR
		&& mng_set_jpeg_maxmemory(fHandle, (mng_uint32)kJpegMemoryLimit)
			== MNG_NOERROR
		&& mng_setcb_openstream(fHandle, mngopenstream) == MNG_NOERROR
		&& mng_setcb_closestream(fHandle, mngclosestream) == MNG_NOERROR
		&& mng_setcb_readdata(fHandle, mngreadstream) == MNG_NOERROR
		&& mng_setcb_processheader(fHandle, mngprocessheader) == MNG_NOERROR
		&& mng_setcb_getcanvasline(fHandle, mnggetcanvasline) == MNG_NOERROR
		&& mng_setcb_refresh(fHandle, mngrefresh) == MNG_NOERROR
		&& mng_setcb_gettickcount(fHandle, mnggetticks) == MNG_NOERROR
		&& mng_setcb_settimer(fHandle, mngsettimer) == MNG_NOERROR
		&& mng_setcb_processterm(fHandle, mngprocessterm) == MNG_NOERROR
		&& mng_setcb_processmend(fHandle, mngprocessmend) == MNG_NOERROR
		&& mng_setcb_errorproc(fHandle, mngerror) == MNG_NOERROR;
}

PlaybackResult Player::Run()
{
	_Play();
	fResult.ticksPerSecond = fTicksPerSecond;
	fResult.playTime = ((unsigned __int128)fResult.playTicks * 1000
		+ fTicksPerSecond / 2) / fTicksPerSecond;
	fResult.bytesRead = fAccount.bytesRead;
	fResult.frameBound = fFramesAsked != 0 ? fFramesAsked
		: PlaybackFrameBound(fAccount.bytesRead);
	if (fEndedInLoop)
		fResult.plays = kPlayForever;
	else if (fTermRepeats)
		fResult.plays = fTermIterations >= kEndlessLoopCount ? kPlayForever
			: std::max<uint32>(fTermIterations, 1);
	// What yields no frame plays nothing.
	if (fResult.frames == 0 && fResult.end != kPlaybackRefused) {
		if (fResult.end == kPlaybackComplete
			|| fResult.end == kPlaybackPassComplete) {
			fResult.error = "the stream paints no picture";
		} else if (fResult.end != kPlaybackFault || fResult.error.empty()) {
			fResult.error = std::string("the stream paints no picture before"
				" the playback's ") + PlaybackEndText(fResult.end);
		}
		fResult.end = kPlaybackRefused;
	}
	if (fResult.end != kPlaybackFault && fResult.end != kPlaybackRefused) {
		fResult.errorCode = 0;
		fResult.error.clear();
	}
	return fResult;
}

// The decoder's first call and its resumes, one wait at a time, until the
// playback ends; fResult.end then says why.
void Player::_Play()
{
	if (!_Open()) {
		fResult.errorCode = MNG_OUTOFMEMORY;
		fResult.error = "the decoder could not be made";
		return;
	}
	mng_retcode result = mng_readdisplay(fHandle);
	while (_GoesOn(result))
		result = mng_display_resume(fHandle);
}

// After the decoder's call returned result: whether it is resumed, the
// clock then moved on past its wait; where not, fResult is complete.
bool Player::_GoesOn(mng_retcode result)
{
	if (fAccount.WorkSpent() && fStop == kNotStopping)
		fStop = kStopWork;
	if (!fLive.IsAllocated()) {
		if (!fHasError)
			fResult.error = "the stream has no header";
		return false;
	}
	bool waiting = result == MNG_NEEDTIMERWAIT && fStop == kNotStopping;
	if (!_Observe())
		return false;

	if (fPassEnded && (fSecondPassPainted || !waiting)) {
		_Finish(kPlaybackPassComplete,
			fSecondPassPainted ? fSecondPassStart : _Now());
		return false;
	}
	if (fStop == kStopWork) {
		_Finish(kPlaybackWorkCeiling, _Now());
		return false;
	}
	if (fStop == kStopNoMemory) {
		fResult.errorCode = MNG_OUTOFMEMORY;
		fResult.error = "no memory for a copy of the canvas";
		_Finish(kPlaybackFault, _Now());
		return false;
	}
	if (!waiting) {
		if (result != MNG_NOERROR && !fHasError) {
			fResult.errorCode = result;
			fResult.error = "libmng error " + std::to_string(result);
		}
		_Finish(result == MNG_NOERROR ? kPlaybackComplete : kPlaybackFault,
			_Now());
		return false;
	}
	return _Wait();
}

// Lets the decoder's wait pass: false, with fResult complete, where that
// passes a bound. A stream can ask for millions of waits that show
// nothing new: each costs work.
bool Player::_Wait()
{
	fAccount.Spend(kPlaybackWaitWork);
	if (fAccount.WorkSpent()) {
		_Finish(kPlaybackWorkCeiling, _Now());
		return false;
	}
	uint64 ticks = _ExactWait(fTimer);
	if (fClock + fTimer > fMaxPlayTime) {
		uint64 left = fMaxPlayTime - fClock;
		_Finish(kPlaybackTimeCeiling, { fMaxPlayTime,
			fTickClock + left * fTicksPerSecond / 1000 });
		return false;
	}
	fClock += fTimer;
	fTickClock += ticks;
	return true;
}

// A wait of milliseconds in ticks of fTicksPerSecond. libmng waits
// floor(1000 d / T) ms for a frame delay of d ticks at T ticks a second,
// which for T up to 1000 gives d back; its other waits (its final refresh,
// a forced wait) are milliseconds of their own. fTicksPerSecond is a
// multiple of both.
uint64 Player::_ExactWait(uint32 milliseconds) const
{
	if (fStreamTicks != 0) {
		uint64 ticks = ((uint64)milliseconds * fStreamTicks + 999) / 1000;
		if (ticks * 1000 / fStreamTicks == milliseconds)
			return ticks * (fTicksPerSecond / fStreamTicks);
	}
	return (uint64)milliseconds * (fTicksPerSecond / 1000);
}

// The bounds of what the stream has given so far; frames asked for get
// the work of painting and handing on that many whole canvases too.
void Player::_FollowBounds()
{
	uint64 pixels = (uint64)fLive.Width() * fLive.Height();
	uint64 work = PlaybackWorkBound(pixels, fAccount.bytesRead);
	if (fFramesAsked != 0) {
		unsigned __int128 asked = (unsigned __int128)fFramesAsked
			* std::max<uint64>(pixels * (kYieldWorkPerPixel + 2), kMinYieldWork)
			+ kPlaybackWorkFloor;
		if (asked > work)
			work = asked > UINT64_MAX ? UINT64_MAX : (uint64)asked;
	}
	fAccount.workBudget = work;
	fResult.workBound = work;
}

bool Player::_AtFrameBound() const
{
	uint64 bound = fFramesAsked != 0 ? fFramesAsked
		: PlaybackFrameBound(fAccount.bytesRead);
	return fResult.frames >= bound;
}

mng_bool Player::Read(mng_ptr buffer, mng_uint32 size, mng_uint32p bytesRead)
{
	off_t position = fInput.Position();
	if (fLoop.found && fLoopEntered && !fPassEnded
		&& position <= fLoop.endStart
		&& position + (off_t)size > fLoop.endStart) {
		// A first pass of the loop that asked for no time would be replayed
		// without end and without a wait: the decoder never gets its ENDL.
		if (fWaits == fWaitsAtLoop) {
			size = (mng_uint32)(fLoop.endStart - position);
			if (size == 0) {
				_EndFirstPass(true);
				fStop = kStopPassEnded;
				*bytesRead = 0;
				return MNG_FALSE;
			}
		}
	}

	// The result goes to the decoder as the add-on's read gives it: 0 ends
	// the data, and a negative count can never match what was asked for.
	ssize_t result = fInput.Read(buffer, size);
	*bytesRead = (mng_uint32)result;
	if (result > 0) {
		fAccount.CountRead((uint64)result);
		_FollowBounds();
	}
	if (result > 0 && fLoop.found) {
		off_t reached = position + result;
		if (!fLoopEntered && reached >= fLoop.bodyStart) {
			fLoopEntered = true;
			fWaitsAtLoop = fWaits;
		}
		// The decoder replays the body as soon as it has the ENDL.
		if (reached >= fLoop.end && !fPassEnded) {
			_EndFirstPass(true);
		}
	}
	return result != 0 ? MNG_TRUE : MNG_FALSE;
}

mng_bool Player::TakeHeader(mng_uint32 width, mng_uint32 height)
{
	switch (mng_get_imagetype(fHandle)) {
		case mng_it_png:
		case mng_it_jng:
		case mng_it_mng:
			break;
		default:
			return MNG_FALSE;
	}
	if (fLive.IsAllocated()) {
		return fLive.Width() == width && fLive.Height() == height
			? MNG_TRUE : MNG_FALSE;
	}
	// The pixel count cannot wrap in 64 bits, and calloc refuses a size
	// that would. The canvas and its scratch row are held on the account,
	// refused before they are made when they do not fit; the scratch row
	// first: a canvas allocated is a header taken.
	uint64 canvasBytes = (uint64)width * height * 4;
	fAccount.SetCanvas(canvasBytes);
	if (width == 0 || height == 0
		|| mng_set_canvasstyle(fHandle, MNG_CANVAS_BGRA8) != MNG_NOERROR
		|| !fAccount.Reserve(canvasBytes + (uint64)width * 4)
		|| (fScratchRow = static_cast<uint8*>(calloc(width, 4))) == NULL
		|| !fLive.Allocate(width, height)) {
		// The decoder's report of the refusal would not say why.
		fHasError = true;
		fResult.error = "no canvas of " + std::to_string(width) + " x "
			+ std::to_string(height) + " pixels";
		return MNG_FALSE;
	}
	fResult.width = width;
	fResult.height = height;
	fResult.peakCanvases = 1;
	// libmng waits whole milliseconds of the stream's ticks: up to 1000
	// ticks a second each wait is a whole number of ticks.
	mng_uint32 ticks = mng_get_imagetype(fHandle) == mng_it_mng
		? mng_get_ticks(fHandle) : 0;
	if (ticks != 0 && ticks <= 1000) {
		fStreamTicks = ticks;
		fTicksPerSecond = std::lcm(ticks, 1000u);
	}
	_FollowBounds();
	return MNG_TRUE;
}

mng_ptr Player::CanvasLine(mng_uint32 line)
{
	fAccount.Spend(std::max<uint64>(fLive.Width(), kMinPlaybackRowWork));
	if (fAccount.WorkSpent() && fStop == kNotStopping)
		fStop = kStopWork;
	if (fPassEnded) {
		if (!fSecondPassPainted) {
			fSecondPassPainted = true;
			fSecondPassStart = _Now();
		}
		return fScratchRow;
	}
	if (fShowsLive && !_KeepShown()) {
		// The decoder paints where nothing is kept until the playback
		// stops at its next wait, the frame on show intact.
		if (fStop == kNotStopping)
			fStop = kStopNoMemory;
		return fScratchRow;
	}
	fEverPainted = true;
	if (!fPainted || line < fPaintedTop)
		fPaintedTop = line;
	if (!fPainted || line >= fPaintedBottom)
		fPaintedBottom = line + 1;
	fPainted = true;
	return fLive.Row(line);
}

mng_bool Player::SetTimer(mng_uint32 milliseconds)
{
	fTimer = milliseconds;
	fWaits++;
	// What the decoder did since its last wait without painting: a SHOW of
	// every id searches its objects 65535 times, and can come before each
	// wait of a loop.
	fAccount.Spend((uint64)mng_get_replayed(fHandle) * kReplayedObjectWork);
	if (fAccount.WorkSpent() && fStop == kNotStopping)
		fStop = kStopWork;
	return MNG_TRUE;
}

void Player::TakeTerm(mng_uint8 action, mng_uint32 iterations)
{
	fTermRepeats = action == 3;
	fTermIterations = iterations;
}

mng_bool Player::EndPass(mng_uint32 iterationsLeft)
{
	if (iterationsLeft == 0)
		return MNG_TRUE;
	if (!fPassEnded) {
		_EndFirstPass(false);
		return MNG_TRUE;
	}
	// The second pass painted nothing that waited: replaying it again
	// would spin.
	fStop = kStopPassEnded;
	return MNG_FALSE;
}

void Player::TakeError(mng_int32 code, mng_int8 severity, mng_chunkid chunk,
	mng_pchar text)
{
	if (fHasError)
		return;
	fHasError = true;
	fResult.errorCode = code;
	char name[5] = {};
	for (int i = 0; i < 4; i++) {
		char c = (char)(chunk >> (24 - 8 * i));
		name[i] = c >= 0x20 && c < 0x7F ? c : '?';
	}
	fResult.error = "libmng error " + std::to_string(code) + " (severity "
		+ std::to_string(severity) + ") at " + name + ": "
		+ (text != NULL ? text : "");
}

// From here on the decoder paints on a row of its own, so that fLive keeps
// the first pass's last canvas.
void Player::_EndFirstPass(bool inLoop)
{
	fPassEnded = true;
	fEndedInLoop = inLoop;
}

// At a wait, or where the playback ends: the canvas the decoder shows now
// becomes the frame on show when it differs from the one before, and that
// one is yielded. False when the playback stops here (the sink, the frame
// ceiling, no memory for the copy); fResult is then complete.
bool Player::_Observe()
{
	PlaybackRect changed;
	if (fHasShown) {
		// Nothing painted since the frame was taken: it is still on show.
		if (!fPainted)
			return true;
		fPainted = false;
		changed = Difference(fShown, fLive, fPaintedTop, fPaintedBottom);
		fAccount.Spend((uint64)(fPaintedBottom - fPaintedTop) * fLive.Width()
			/ kComparedPixelsPerWork);
		if (changed.IsEmpty())
			return true;
		if (!_Yield(_Now()))
			return false;
		if (_AtFrameBound()) {
			fResult.end = kPlaybackFrameCeiling;
			return false;
		}
	} else {
		changed.right = fLive.Width();
		changed.bottom = fLive.Height();
	}
	// The frame on show is the decoder's canvas until it paints again
	// (_KeepShown): the last frame, and a still, need no copy.
	fHasShown = true;
	fShowsLive = true;
	fShownStart = _Now();
	fShownChanged = changed;
	return true;
}

// Copies the frame on show out of the canvas before the decoder paints
// over it. fShown holds the frame before it, if any, which differs from
// this one only within its changed rectangle. False without memory for
// the copy.
bool Player::_KeepShown()
{
	if (!fShown.IsAllocated()) {
		uint64 bytes = (uint64)fLive.Width() * fLive.Height() * 4;
		if (!fAccount.Reserve(bytes)
			|| !fShown.Allocate(fLive.Width(), fLive.Height())) {
			return false;
		}
		fResult.peakCanvases = 2;
	}
	for (uint32 y = fShownChanged.top; y < fShownChanged.bottom; y++)
		memcpy(fShown.Row(y), fLive.Row(y), fLive.BytesPerRow());
	fShowsLive = false;
	return true;
}

// Hands the frame on show to the sink, shown until end, and counts the
// sink's pass over it as work. False when the sink stops the playback;
// fResult then says so.
bool Player::_Yield(const Moment& end)
{
	const Canvas& shown = fShowsLive ? fLive : fShown;
	Frame frame;
	frame.index = fResult.frames;
	frame.width = shown.Width();
	frame.height = shown.Height();
	frame.bytesPerRow = (uint32)shown.BytesPerRow();
	frame.bits = shown.Bits();
	frame.start = fShownStart.ms;
	frame.duration = (uint32)(end.ms - fShownStart.ms);
	frame.ticks = end.ticks - fShownStart.ticks;
	frame.ticksPerSecond = fTicksPerSecond;
	frame.changed = fShownChanged;
	fHasShown = false;
	fResult.frames++;
	fResult.playTicks += frame.ticks;
	fAccount.Spend(std::max<uint64>(
		(uint64)frame.width * frame.height * kYieldWorkPerPixel, kMinYieldWork));
	if (!fSink(frame)) {
		fResult.end = kPlaybackStopped;
		return false;
	}
	return true;
}

// Ends the playback: the frame on show, if any, is yielded as the last,
// shown until at.
void Player::_Finish(PlaybackEnd end, const Moment& at)
{
	// A canvas nothing was ever painted on is no picture of the stream's,
	// nor one a fault left as blank as it began.
	bool blank = !fEverPainted || (end == kPlaybackFault
		&& fResult.frames == 0 && IsBlank(fShowsLive ? fLive : fShown));
	if (fHasShown && !blank)
		_Yield(at);
	fResult.end = end;
}

}	// namespace


uint64 PlaybackFrameBound(uint64 inputBytes)
{
	return kPlaybackFrameFloor + inputBytes / kInputBytesPerFrame;
}

uint64 PlaybackWorkBound(uint64 canvasPixels, uint64 inputBytes)
{
	unsigned __int128 work = (unsigned __int128)kPlaybackWorkFloor
		+ (unsigned __int128)kPlaybackWorkPerPixel * canvasPixels
		+ (unsigned __int128)kPlaybackWorkPerInputByte * inputBytes;
	return work > UINT64_MAX ? UINT64_MAX : (uint64)work;
}

PlaybackResult Play(BPositionIO* source, const FrameSink& sink,
	const PlaybackOptions& options)
{
	EndlessLoop loop;
	if (!FindEndlessLoop(source, source->Position(), &loop)) {
		PlaybackResult result;
		result.error = "the stream cannot be read at a position";
		return result;
	}
	Player player(source, sink, options, loop);
	return player.Run();
}

const char* PlaybackEndText(PlaybackEnd end)
{
	switch (end) {
		case kPlaybackRefused:
			return "refused";
		case kPlaybackComplete:
			return "played to its end";
		case kPlaybackPassComplete:
			return "first pass played";
		case kPlaybackFault:
			return "decoder fault";
		case kPlaybackFrameCeiling:
			return "frame ceiling";
		case kPlaybackTimeCeiling:
			return "play-time ceiling";
		case kPlaybackWorkCeiling:
			return "work ceiling";
		case kPlaybackStopped:
			return "stopped by the sink";
	}
	return "unknown";
}
