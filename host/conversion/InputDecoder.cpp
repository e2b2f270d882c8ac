// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "InputDecoder.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

RunWorkers::RunWorkers(const WorkerSetup& setup)
	:
	fSetup(setup)
{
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

bool RunWorkers::Start(DecodeWorker* worker, uint64 inputBytes,
	std::string* failure)
{
	std::call_once(fReadied, [this] {
		fReady = fZygote.Ready();
		if (!fReady)
			fFailure = fZygote.Failure();
		else if (fZygote.AddOns() != fExpected) {
			fReady = false;
			fFailure = "the decode workers found other add-ons than"
				" kaviron";
		}
	});
	if (!fReady) {
		*failure = fFailure;
		return false;
	}
	uint32 cpuSeconds = fSetup.cpuSeconds != 0 ? fSetup.cpuSeconds
		: WorkerCpuSecondsFor(inputBytes);
	if (!worker->Start(&fZygote, cpuSeconds)) {
		*failure = worker->Failure();
		return false;
	}
	return true;
}


InputDecoder::InputDecoder(const RunContext& run, Input* input)
	:
	fRun(run),
	fInput(input)
{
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
		fFailure = fWorker != NULL ? fWorker->Failure() : fFailure;
		return false;
	}
	if (answer.accepted) {
		*member = &roster.Members()[answer.member];
		*info = answer.info;
	}
	return true;
}

bool InputDecoder::Still(StillPicture* picture)
{
	if (!_Worker() || !fWorker->Still(fInput->Descriptor(), picture)) {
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
		if (source->Seek(0, SEEK_SET) != 0) {
			result.error = "the stream cannot be read again";
			return result;
		}
		return ::Play(source, sink, options);
	}
	if (!_Worker() || !fWorker->Play(fInput->Descriptor(), sink, options,
			&result, frames)) {
		fFailure = fWorker != NULL ? fWorker->Failure() : fFailure;
		result = PlaybackResult();
		result.error = fFailure;
	}
	return result;
}

// The input's worker, started at the first decode.
bool InputDecoder::_Worker()
{
	if (fWorker != NULL)
		return fWorker->Ended() == DecodeWorker::kRunning;
	int input = fInput->Descriptor();
	struct stat info;
	if (input < 0 || fstat(input, &info) != 0) {
		fFailure = std::string("cannot hand it to the decode worker: ")
			+ strerror(errno);
		return false;
	}
	fWorker.reset(new DecodeWorker);
	return fRun.workers->Start(fWorker.get(), info.st_size, &fFailure);
}
