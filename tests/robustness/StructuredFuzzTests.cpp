// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The structure-aware fuzzing's own parts: the structured seeds decode
// cleanly, so a campaign starts deep inside the decoder.

#include "fuzz/StructuredSeeds.h"
#include "testing/BareDecoder.h"
#include "testing/Corpus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class StructuredSeed : public testing::TestWithParam<NamedInput> {
};

// Read as Identify reads, and displayed with an error callback that stops
// at every problem, warnings too.
TEST_P(StructuredSeed, DecodesWithoutAProblem)
{
	const Bytes& data = GetParam().data;
	EXPECT_EQ(BareRead(data), MNG_NOERROR);
	BareDecode decode = BareDisplay(data);
	EXPECT_TRUE(decode.Painted());
	EXPECT_EQ(decode.error, "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, StructuredSeed,
	testing::ValuesIn(StructuredSeeds()),
	[](const testing::TestParamInfo<NamedInput>& info) {
		return TestNameOf(info.param.name);
	});

// Every chunk type of MNG 1.0 and JNG is in some seed.
TEST(StructuredSeeds, HoldEveryChunkType)
{
	std::set<std::string> seen;
	for (const NamedInput& seed : StructuredSeeds()) {
		for (const ChunkPlace& place : ListChunks(seed.data))
			seen.insert(place.type);
	}
	for (const char* type : { "MHDR", "MEND", "TERM", "LOOP", "ENDL", "SAVE",
			"SEEK", "DEFI", "DISC", "BASI", "CLON", "PAST", "MOVE", "CLIP",
			"SHOW", "MAGN", "PROM", "DHDR", "IPNG", "IJNG", "PPLT", "DROP",
			"DBYK", "ORDR", "FRAM", "BACK", "eXPI", "fPRI", "nEED", "pHYg",
			"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "bKGD", "gAMA", "cHRM",
			"sRGB", "iCCP", "pHYs", "sBIT", "sPLT", "hIST", "tIME", "tEXt",
			"zTXt", "iTXt", "JHDR", "JDAT", "JDAA" }) {
		EXPECT_EQ(seen.count(type), 1u) << type;
	}
}

}	// namespace
