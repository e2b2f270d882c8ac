// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef INPUT_DECODER_H
#define INPUT_DECODER_H

// Where one input is decoded: in a confined worker of its own (the run's
// worker, started at the first decode and used for all of that input's),
// or, without one, in this process. Either way the answers are the same;
// a worker adds only that a decoder which crashes, hangs or breaks its
// confinement fails this input alone, with Failure() saying how.

#include "RunContext.h"
#include "io/Input.h"
#include "roster/Roster.h"

#include <DecodeWorker.h>
#include <Playback.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The workers of a run, started as the run begins so that their start
// overlaps kaviron's own: for a run of one input file, a worker of its
// own, which spares the fork of a zygote and the zygote's end; else a
// zygote (worker/DecodeWorker.h) that forks a worker for each input. Any
// thread may ask for workers.
class RunWorkers {
public:
	// Starts the worker of soleInput when that is a file, else the
	// zygote; either loads setup's add-ons, which must come to those of
	// expected (the run's roster's paths) once it is ready.
							RunWorkers(const WorkerSetup& setup,
								const std::string& soleInput = "");

	// What the run loaded, for the workers to be held to.
			void			Expect(const Roster* roster);
	// A worker for an input of inputBytes, started: the sole input's the
	// first time, else one forked; NULL, with failure, when there is none.
			std::unique_ptr<DecodeWorker> Start(uint64 inputBytes,
								std::string* failure);
	// A worker done with: the sole input's is let go and waited for only
	// as the run ends, so that its end overlaps what follows.
			void			Retire(std::unique_ptr<DecodeWorker> worker);

private:
			bool			_ZygoteReady(std::string* failure);

			WorkerSetup		fSetup;
			std::mutex		fLock;
			std::unique_ptr<DecodeWorker> fSole;
			const DecodeWorker* fSoleStarted = NULL;
			std::vector<std::unique_ptr<DecodeWorker>> fRetired;
			bool			fZygoteBegun = false;
			WorkerZygote	fZygote;
			std::vector<std::string> fExpected;
			std::once_flag	fReadied;
			bool			fReady = false;
			std::string		fFailure;
};

class InputDecoder {
public:
							InputDecoder(const RunContext& run, Input* input);
							~InputDecoder();

	// Whether the decodes go to a worker.
			bool			Confined() const { return fRun.workers != NULL; }

	// Roster::Identify's answer for the input: member NULL when no add-on
	// accepts it. False when the worker failed.
			bool			Identify(const Roster& roster, uint32 outType,
								const Roster::Member** member,
								translator_info* info);
	// The still a conversion makes of the input in the worker
	// (DecodeWorker::Still), its bytes to sink when one is given; only for
	// a confined decoder.
			bool			Still(StillPicture* picture,
								StillSink* sink = NULL);
	// Plays the input from its start with the run's bounds or those
	// given; a worker that fails gives kPlaybackRefused and Failure().
			PlaybackResult	Play(const FrameSink& sink, bool frames = true);
			PlaybackResult	Play(const FrameSink& sink,
								const PlaybackOptions& options,
								bool frames = true);

	// Why the worker failed, in a report's words; empty while it has not.
			const std::string& Failure() const { return fFailure; }

private:
			bool			_Worker();

			const RunContext& fRun;
			Input*			fInput;
			bool			fAsked = false;
			std::unique_ptr<DecodeWorker> fWorker;
			std::string		fFailure;
};

#endif
