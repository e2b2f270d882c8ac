// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Identify: which streams the add-on accepts, what it answers, and what it
// leaves alone (the stream's position, outInfo on refusal, standard output).

#include "AddOnState.h"
#include "testing/BareDecoder.h"
#include "testing/Corpus.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"

#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const uint32 kMNGType = 0x6D6E6720;		// 'mng '
const uint8 kUntouched = 0xAB;

Bytes SmallMNG()
{
	MNGHeader header;
	header.width = 4;
	header.height = 3;
	return MNGStream(header, SolidPNGBody(4, 3, FrameColour(0)));
}

Bytes SmallJNG()
{
	return BuildJNG(JNGImage(8, 8, kJNGColour)).stream;
}

Bytes SmallPNG()
{
	PNGImage image(4, 3, kPNGRGB, 8);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)(x * 40 + y * 20 + channel * 7);
	};
	return PNGStream(image);
}

// A one-row PNG of the given width; the IDAT is left out where the decoder
// must never get that far.
Bytes OneRowPNG(uint32_t width, bool withData = true)
{
	PNGImage image(width, 1, kPNGGrey, 8);
	if (withData)
		return PNGStream(image);
	return Join({ PNGSignature(), IHDRChunk(image), IENDChunk() });
}

translator_info UntouchedInfo()
{
	translator_info info;
	memset(&info, kUntouched, sizeof(info));
	return info;
}

// The answer for every accepted stream: the first input format, written
// over a record full of kUntouched, whose translator field and the bytes
// after each text stay as they were.
translator_info AcceptedInfo()
{
	translator_info info = UntouchedInfo();
	info.type = kMNGType;
	info.group = B_TRANSLATOR_BITMAP;
	info.quality = 0.5f;
	info.capability = 0.6f;
	memcpy(info.name, "MNG File format", 16);
	memcpy(info.MIME, "image/x-jng", 12);
	return info;
}

bool SameInfo(const translator_info& a, const translator_info& b)
{
	return memcmp(&a, &b, sizeof(a)) == 0;
}

struct Identification {
	status_t status;
	translator_info info;
	std::string printed;
	size_t bytesRead;
};

Identification IdentifyBytes(const Bytes& stream, uint32 outType = 0)
{
	Identification result;
	result.info = UntouchedInfo();
	CountingInput input(stream);
	result.printed = CapturedOutput([&] {
		result.status = Identify(&input, NULL, NULL, &result.info, outType);
	});
	result.bytesRead = input.BytesRead();
	return result;
}

// Identify on a 10000 × 10000 MNG with 256 MB of address space.
status_t IdentifyWithLittleMemory()
{
	CountingInput input(LargestCanvasMNG());
	LimitAddressSpace(256 << 20);
	translator_info info;
	return Identify(&input, NULL, NULL, &info, 0);
}

}	// namespace


TEST(Identify, AcceptsMNGAndJNGWithOneAnswer)
{
	ScopedSettings settings(false);
	struct Case {
		const char* name;
		Bytes stream;
		uint32 outType;
	} cases[] = {
		{ "MNG, any type", SmallMNG(), 0 },
		{ "MNG, bits", SmallMNG(), B_TRANSLATOR_BITMAP },
		{ "JNG, any type", SmallJNG(), 0 },
		{ "JNG, bits", SmallJNG(), B_TRANSLATOR_BITMAP },
		{ "JNG with alpha", BuildJNG(JNGImage(5, 7, kJNGColourAlpha)).stream,
			0 },
		{ "grey JNG", BuildJNG(JNGImage(5, 7, kJNGGrey)).stream, 0 },
		{ "animated MNG", AnimatedMNG(6, 6, 3, 100), 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Identification result = IdentifyBytes(c.stream, c.outType);
		EXPECT_EQ(result.status, B_OK);
		EXPECT_TRUE(SameInfo(result.info, AcceptedInfo()));
		EXPECT_EQ(result.printed, "");
	}
}

TEST(Identify, AcceptsPNGOnlyWhileTheOptionIsOn)
{
	{
		ScopedSettings settings(false);
		Identification result = IdentifyBytes(SmallPNG());
		EXPECT_EQ(result.status, B_NO_TRANSLATOR);
		EXPECT_TRUE(SameInfo(result.info, UntouchedInfo()));
		EXPECT_EQ(result.printed, "");
	}
	{
		ScopedSettings settings(true);
		Identification result = IdentifyBytes(SmallPNG());
		EXPECT_EQ(result.status, B_OK);
		EXPECT_TRUE(SameInfo(result.info, AcceptedInfo()));
		EXPECT_EQ(result.printed, "MNG transing a PNG\n");
	}
}

TEST(Identify, OtherOutputTypesAreRefusedBeforeAnythingIsRead)
{
	ScopedSettings settings(true);
	const uint32 types[] = {
		0x504E4720,		// 'PNG '
		0x47494620,		// 'GIF '
		kMNGType,		// the input type is no output type
		1,
	};
	for (uint32 type : types) {
		SCOPED_TRACE(type);
		CountingInput input(SmallMNG());
		translator_info info = UntouchedInfo();
		EXPECT_EQ(Identify(&input, NULL, NULL, &info, type), B_NO_TRANSLATOR);
		EXPECT_TRUE(SameInfo(info, UntouchedInfo()));
		EXPECT_EQ(input.Reads() + input.ReadAts() + input.Seeks(), 0);
	}
}

TEST(Identify, RefusesWhatIsNotAWholeStreamSilently)
{
	// Truncations are refused even with the option on; only the notice of
	// a PNG whose header passed may be printed.
	ScopedSettings settings(true);
	Bytes mng = SmallMNG();
	Bytes jng = SmallJNG();
	Bytes png = SmallPNG();
	ChunkPlace mngData = FindChunk(mng, "IDAT");
	ChunkPlace mngEnd = FindChunk(mng, "MEND");
	ChunkPlace jngData = FindChunk(jng, "JDAT");
	ChunkPlace pngEnd = FindChunk(png, "IEND");
	ASSERT_TRUE(mngData.found && mngEnd.found && jngData.found && pngEnd.found);

	struct Case {
		const char* name;
		Bytes stream;
		const char* printed;
	} cases[] = {
		{ "empty", EmptyStream(), "" },
		{ "GIF", TinyGIF(), "" },
		{ "signature only", MNGSignature(), "" },
		{ "text", TextBytes("this is not an image at all"), "" },
		{ "MNG cut inside IDAT",
			Truncated(mng, mngData.dataOffset + mngData.length / 2), "" },
		{ "MNG cut right before MEND", Truncated(mng, mngEnd.start), "" },
		{ "MNG cut inside MEND's CRC", Truncated(mng, mng.size() - 2), "" },
		{ "JNG cut inside JDAT",
			Truncated(jng, jngData.dataOffset + jngData.length / 2), "" },
		{ "PNG cut right before IEND", Truncated(png, pngEnd.start),
			"MNG transing a PNG\n" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Identification result = IdentifyBytes(c.stream);
		EXPECT_EQ(result.status, B_NO_TRANSLATOR);
		EXPECT_TRUE(SameInfo(result.info, UntouchedInfo()));
		EXPECT_EQ(result.printed, c.printed);
	}
}

TEST(Identify, ReadsForwardToTheClosingChunkOnly)
{
	ScopedSettings settings(true);
	const Bytes trailer = TextBytes("trailing bytes that nobody reads");
	const Bytes prefix = TextBytes("the caller's own header");
	Bytes streams[] = { SmallMNG(), SmallJNG(), SmallPNG() };
	for (const Bytes& stream : streams) {
		SCOPED_TRACE(stream.size());
		CountingInput input(Join({ prefix, stream, trailer }));
		ASSERT_EQ(input.Seek(prefix.size(), SEEK_SET), (off_t)prefix.size());
		translator_info info = UntouchedInfo();
		CapturedOutput([&] {
			EXPECT_EQ(Identify(&input, NULL, NULL, &info, 0), B_OK);
		});
		// Only the caller's own seek; the stream is read from where it was
		// left, up to the closing chunk and not a byte more.
		EXPECT_EQ(input.Seeks(), 1);
		EXPECT_EQ(input.BytesRead(), stream.size());
		EXPECT_EQ(input.Position(), (off_t)(prefix.size() + stream.size()));
	}
}

TEST(Identify, AcceptsAWrongChecksumInACriticalChunkSilently)
{
	// The decoder takes such a chunk as a warning, and Identify gives it no
	// error callback to stop at.
	ScopedSettings settings(true);
	struct Case {
		const char* chunk;
		Bytes stream;
	} cases[] = {
		{ "MHDR", SmallMNG() },
		{ "IHDR", SmallMNG() },
		{ "IDAT", SmallMNG() },
		{ "IEND", SmallMNG() },
		{ "MEND", SmallMNG() },
		{ "JHDR", SmallJNG() },
		{ "JDAT", SmallJNG() },
		{ "IHDR", SmallPNG() },
		{ "IDAT", SmallPNG() },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.chunk);
		ChunkPlace place = FindChunk(c.stream, c.chunk);
		ASSERT_TRUE(place.found);
		size_t crc = place.dataOffset + place.length;
		Bytes damaged = WithByte(c.stream, crc, c.stream[crc] ^ 0x01);
		Identification result = IdentifyBytes(damaged);
		EXPECT_EQ(result.status, B_OK);
		EXPECT_TRUE(SameInfo(result.info, AcceptedInfo()));
		bool png = c.stream[1] == 'P';
		EXPECT_EQ(result.printed, png ? "MNG transing a PNG\n" : "");
	}
}

TEST(Identify, AcceptsAnImageWiderThanTheDecodersCanvasLimit)
{
	// 10000 pixels is the decoder's default limit; beyond it is a warning,
	// which identification does not stop at.
	ScopedSettings settings(true);
	MNGHeader header;
	header.width = 10001;
	header.height = 1;
	PNGImage row(10001, 1, kPNGGrey, 8);
	Bytes mng = MNGStream(header, PNGBody(row));
	EXPECT_EQ(IdentifyBytes(mng).status, B_OK);
	EXPECT_EQ(IdentifyBytes(OneRowPNG(10001)).status, B_OK);
}

TEST(Identify, RefusesACanvasWithoutPixelMemory)
{
	ScopedSettings settings(true);
	// 4 × 2147483647 bytes per row cannot be a canvas; libmng's own row
	// arithmetic would overflow right after the header was accepted.
	EXPECT_EQ(IdentifyBytes(OneRowPNG(2147483647, false)).status,
		B_NO_TRANSLATOR);

	// A canvas of a size that fits, when the memory cannot be had: in a
	// child whose address space is too small for its 400 MB.
	EXPECT_EXIT(_exit(IdentifyWithLittleMemory() == B_NO_TRANSLATOR ? 0 : 1),
		testing::ExitedWithCode(0), "");
}

TEST(Identify, SurvivesTheDecodersChunkStorageOverflow)
{
	// With chunk storage on, this libmng writes past its block for an ORDR
	// after a DHDR, and 4096 records abort the process; the add-on turns the
	// storage off, so the stream reads through.
	ScopedSettings settings(false);
	EXPECT_DEATH(BareRead(DeltaOrderMNG(4096), true), "");
	for (int records : { 64, 4096 }) {
		SCOPED_TRACE(records);
		EXPECT_EXIT((IdentifyBytes(DeltaOrderMNG(records)), _exit(0)),
			testing::ExitedWithCode(0), "");
		EXPECT_EQ(IdentifyBytes(DeltaOrderMNG(records)).status, B_OK);
	}
}

TEST(Identify, ManyThreadsAtOnce)
{
	ScopedSettings settings(false);
	const Bytes streams[] = { SmallMNG(), SmallJNG(), SmallPNG(),
		AnimatedMNG(16, 16, 4, 50) };
	const status_t expected[] = { B_OK, B_OK, B_NO_TRANSLATOR, B_OK };
	std::atomic<int> wrong(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&, t] {
			for (int i = 0; i < 50; i++) {
				int which = (t + i) % 4;
				CountingInput input(streams[which]);
				translator_info info = UntouchedInfo();
				status_t status = Identify(&input, NULL, NULL, &info, 0);
				bool right = status == expected[which]
					&& SameInfo(info, status == B_OK ? AcceptedInfo()
						: UntouchedInfo());
				if (!right)
					wrong++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(wrong.load(), 0);
}

TEST(IdentifyCorpus, AcceptsEveryFileOfTheMNGAndJNGSuites)
{
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	ScopedSettings settings(false);
	std::vector<std::string> files = CorpusFiles("mngsuite", ".mng");
	std::vector<std::string> jngs = CorpusFiles("jngsuite", ".jng");
	files.insert(files.end(), jngs.begin(), jngs.end());
	ASSERT_GT(files.size(), 80u);
	for (const std::string& file : files) {
		SCOPED_TRACE(file);
		Identification result = IdentifyBytes(ReadFileBytes(file));
		EXPECT_EQ(result.status, B_OK);
		EXPECT_TRUE(SameInfo(result.info, AcceptedInfo()));
		EXPECT_EQ(result.printed, "");
	}
}
