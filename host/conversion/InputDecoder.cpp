// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "InputDecoder.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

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

// The input's worker, started at the first decode, with the processor
// time its size allows unless the run gives its own.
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
	WorkerSetup setup = *fRun.worker;
	if (setup.cpuSeconds == 0)
		setup.cpuSeconds = WorkerCpuSecondsFor(info.st_size);
	fWorker.reset(new DecodeWorker);
	if (!fWorker->Start(setup)) {
		fFailure = fWorker->Failure();
		return false;
	}
	return true;
}
