// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The guard between the caller's stream and the decoder: which chunks end
// the stream, at their limits, whatever sizes the stream is read in; and
// that Identify and Translate then refuse instead of crashing or hanging.

#include "AddOnState.h"
#include "ChunkGuard.h"
#include "testing/Streams.h"
#include "fixtures/TestIO.h"

#include <TranslatorAddOn.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

Bytes Header(uint32_t width, uint32_t height, uint8_t depth = 8,
	uint8_t colourType = kPNGRGB)
{
	Bytes data;
	PutUint32(data, width);
	PutUint32(data, height);
	data.insert(data.end(), { depth, colourType, 0, 0, 0 });
	return data;
}

// A chunk naming objects first..last, then fields enough for the decoder.
Bytes RangeChunk(const char type[4], uint16_t first, uint16_t last,
	size_t fieldBytes)
{
	Bytes data;
	PutUint16(data, first);
	PutUint16(data, last);
	data.resize(data.size() + fieldBytes, 0);
	return Chunk(type, data);
}

Bytes InMNG(const Bytes& body)
{
	return MNGStream(MNGHeader(), body);
}

// Reads the whole stream through a guard in pieces of the given size; the
// bytes handed on, and whether the guard ended the stream.
Bytes ReadGuarded(const Bytes& stream, size_t piece, bool* refused)
{
	CountingInput input(stream);
	ChunkGuard guard(&input);
	Bytes passed;
	uint8 buffer[4096];
	for (;;) {
		ssize_t got = guard.Read(buffer, std::min(piece, sizeof(buffer)));
		if (got <= 0) {
			*refused = got == B_ILLEGAL_DATA;
			EXPECT_EQ(guard.Refused(), *refused);
			return passed;
		}
		passed.insert(passed.end(), buffer, buffer + got);
	}
}

}	// namespace


TEST(ChunkGuard, StopsTheChunksThisDecoderCannotSurviveAtTheirLimits)
{
	// 16383 × 16385 is the most pixels an embedded image may declare.
	ASSERT_EQ(16383ull * 16385ull, kMaxEmbeddedPixels);
	JNGImage jng(1, 1, kJNGColour);
	struct Case {
		const char* name;
		Bytes stream;
		bool refused;
	} cases[] = {
		{ "an embedded image of the most pixels",
			InMNG(Chunk("IHDR", Header(16383, 16385))), false },
		{ "an embedded image of one pixel more",
			InMNG(Chunk("IHDR", Header(16384, 16384))), true },
		{ "an embedded image 0 wide", InMNG(Chunk("IHDR", Header(0, 1))),
			true },
		{ "an embedded image 0 high", InMNG(Chunk("IHDR", Header(1, 0))),
			true },
		{ "a BASI of too many pixels",
			InMNG(Chunk("BASI", Header(0x55555556, 1))), true },
		{ "a BASI of one pixel", InMNG(Chunk("BASI", Header(1, 1))), false },
		{ "an embedded JNG too wide", InMNG(Chunk("JHDR",
			Join({ Header(0x40000000, 2), Bytes(8, 0) }))), true },
		{ "an embedded JNG", InMNG(BuildJNG(jng).body), false },
		// A delta image's block is the size of the image it holds.
		{ "a delta block of the most pixels",
			InMNG(DHDRChunk(1, 1, 4, 16383, 16385, 0, 0)), false },
		{ "a delta block of one pixel more",
			InMNG(DHDRChunk(1, 1, 4, 16384, 16384, 0, 0)), true },
		{ "a delta block 0 wide", InMNG(DHDRChunk(1, 1, 4, 0, 8, 0, 0)),
			true },
		{ "a delta block 0 high", InMNG(DHDRChunk(1, 1, 1, 8, 0)), true },
		{ "a delta image without a block", InMNG(DHDRChunk(1, 1, 7)), false },
		// Ranges of object ids up to the last one are libmng's to walk.
		{ "MOVE up to 65535", InMNG(RangeChunk("MOVE", 0, 65535, 9)), false },
		{ "CLIP up to 65535", InMNG(RangeChunk("CLIP", 1, 65535, 17)), false },
		{ "MAGN up to 65535", InMNG(RangeChunk("MAGN", 3, 65535, 0)), false },
		{ "MAGN of object 65535 alone",
			InMNG(Chunk("MAGN", { 0xFF, 0xFF })), false },
		{ "MAGN with no fields", InMNG(Chunk("MAGN", {})), false },
		{ "a short IHDR, for the decoder to refuse",
			InMNG(Chunk("IHDR", { 0, 0, 0 })), false },
		// Outside an MNG the header is the canvas, which the header callback
		// judges; and the same chunk names mean nothing there.
		{ "a PNG too wide", Join({ PNGSignature(),
			Chunk("IHDR", Header(0x55555556, 1)), IENDChunk() }), false },
		{ "a PNG with a MOVE", Join({ PNGSignature(),
			Chunk("IHDR", Header(1, 1)), RangeChunk("MOVE", 0, 65535, 9),
			IENDChunk() }), false },
	};
	for (const Case& c : cases) {
		for (size_t piece : { (size_t)1, (size_t)5, (size_t)4096 }) {
			SCOPED_TRACE(std::string(c.name) + ", read "
				+ std::to_string(piece) + " at a time");
			bool refused = false;
			Bytes passed = ReadGuarded(c.stream, piece, &refused);
			EXPECT_EQ(refused, c.refused);
			if (!c.refused) {
				EXPECT_EQ(passed, c.stream);
			}
		}
	}
}

TEST(ChunkGuard, HandsOnOnlyWhatIsAskedForFromWhereTheStreamIs)
{
	Bytes prefix = TextBytes("caller's");
	Bytes mng = AnimatedMNG(2, 2, 2, 10);
	CountingInput input(Join({ prefix, mng, TextBytes("trailer") }));
	input.Seek(prefix.size(), SEEK_SET);
	ChunkGuard guard(&input);
	uint8 buffer[8];
	EXPECT_EQ(guard.Read(buffer, sizeof(buffer)), 8);
	EXPECT_EQ(Bytes(buffer, buffer + 8), MNGSignature());
	EXPECT_EQ(input.BytesRead(), 8u);
	EXPECT_EQ(guard.Position(), (off_t)(prefix.size() + 8));
	EXPECT_EQ(input.Seeks(), 1);
}

namespace {

// Identify and Translate of a stream, in a child that an alarm ends
// should the decoder loop or that a crash ends: 0 when Identify answered
// as expected and both returned.
int DecodedInTime(const Bytes& stream, status_t identified)
{
	alarm(10);
	ScopedSettings settings(true);
	CountingInput identifyInput(stream);
	translator_info info;
	if (Identify(&identifyInput, NULL, NULL, &info, 0) != identified)
		return 1;
	// An MNG's header has made the canvas before the chunk, so Translate
	// may well write what was painted, as for any stream that fails
	// part-way: what counts is that it comes back.
	CountingInput translateInput(stream);
	BMallocIO output;
	CapturedOutput([&] {
		Translate(&translateInput, NULL, NULL, 0, &output);
	});
	return 0;
}

}	// namespace

TEST(ChunkGuard, IdentifyAndTranslateRefuseInsteadOfCrashingOrLooping)
{
	struct Case {
		const char* name;
		Bytes stream;
	} cases[] = {
		{ "BASI 0x55555556 x 1, whose buffer size wraps",
			InMNG(Join({ Chunk("BASI", Join({ Header(0x55555556, 1),
				Bytes(6, 1) })), IENDChunk() })) },
		{ "an embedded RGB image 0x55555556 wide, whose row size wraps",
			InMNG(Join({ Chunk("IHDR", Header(0x55555556, 1)),
				Chunk("IDAT", Compress({ 0, 1, 2, 3 })), IENDChunk() })) },
		{ "an embedded image 0 wide, filtered past its row",
			InMNG(Join({ Chunk("IHDR", Header(0, 1)),
				Chunk("IDAT", Compress({ 3 })), IENDChunk() })) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(_exit(DecodedInTime(c.stream, B_NO_TRANSLATOR)),
			testing::ExitedWithCode(0), "");
	}
}

// libmng walked these ranges with a 16-bit counter that never passed the
// last id (patch 0029): valid chunks, accepted and decoded in time.
TEST(ChunkGuard, RangesToTheLastObjectIdEndInLibmng)
{
	struct Case {
		const char* name;
		Bytes stream;
	} cases[] = {
		{ "MOVE up to object 65535", InMNG(RangeChunk("MOVE", 0, 65535, 9)) },
		{ "CLIP up to object 65535", InMNG(RangeChunk("CLIP", 1, 65535, 17)) },
		{ "MAGN up to object 65535", InMNG(RangeChunk("MAGN", 3, 65535, 0)) },
		{ "MAGN of object 65535 alone", InMNG(Chunk("MAGN", { 0xFF, 0xFF })) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(_exit(DecodedInTime(c.stream, B_OK)),
			testing::ExitedWithCode(0), "");
	}
}

TEST(Identify, RefusesAPNGWithoutAHeaderWhateverTheOption)
{
	// It reads to IEND without the header callback ever judging it.
	PNGImage image(2, 2, kPNGRGB, 8);
	Bytes png = PNGStream(image);
	ChunkPlace header = FindChunk(png, "IHDR");
	ASSERT_TRUE(header.found);
	Bytes headless = png;
	headless.erase(headless.begin() + header.start,
		headless.begin() + header.end);
	for (bool handlePNG : { false, true }) {
		SCOPED_TRACE(handlePNG);
		ScopedSettings settings(handlePNG);
		CountingInput input(headless);
		translator_info info;
		EXPECT_EQ(Identify(&input, NULL, NULL, &info, 0), B_NO_TRANSLATOR);
	}
}
