// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The walk that finds an MNG's first endless LOOP before the playback, and
// whether the decoder may replay anything.

#include "LoopWalk.h"
#include "testing/Streams.h"

#include <DataIO.h>

#include <gtest/gtest.h>

namespace {

const uint32 kForever = 0x7FFFFFFF;

Bytes Frames(int count)
{
	Bytes body;
	for (int i = 0; i < count; i++) {
		PutBytes(body, FRAMChunk(1, 40));
		PutBytes(body, SolidPNGBody(1, 1, FrameColour(i)));
	}
	return body;
}

// 2000 chunks of 14 bytes: more than the walk's first blocks.
Bytes ManySmallChunks()
{
	Bytes chunks;
	for (int i = 0; i < 2000; i++)
		PutBytes(chunks, TEXTChunk("k", "v"));
	return chunks;
}

// The walk's answer over the whole stream, from its start.
EndlessLoop Walk(const Bytes& stream, bool* readable = NULL)
{
	BMemoryIO input(stream.data(), stream.size());
	EndlessLoop loop;
	bool walked = FindEndlessLoop(&input, 0, &loop);
	if (readable != NULL)
		*readable = walked;
	return loop;
}

// A ReadAt that would reach the given position fails.
class FailingReadAt : public BMemoryIO {
public:
	FailingReadAt(const Bytes& bytes, off_t failFrom)
		:
		BMemoryIO(bytes.data(), bytes.size()),
		fFailFrom(failFrom)
	{
	}

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size)
	{
		if (position + (off_t)size > fFailFrom)
			return B_IO_ERROR;
		return BMemoryIO::ReadAt(position, buffer, size);
	}

private:
	off_t fFailFrom;
};

}	// namespace


TEST(LoopWalk, FindsTheENDLThatClosesTheFirstEndlessLOOP)
{
	// loop and endl: which LOOP and ENDL chunks (by their index among
	// their kind) the walk must find; -1 for none.
	struct Case {
		const char* name;
		Bytes body;
		int loop;
		int endl;
	} cases[] = {
		{ "endless", Join({ LOOPChunk(0, kForever), Frames(2),
			ENDLChunk(0) }), 0, 0 },
		{ "beyond the endless count", Join({ LOOPChunk(0, 0xFFFFFFFF),
			Frames(2), ENDLChunk(0) }), 0, 0 },
		{ "finite", Join({ LOOPChunk(0, kForever - 1), Frames(2),
			ENDLChunk(0) }), -1, -1 },
		{ "finite inside endless", Join({ LOOPChunk(0, kForever),
			LOOPChunk(1, 3), Frames(1), ENDLChunk(1), ENDLChunk(0) }), 0, 1 },
		{ "endless inside finite", Join({ LOOPChunk(0, 3),
			LOOPChunk(1, kForever), Frames(1), ENDLChunk(1), ENDLChunk(0) }),
			1, 0 },
		{ "a finite one after it at the same level closes first",
			Join({ LOOPChunk(0, kForever), LOOPChunk(0, 2), Frames(1),
				ENDLChunk(0), ENDLChunk(0) }), -1, -1 },
		{ "an ENDL of another level", Join({ LOOPChunk(0, kForever),
			Frames(1), ENDLChunk(1) }), -1, -1 },
		{ "a LOOP too short for a count", Join({ Chunk("LOOP", Bytes(1, 0)),
			Frames(1), ENDLChunk(0) }), -1, -1 },
		{ "an ENDL without a LOOP", Join({ Frames(1), ENDLChunk(0) }), -1,
			-1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Bytes stream = TinyMNG(c.body);
		bool readable = false;
		EndlessLoop loop = Walk(stream, &readable);
		EXPECT_TRUE(readable);
		EXPECT_EQ(loop.found, c.loop >= 0);
		if (c.loop < 0 || !loop.found)
			continue;
		ChunkPlace loopChunk = FindChunk(stream, "LOOP", c.loop);
		ChunkPlace endlChunk = FindChunk(stream, "ENDL", c.endl);
		EXPECT_EQ(loop.bodyStart, (off_t)loopChunk.end);
		EXPECT_EQ(loop.endStart, (off_t)endlChunk.start);
		EXPECT_EQ(loop.end, (off_t)endlChunk.end);
	}
}

TEST(LoopWalk, WalksOnlyWhatTheDecoderReads)
{
	Bytes loop = Join({ LOOPChunk(0, kForever), Frames(1), ENDLChunk(0) });
	struct Case {
		const char* name;
		Bytes stream;
	} cases[] = {
		{ "after MEND", Join({ TinyMNG(Frames(1)), loop, MENDChunk() }) },
		{ "after a chunk longer than libmng reads",
			Join({ MNGSignature(), MHDRChunk(MNGHeader()),
				Bytes({ 0x80, 0, 0, 0, 't', 'E', 'X', 't' }), loop }) },
		{ "cut before its ENDL", Truncated(TinyMNG(loop),
			FindChunk(TinyMNG(loop), "ENDL").start) },
		{ "a PNG", Join({ PNGSignature(), loop }) },
		{ "a JNG", Join({ JNGSignature(), loop }) },
		{ "nothing", EmptyStream() },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		bool readable = false;
		EXPECT_FALSE(Walk(c.stream, &readable).found);
		EXPECT_TRUE(readable);
	}
}

// libmng keeps a copy of every frame it shows only where it may replay
// them: a LOOP of any count, a TERM of any action, SAVE and SEEK.
TEST(LoopWalk, TellsWhetherTheDecoderMayReplayAnything)
{
	struct Case {
		const char* name;
		Bytes stream;
		bool replays;
	} cases[] = {
		{ "frames alone", TinyMNG(Frames(3)), false },
		{ "a TERM", TinyMNG(Join({ TERMChunk(0), Frames(2) })), true },
		{ "a repeating TERM", LoopingMNG(1, 1, 2, 10), true },
		{ "a finite LOOP", TinyMNG(Join({ LOOPChunk(0, 2), Frames(1),
			ENDLChunk(0) })), true },
		{ "an endless LOOP", TinyMNG(Join({ LOOPChunk(0, kForever),
			Frames(1), ENDLChunk(0) })), true },
		{ "a LOOP far in", TinyMNG(Join({ ManySmallChunks(),
			LOOPChunk(0, 2), Frames(1), ENDLChunk(0) })), true },
		{ "SAVE and SEEK", TinyMNG(Join({ SAVEChunk(), Frames(1),
			SEEKChunk("") })), true },
		{ "a TERM after MEND", Join({ TinyMNG(Frames(1)), TERMChunk(0) }),
			false },
		{ "a PNG", PNGStream(PNGImage(2, 2)), false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Walk(c.stream).replays, c.replays);
	}
}

TEST(LoopWalk, StartsWhereTheStreamIsAndLeavesItThere)
{
	Bytes mng = TinyMNG(Join({ ManySmallChunks(), LOOPChunk(0, kForever),
		Frames(1), ENDLChunk(0) }));
	Bytes prefix = TextBytes("not ours");
	Bytes stream = Join({ prefix, mng });
	BMemoryIO input(stream.data(), stream.size());
	input.Seek(prefix.size(), SEEK_SET);
	EndlessLoop loop;
	ASSERT_TRUE(FindEndlessLoop(&input, prefix.size(), &loop));
	EXPECT_EQ(input.Position(), (off_t)prefix.size());
	ASSERT_TRUE(loop.found);
	EXPECT_EQ(loop.endStart,
		(off_t)(prefix.size() + FindChunk(mng, "ENDL").start));
}

TEST(LoopWalk, SaysWhenTheStreamCannotBeReadAtAPosition)
{
	// At its signature, or at the LOOP, well after the first block read.
	Bytes stream = TinyMNG(Join({ ManySmallChunks(), LOOPChunk(0, kForever),
		Frames(1), ENDLChunk(0) }));
	off_t loopStart = FindChunk(stream, "LOOP").start;
	ASSERT_GT(loopStart, 4 * 4096);
	for (off_t failFrom : { (off_t)0, loopStart }) {
		SCOPED_TRACE(failFrom);
		FailingReadAt input(stream, failFrom);
		EndlessLoop loop;
		EXPECT_FALSE(FindEndlessLoop(&input, 0, &loop));
		EXPECT_FALSE(loop.found);
	}
}
