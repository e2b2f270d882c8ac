// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DECODE_WORKER_H
#define DECODE_WORKER_H

// A decode worker: a process of its own (kaviron-worker) that loads the
// translator add-ons and then confines itself, before it reads a byte of
// any input, to what decoding needs: a seccomp allow-list (reading what it
// is handed, writing to its channel and to the memory it is handed,
// memory, threads, exit; no new file, no socket, no program), no new
// privileges, limits on its memory and its processor time, no descriptor
// but its own. The caller opens the input and hands the descriptor over;
// the answers come back through the channel, a still through a memfd the
// caller made and sealed once answered (or in pieces through the channel,
// to a caller's StillSink), the frames through a canvas the caller made at
// its size and sealed there, and the caller does all the rest. A decoder
// that crashes, loops, allocates without end or breaks out of what it may
// do ends the worker, never the caller: each call then returns false
// with Failure() saying why in the words of a report ("the decoder
// crashed: SIGSEGV").
//
// What a caller in any program may rely on, a shared module in a threaded
// program included: no signal handler is installed and SIGCHLD is not
// relied on (the worker is started with posix_spawn and only its own pid
// is waited for); every descriptor made is close-on-exec; nothing is
// thrown out of these calls (an exception a FrameSink throws passes
// through Play, after the worker is ended); a worker is used by one thread
// at a time, and several workers may run at once on as many threads.

#include <Playback.h>
#include <SupportDefs.h>
#include <TranslationDefs.h>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The processor time a worker may use: kWorkerCpuFloor seconds, and
// kWorkerCpuPerMiB more for each MiB of its input, since a playback's
// bounds grow with what it reads (player/Playback.h). A still's decodes
// are bounded far below the floor (decode/DecodeBudget.h).
const uint32 kWorkerCpuFloor = 60;
const uint32 kWorkerCpuPerMiB = 8;
uint32 WorkerCpuSecondsFor(uint64 inputBytes);

// The worker's memory (its data, and each file it writes): the process
// ceiling of the decodes (kProcessMemoryCeiling, 832 MiB) with the JPEG
// library's share and the program's own, as the ceiling's comment counts
// them.
const uint64 kWorkerMemoryLimit = 1ull << 30;

// How long the worker may go without a word before it is taken to hang,
// beyond twice its processor time (a busy machine gives a decode less
// than all of a processor): a decode that waits on nothing meets its
// processor-time limit first, so this only catches one that blocks.
const uint32 kWorkerSilenceSeconds = 30;

struct WorkerSetup {
	// The worker program.
	std::string program;
	// The add-ons, loaded in this order as Roster::LoadOne loads them; or,
	// with searchPath, those of the search path, as kaviron finds them
	// (host/roster/Roster.h).
	std::vector<std::string> addOns;
	bool searchPath = false;
	// 0: kWorkerCpuFloor.
	uint32 cpuSeconds = 0;
	uint64 memoryLimit = kWorkerMemoryLimit;
	uint32 silenceSeconds = kWorkerSilenceSeconds;
	// Where what the add-ons print goes (control characters other than
	// tabs and line breaks left out); -1 throws it away.
	int notices = 2;
	// Run before the program, with its arguments, the program and its
	// arguments after them (a tracer, for the tests).
	std::vector<std::string> launcher;
};

// The worker program beside the running program when it is there (a
// build tree), else PREFIX/libexec/kaviron-worker where PREFIX is the
// folder above the running program's.
std::string DefaultWorkerProgram();

// An input as a worker takes it: the descriptor of a file open for
// reading, or of a sealed memfd holding bytes that cannot be read again (a
// pipe's). -1 when it cannot be had, with errno set.
int WorkerInputOf(const char* path);
int WorkerInputOf(const void* bytes, size_t size);

struct IdentifyAnswer {
	bool accepted = false;
	// The add-on that gave the best answer, by its place in AddOns().
	uint32 member = 0;
	translator_info info = {};
};

// What Translate wrote, in memory of this process that no other process
// can change.
class StillPicture {
public:
							StillPicture() {}
							~StillPicture();

	bool accepted = false;
	uint32 member = 0;
	translator_info info = {};
	// Translate's status.
	status_t translated = B_OK;

			const uint8*	Bytes() const { return fBytes; }
			size_t			Size() const { return fSize; }

private:
							StillPicture(const StillPicture&) = delete;
			StillPicture&	operator=(const StillPicture&) = delete;
	friend class DecodeWorker;

	// Room for end bytes, grown without copying (mremap); false when
	// there is none.
			bool			_Reach(size_t end);

			uint8*			fBytes = NULL;
			size_t			fSize = 0;
			size_t			fCapacity = 0;
};

// Where a still's bytes go as they arrive, rather than into a picture: a
// caller that writes them to a file as they come needs no picture's
// worth of memory for them. Called on the caller's thread, during Still.
class StillSink {
public:
	virtual					~StillSink() {}
	// size bytes at offset; those not taken are lost, as a full disk's.
	virtual	void			Put(uint64 offset, const uint8* bytes,
								size_t size) = 0;
	// Translate starts again: what was put is gone.
	virtual	void			Cleared() = 0;
};

// A worker that loads the add-ons once and forks a worker for each
// DecodeWorker started on it, which then confines itself as one started
// on its own does: the cost of a start is a fork, not a program's start
// and its add-ons' loading (bench/RESULTS.md). Any thread may start
// workers on it at once. Its workers share its memory layout (its
// addresses are not drawn anew for each), and it is not confined itself:
// it reads no input, and no worker can reach it.
class WorkerZygote {
public:
							WorkerZygote() {}
	// Ends the zygote and the workers still running on it, at once.
							~WorkerZygote();

	// Starts it and waits until it has loaded the add-ons: setup's limits
	// and notices hold for each worker it forks, setup.cpuSeconds unless
	// the worker is given its own. False, with Failure(), when it could
	// not. Begin and Ready are Start in two, for a caller with its own work
	// to do meanwhile; Ready is called once, by one thread.
			bool			Start(const WorkerSetup& setup);
			bool			Begin(const WorkerSetup& setup);
			bool			Ready();
			const std::vector<std::string>& AddOns() const
								{ return fAddOns; }
			const std::string& Failure() const { return fFailure; }

private:
							WorkerZygote(const WorkerZygote&) = delete;
			WorkerZygote&	operator=(const WorkerZygote&) = delete;
	friend class DecodeWorker;

			bool			_Begin(const WorkerSetup& setup);
			bool			_Ready();
			bool			_Fork(uint32 cpuSeconds, int channel,
								int notices, uint32* id);
			void			_Kill(uint32 id);

			pid_t			fPid = -1;
			int				fControl = -1;
			bool			fReady = false;
			WorkerSetup		fSetup;
			std::vector<std::string> fAddOns;
			std::atomic<uint32> fNextId{ 1 };
			std::string		fFailure = "the decode workers were not started";
};

class DecodeWorker {
public:
	// How a worker ended without giving its answer.
	enum End {
		kRunning,			// it has not
		kNotStarted,
		kCrashed,			// a signal
		kCpuLimit,
		kMemoryLimit,
		kFiltered,			// its seccomp filter killed it
		kSilent,			// no word within silenceSeconds: stopped
		kBroken				// it said what it cannot have meant, or
							// ended without a word
	};

							DecodeWorker();
	// Ends the worker (at once, when it is in the middle of a call) and
	// waits for it.
							~DecodeWorker();

	// Starts the worker and waits until it has loaded the add-ons and
	// confined itself. False, with Failure(), when it could not. Begin and
	// Ready are Start in two, for a caller with its own work to do
	// meanwhile; a call made before Ready waits for it first.
			bool			Start(const WorkerSetup& setup);
			bool			Begin(const WorkerSetup& setup);
			bool			Ready();
	// The same, forked by a zygote that has loaded them (cpuSeconds 0:
	// the zygote's setup's). The zygote must outlive the worker.
			bool			Start(WorkerZygote* zygote,
								uint32 cpuSeconds = 0);
	// The paths of the add-ons it loaded, in order.
			const std::vector<std::string>& AddOns() const
								{ return fAddOns; }
	// Lets a worker between calls go: its channel closed, it ends by
	// itself meanwhile, and the destructor only waits for what is left of
	// it. Every later call returns false.
			void			LetGo();

	// Asks every add-on to identify the input, as Roster::Identify does.
			bool			Identify(int input, uint32 outType,
								IdentifyAnswer* answer);
	// Translates the input into a bitmap stream with the add-on Identify
	// picks, Identify beside Translate as a conversion runs them
	// (host/conversion/EarlyTranslate.h): accepted false when none
	// accepts it. With a sink, the stream goes there as it comes, before
	// the answer, and the picture holds none of it.
			bool			Still(int input, StillPicture* picture,
								StillSink* sink = NULL);
	// Plays the input from its start (player/Playback.h), each frame
	// handed to sink in turn, in memory of this process; without
	// frames only the result comes back. The worker holds one canvas and
	// this process two, however many frames there are.
			bool			Play(int input, const FrameSink& sink,
								const PlaybackOptions& options,
								PlaybackResult* result,
								bool frames = true);

	// Why the last call returned false; the worker is gone then, and every
	// later call returns false with the same words.
			End				Ended() const { return fEnd; }
			const std::string& Failure() const { return fFailure; }

private:
							DecodeWorker(const DecodeWorker&) = delete;
			DecodeWorker&	operator=(const DecodeWorker&) = delete;

	class Playing;
	class PictureMemory;

			void			_Take(const WorkerSetup& setup);
			bool			_Begin(const WorkerSetup& setup);
			bool			_Readied();
			bool			_Fork(WorkerZygote* zygote, uint32 cpuSeconds);
			bool			_Ready(const std::vector<std::string>* expected);
			bool			_Identify(int input, uint32 outType,
								IdentifyAnswer* answer);
			bool			_Still(int input, StillPicture* picture,
								StillSink* sink);
			bool			_Send(const void* data, size_t size,
								const int* descriptors = NULL,
								int count = 0);
			ssize_t			_Receive(void* buffer, size_t capacity,
								uint32 type, int* descriptors = NULL,
								int* count = NULL);
			void			_RelayNotices();
			bool			_Fail(End end, const std::string& why);
			bool			_Broken(const std::string& what);
			bool			_Ended();
			bool			_EndedWith(int status, uint64 cpuMicroseconds);
			void			_Stop();

			pid_t			fPid = -1;
			WorkerZygote*	fZygote = NULL;
			uint32			fId = 0;
			int				fChannel = -1;
			int				fNotices = -1;
			int				fNoticeTarget = 2;
			uint32			fCpuSeconds = 0;
			uint64			fMemoryLimit = 0;
			uint32			fSilenceSeconds = kWorkerSilenceSeconds;
			std::vector<std::string> fAddOns;
			// Begun, its ready message not yet read: the add-ons it was
			// given, which it must have loaded, unless it searched for them.
			bool			fAwaitingReady = false;
			bool			fSearchPath = false;
			std::vector<std::string> fGiven;
			End				fEnd = kNotStarted;
			std::string		fFailure = "the decode worker was not started";
			std::unique_ptr<uint8[]> fBuffer;
};

#endif
