// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Every allocation of a decode refused in turn, in the sanitizer build: for
// each stream below, Identify and Translate are run once to count what a
// whole decode allocates (the record, each of libmng's blocks, the canvas),
// then once for every N from 1 to that count with the Nth refused. Each run
// must keep the fuzz targets' contracts (a defined result), give back every
// block libmng took, and crash nowhere; LeakSanitizer checks the rest when
// the test ends.

#include "DecodingJob.h"
#include "testing/FuzzTargets.h"
#include "testing/Seeds.h"
#include "testing/Corpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seeds that reach PAST and CLON, MAGN, delta images and PROM, BASI, a JNG
// with alpha (in IDAT and in JDAA), an interlaced PNG, an animation, and
// iCCP profiles: a PNG's, and an MNG's global one and an object's, cloned;
// and named events.
const char* const kStreams[] = { "mng-objects.mng", "mng-magn-1.mng",
	"mng-magn-5.mng", "mng-delta.mng", "mng-delta-replace.mng",
	"mng-palette-delta.mng", "mng-basi.mng", "mng-jng.mng",
	"jng-alpha-idat.jng", "jng-alpha-jdaa.jng", "png-adam7.png",
	"mng-animated.mng", "mng-looping.mng", "png-ancillary.png",
	"mng-profiles.mng", "mng-events.mng" };

Bytes Seed(const std::string& name)
{
	for (const NamedInput& seed : ImageSeeds()) {
		if (seed.name == name)
			return seed.data;
	}
	return Bytes();
}

typedef void (*Call)(const uint8_t* data, size_t size, bool handlePNG);

// The call with allocation refuse refused (0: none); how many it asked for.
uint32 RunRefusing(Call call, const Bytes& stream, uint32 refuse,
	DecodingProbe& probe)
{
	probe = DecodingProbe();
	probe.refuseAllocation = refuse;
	SetDecodingProbe(&probe);
	call(stream.data(), stream.size(), true);
	SetDecodingProbe(NULL);
	return probe.allocations;
}

class AllocationFailure : public testing::TestWithParam<const char*> {
};

TEST_P(AllocationFailure, EachIsSurvived)
{
	Bytes stream = Seed(GetParam());
	ASSERT_FALSE(stream.empty()) << "no seed " << GetParam();
	const struct {
		const char* name;
		Call call;
	} kCalls[] = { { "Identify", FuzzIdentify },
		{ "Translate", FuzzTranslate } };
	for (const auto& entry : kCalls) {
		SCOPED_TRACE(entry.name);
		DecodingProbe probe;
		uint32 count = RunRefusing(entry.call, stream, 0, probe);
		// The record, libmng's own handle and the canvas at least.
		ASSERT_GE(count, 3u);
		ASSERT_EQ(probe.heldAfterCleanup, 0u);
		for (uint32 refuse = 1; refuse <= count; refuse++) {
			RunRefusing(entry.call, stream, refuse, probe);
			ASSERT_GE(probe.allocations, refuse);
			ASSERT_EQ(probe.heldAfterCleanup, 0u)
				<< "allocation " << refuse << " of " << count << " refused";
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Seeds, AllocationFailure,
	testing::ValuesIn(kStreams),
	[](const testing::TestParamInfo<const char*>& info) {
		return TestNameOf(info.param);
	});

}	// namespace
