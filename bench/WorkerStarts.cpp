// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// What a file costs through the decode worker, by how the worker is had:
// one kept and fed file after file (no worker of its own for a file, so
// one file's decoder can reach the next's: the floor, not a choice), one
// started anew for each file, or one forked for each by a zygote. Each
// iteration is a still of the same small animation, so the differences
// are the starts. Run by hand: build/kaviron_worker_bench.

#include "testing/Paths.h"
#include "testing/Streams.h"

#include <DecodeWorker.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

WorkerSetup KavironSetup()
{
	WorkerSetup setup;
	setup.program = BuildPath("kaviron-worker");
	setup.addOns = { BuildPath("Kaviron.so") };
	return setup;
}

// The input, as a sealed copy in memory, for the whole run.
int Input()
{
	static int descriptor = [] {
		Bytes stream = AnimatedMNG(32, 32, 4, 100);
		return WorkerInputOf(stream.data(), stream.size());
	}();
	return descriptor;
}

bool Decode(DecodeWorker* worker, benchmark::State& state)
{
	StillPicture picture;
	if (!worker->Still(Input(), &picture) || !picture.accepted) {
		state.SkipWithError(worker->Failure().c_str());
		return false;
	}
	return true;
}

void BM_KeptWorker(benchmark::State& state)
{
	DecodeWorker worker;
	if (!worker.Start(KavironSetup())) {
		state.SkipWithError(worker.Failure().c_str());
		return;
	}
	for (auto _ : state) {
		if (!Decode(&worker, state))
			return;
	}
}
BENCHMARK(BM_KeptWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartedWorker(benchmark::State& state)
{
	WorkerSetup setup = KavironSetup();
	for (auto _ : state) {
		DecodeWorker worker;
		if (!worker.Start(setup)) {
			state.SkipWithError(worker.Failure().c_str());
			return;
		}
		if (!Decode(&worker, state))
			return;
	}
}
BENCHMARK(BM_StartedWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ForkedWorker(benchmark::State& state)
{
	WorkerZygote zygote;
	if (!zygote.Start(KavironSetup())) {
		state.SkipWithError(zygote.Failure().c_str());
		return;
	}
	for (auto _ : state) {
		DecodeWorker worker;
		if (!worker.Start(&zygote)) {
			state.SkipWithError(worker.Failure().c_str());
			return;
		}
		if (!Decode(&worker, state))
			return;
	}
}
BENCHMARK(BM_ForkedWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

}	// namespace

BENCHMARK_MAIN();
