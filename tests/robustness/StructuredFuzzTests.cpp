// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The structure-aware fuzzing's own parts: the structured seeds decode
// cleanly, so a campaign starts deep inside the decoder; the chunk
// mutator keeps a stream's framing and CRCs, is the same for the same
// seed, and changes chunks in the ways it means to.

#include "fuzz/ChunkMutation.h"
#include "fuzz/StructuredSeeds.h"
#include "testing/BareDecoder.h"
#include "testing/Corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// Byte mutators in libFuzzer's place: one that changes nothing, so all a
// mutation changes is the chunk mutator's own doing; one that changes the
// first byte, which breaks a whole stream's signature and no chunk's
// framing; one that changes every byte, the same way every time.
size_t KeepBytes(uint8_t*, size_t size, size_t)
{
	return size;
}

size_t FlipFirstByte(uint8_t* data, size_t size, size_t)
{
	if (size > 0)
		data[0] ^= 1;
	return size;
}

size_t ReverseBytes(uint8_t* data, size_t size, size_t)
{
	std::reverse(data, data + size);
	return size;
}

// One that marks that it ran.
size_t MarkBytes(uint8_t* data, size_t, size_t)
{
	data[0] = '!';
	return 1;
}

const size_t kMaxSize = 65536;

// The input after a mutation with the seed.
Bytes Mutated(const Bytes& input, unsigned int seed,
	ByteMutator mutateBytes = KeepBytes, size_t maxSize = kMaxSize)
{
	Bytes buffer(maxSize);
	std::copy(input.begin(), input.end(), buffer.begin());
	buffer.resize(MutateChunks(buffer.data(), input.size(), maxSize, seed,
		mutateBytes));
	return buffer;
}

// The chunks of a stream whose CRC does not match; -1 when the stream
// does not parse or does not end with its last chunk.
int WrongCrcs(const Bytes& stream)
{
	ChunkStream parsed;
	if (!ParseChunkStream(stream.data(), stream.size(), &parsed)
			|| !parsed.tail.empty()) {
		return -1;
	}
	int wrong = 0;
	for (const ChunkPlace& place : ListChunks(stream)) {
		uint32_t crc = Crc32(stream.data() + place.start + 4,
			place.length + 4);
		wrong += crc != BigEndian32(stream, place.dataOffset + place.length);
	}
	return wrong;
}

const NamedInput& Seed(const std::string& name)
{
	static const std::vector<NamedInput> seeds = StructuredSeeds();
	for (const NamedInput& seed : seeds) {
		if (seed.name == name)
			return seed;
	}
	ADD_FAILURE() << "no seed " << name;
	return seeds.front();
}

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



// Every output is within the size allowed; but for the few mutated as
// bytes whole, each is a whole chunk stream with at most one CRC wrong,
// and that rarely; nearly every one differs from its input.
TEST(ChunkMutator, KeepsFramingAndCrcs)
{
	int outputs = 0;
	int asBytes = 0;
	int broken = 0;
	int unchanged = 0;
	unsigned int seed = 0;
	for (const NamedInput& input : StructuredSeeds()) {
		for (int i = 0; i < 40; i++, seed++) {
			size_t maxSize = input.data.size() + 4096;
			Bytes output = Mutated(input.data, seed, FlipFirstByte, maxSize);
			ASSERT_LE(output.size(), maxSize);
			outputs++;
			unchanged += output == input.data;
			int wrong = WrongCrcs(output);
			if (wrong < 0) {
				EXPECT_NE(output[0], input.data[0]) << input.name << " seed "
					<< seed;
				asBytes++;
				continue;
			}
			ASSERT_LE(wrong, 1) << input.name << " seed " << seed;
			broken += wrong;
		}
	}
	EXPECT_LT(asBytes, outputs / 12);
	EXPECT_GT(broken, outputs / 200);
	EXPECT_LT(broken, outputs / 32);
	EXPECT_LT(unchanged, outputs / 20);
}

TEST(ChunkMutator, IsTheSameForTheSameSeed)
{
	const Bytes& input = Seed("past-two-sources.mng").data;
	std::set<Bytes> distinct;
	for (unsigned int i = 0; i < 200; i++) {
		Bytes output = Mutated(input, i, ReverseBytes);
		EXPECT_EQ(Mutated(input, i, ReverseBytes), output) << "seed " << i;
		distinct.insert(output);
	}
	EXPECT_GT(distinct.size(), 120u);
}

// Text, a GIF, a signature alone, a stream whose first chunk is cut
// short: no chunk to work on, so the bytes go to the byte mutator.
TEST(ChunkMutator, LeavesWhatIsNoChunkStreamToTheByteMutator)
{
	Bytes cut = Truncated(TinyMNG(Bytes()), 8 + 11);
	for (const Bytes& input : { TextBytes("handlePNG = 1\n"), TinyGIF(),
			MNGSignature(), cut }) {
		for (unsigned int i = 0; i < 20; i++)
			EXPECT_EQ(Mutated(input, i, MarkBytes), TextBytes("!"));
	}
}

// Chunks come and go, and fields take the values at the decoder's edges.
TEST(ChunkMutator, ChangesChunksAndTheirFields)
{
	// MHDR is the one chunk with fields here.
	Bytes header = TinyMNG(Bytes());
	std::set<uint32_t> widths;
	for (unsigned int i = 0; i < 10000; i++) {
		Bytes output = Mutated(header, i);
		ChunkPlace place = FindChunk(output, "MHDR");
		if (place.found && place.length >= 4)
			widths.insert(BigEndian32(output, place.dataOffset));
	}
	for (uint32_t edge : { 0u, 2u, 10000u, 10001u, 0x7FFFFFFFu })
		EXPECT_EQ(widths.count(edge), 1u) << edge;

	const Bytes& input = Seed("clon-1.mng").data;
	std::vector<ChunkPlace> original = ListChunks(input);
	std::set<std::string> originalTypes;
	for (const ChunkPlace& place : original)
		originalTypes.insert(place.type);

	std::set<std::string> inserted;
	std::set<uint8_t> cloneTypes;
	int fewer = 0;
	for (unsigned int i = 0; i < 10000; i++) {
		Bytes output = Mutated(input, i);
		std::vector<ChunkPlace> chunks = ListChunks(output);
		fewer += chunks.size() < original.size();
		for (const ChunkPlace& place : chunks) {
			if (originalTypes.count(place.type) == 0)
				inserted.insert(place.type);
			if (place.type == "CLON" && place.length >= 5)
				cloneTypes.insert(output[place.dataOffset + 4]);
		}
	}
	EXPECT_GT(inserted.size(), 20u);
	EXPECT_GT(fewer, 500);
	for (uint8_t type : { 0, 2, 3 })
		EXPECT_EQ(cloneTypes.count(type), 1u) << (int)type;
}

// Image data made to fit its header, and scanlines mutated under their
// compression, keep many mutants of a PNG decodable, where a byte changed
// in its zlib stream rarely does. (Mutants of more than 4096 pixels a
// side count as refused: libmng takes seconds to refuse some.)
TEST(ChunkMutator, KeepsManyMutantsDecodable)
{
	Bytes input = PNGStream(PatternImage(12, 9, kPNGRGBA, 8));
	ChunkPlace data = FindChunk(input, "IDAT");
	int accepted = 0;
	int acceptedChanged = 0;
	for (unsigned int i = 0; i < 500; i++) {
		Bytes output = Mutated(input, i, ReverseBytes);
		ChunkPlace header = FindChunk(output, "IHDR");
		if (header.found && header.length >= 8
				&& BigEndian32(output, header.dataOffset) <= 4096
				&& BigEndian32(output, header.dataOffset + 4) <= 4096) {
			accepted += BareRead(output) == MNG_NOERROR;
		}
		size_t offset = data.dataOffset + (i * 7919) % data.length;
		acceptedChanged += BareRead(WithByte(input, offset,
			input[offset] ^ (1 + i % 255))) == MNG_NOERROR;
	}
	EXPECT_GT(accepted, 80);
	EXPECT_GT(accepted, 5 * acceptedChanged);
}

// Both inputs chunk streams: the output is one, of their chunks alone.
// Else it is the head of the one and the tail of the other.
TEST(ChunkMutator, CrossesOverChunks)
{
	const Bytes& first = Seed("magn-2.mng").data;
	const Bytes& second = Seed("jng-in-mng-jdaa.mng").data;
	std::map<std::string, std::set<Bytes>> known;
	for (const Bytes* stream : { &first, &second }) {
		for (const ChunkPlace& place : ListChunks(*stream)) {
			known[place.type].insert(Bytes(stream->begin() + place.dataOffset,
				stream->begin() + place.dataOffset + place.length));
		}
	}
	Bytes out(kMaxSize);
	std::set<Bytes> distinct;
	for (unsigned int i = 0; i < 300; i++) {
		size_t size = CrossOverChunks(first.data(), first.size(),
			second.data(), second.size(), out.data(), out.size(), i);
		Bytes mixed(out.begin(), out.begin() + size);
		ASSERT_GE(WrongCrcs(mixed), 0) << "seed " << i;
		ASSERT_LE(WrongCrcs(mixed), 1) << "seed " << i;
		for (const ChunkPlace& place : ListChunks(mixed)) {
			Bytes data(mixed.begin() + place.dataOffset,
				mixed.begin() + place.dataOffset + place.length);
			EXPECT_EQ(known[place.type].count(data), 1u) << place.type;
		}
		distinct.insert(mixed);
	}
	EXPECT_GT(distinct.size(), 100u);

	Bytes text = TextBytes("not a stream");
	size_t size = CrossOverChunks(text.data(), text.size(), first.data(),
		first.size(), out.data(), 16, 7);
	ASSERT_LE(size, 16u);
	Bytes mixed(out.begin(), out.begin() + size);
	size_t head = 0;
	while (head < mixed.size() && head < text.size()
			&& mixed[head] == text[head]) {
		head++;
	}
	Bytes tail(mixed.begin() + head, mixed.end());
	EXPECT_TRUE(tail.empty() || std::search(first.begin(), first.end(),
		tail.begin(), tail.end()) != first.end());
}

}	// namespace
