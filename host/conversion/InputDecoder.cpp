// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "InputDecoder.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// Gets decodes done in worker processes or in this one, behind the same calls. The run begins
// either one worker for a sole regular file or a zygote that forks them on demand; Start hands a
// worker out only if its add-on paths equal the expected ones, order included, so Expect has to
// come before the first Start. A decoder asks for its worker at the first decode, keeps it for the
// following ones and gives it back when destroyed.
const char kOtherAddOns[] = "the decode workers found other add-ons than"
	" kaviron";

}	// namespace


RunWorkers::RunWorkers(const WorkerSetup& setup, const std::string& soleInput)
	:
	fSetup(setup)
{
	struct stat info;
	if (!soleInput.empty() && soleInput != "-"
		&& stat(soleInput.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
		WorkerSetup own = fSetup;
		// Zero means no limit was set, so one is worked out from the file's size.
		if (own.cpuSeconds == 0)
			own.cpuSeconds = WorkerCpuSecondsFor(info.st_size);
		fSole.reset(new DecodeWorker);
		// Ownership leaves with Start; this pointer is how Retire recognizes the worker when it
		// comes back.
		fSoleStarted = fSole.get();
		fSole->Begin(own);
		return;
	}
	fZygoteBegun = true;
	fZygote.Begin(fSetup);
}

void RunWorkers::Expect(const Roster* roster)
{
	fExpected.clear();
	if (roster == NULL)
		return;
	for (const Roster::Member& member : roster->Members())
		fExpected.push_back(member.path);
}

std::unique_ptr<DecodeWorker> RunWorkers::Start(uint64 inputBytes,
	std::string* failure)
{
	std::unique_ptr<DecodeWorker> worker;
	{
		// Held only to take the sole worker or begin the zygote. The waits for readiness come
		// after it, so threads do not queue behind them. The move leaves fSole NULL: just the
		// first caller gets it.
		std::lock_guard<std::mutex> hold(fLock);
		worker = std::move(fSole);
		if (worker == NULL && !fZygoteBegun) {
			fZygoteBegun = true;
			fZygote.Begin(fSetup);
		}
	}
	if (worker != NULL) {
		// A worker still running here loaded the wrong add-ons; one that ended has its own reason.
		// This call does not fall back to the zygote.
		if (worker->Ready() && worker->AddOns() == fExpected)
			return worker;
		*failure = worker->Ended() == DecodeWorker::kRunning ? kOtherAddOns
			: worker->Failure();
		std::lock_guard<std::mutex> hold(fLock);
		// The worker is destroyed on return, and a later one could be given the same address,
		// which Retire would then take for the sole one.
		fSoleStarted = NULL;
		return NULL;
	}
	if (!_ZygoteReady(failure))
		return NULL;
	uint32 cpuSeconds = fSetup.cpuSeconds != 0 ? fSetup.cpuSeconds
		: WorkerCpuSecondsFor(inputBytes);
	worker.reset(new DecodeWorker);
	if (!worker->Start(&fZygote, cpuSeconds)) {
		*failure = worker->Failure();
		return NULL;
	}
	return worker;
}

void RunWorkers::Retire(std::unique_ptr<DecodeWorker> worker)
{
	std::lock_guard<std::mutex> hold(fLock);
	if (worker == NULL || worker.get() != fSoleStarted)
		return;
	worker->LetGo();
	fRetired.push_back(std::move(worker));
}

bool RunWorkers::_ZygoteReady(std::string* failure)
{
	// The first caller waits for the zygote and the verdict holds for the whole run. Both fields
	// are written only in here, so they can be read afterwards without the lock.
	std::call_once(fReadied, [this] {
		fReady = fZygote.Ready();
		if (!fReady)
			fFailure = fZygote.Failure();
		else if (fZygote.AddOns() != fExpected) {
			fReady = false;
			fFailure = kOtherAddOns;
		}
	});
	if (!fReady)
		*failure = fFailure;
	return fReady;
}


InputDecoder::InputDecoder(const RunContext& run, Input* input)
	:
	fRun(run),
	fInput(input)
{
}

InputDecoder::~InputDecoder()
{
	if (fRun.workers != NULL)
		fRun.workers->Retire(std::move(fWorker));
}

bool InputDecoder::Identify(const Roster& roster, uint32 outType,
	const Roster::Member** member, translator_info* info)
{
	*member = NULL;
	if (!Confined()) {
		*member = roster.Identify(fInput->Stream(), outType, info);
		return true;
	}
	IdentifyAnswer answer;
	if (!_Worker() || !fWorker->Identify(fInput->Descriptor(), outType,
			&answer)) {
		// Without a worker, _Worker has already stored the reason, which must not be overwritten.
		fFailure = fWorker != NULL ? fWorker->Failure() : fFailure;
		return false;
	}
	if (answer.accepted) {
		*member = &roster.Members()[answer.member];
		*info = answer.info;
	}
	return true;
}

bool InputDecoder::Still(StillPicture* picture, StillSink* sink)
{
	if (!_Worker() || !fWorker->Still(fInput->Descriptor(), picture, sink)) {
		fFailure = fWorker != NULL ? fWorker->Failure() : fFailure;
		return false;
	}
	return true;
}

PlaybackResult InputDecoder::Play(const FrameSink& sink, bool frames)
{
	return Play(sink, fRun.playback, frames);
}

PlaybackResult InputDecoder::Play(const FrameSink& sink,
	const PlaybackOptions& options, bool frames)
{
	PlaybackResult result;
	if (!Confined()) {
		BPositionIO* source = fInput->Stream();
		// An earlier Identify may have left the stream anywhere.
		if (source->Seek(0, SEEK_SET) != 0) {
			result.error = "the stream cannot be read again";
			return result;
		}
		return ::Play(source, sink, options);
	}
	if (!_Worker() || !fWorker->Play(fInput->Descriptor(), sink, options,
			&result, frames)) {
		fFailure = fWorker != NULL ? fWorker->Failure() : fFailure;
		// Starts afresh, so that nothing filled in before the failure stands beside the error.
		result = PlaybackResult();
		result.error = fFailure;
	}
	return result;
}

// The input's worker, started at the first decode.
bool InputDecoder::_Worker()
{
	// A worker that has ended is not replaced: the input's later decodes fail too.
	if (fAsked)
		return fWorker != NULL && fWorker->Ended() == DecodeWorker::kRunning;
	fAsked = true;
	int input = fInput->Descriptor();
	struct stat info;
	if (input < 0 || fstat(input, &info) != 0) {
		fFailure = std::string("cannot hand it to the decode worker: ")
			+ strerror(errno);
		return false;
	}
	fWorker = fRun.workers->Start(info.st_size, &fFailure);
	return fWorker != NULL;
}
