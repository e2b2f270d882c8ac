// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The test suite's own stream builders and doubles, held against libpng,
// libjpeg, zlib and libmng, so a failing test elsewhere never stems from a
// fixture that builds something else than it says.

#include "testing/BareDecoder.h"
#include "fixtures/Process.h"
#include "fixtures/Reference.h"
#include "testing/Streams.h"
#include "fixtures/TestIO.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <string>

namespace {

// Holds the suite's stream builders, failing inputs and outputs, and process runners against
// independent answers: bytes written out by hand, or what zlib, libpng, libjpeg and libmng make of
// the streams. The stream tests build an image, work out the expected pixels from the same
// samples, decode the stream and compare the two. Chunk layout is looked at through ListChunks and
// FindChunk, whose own results are checked here first. The process tests run small system programs
// and compare their output and exit status.
TEST(FixtureChunks, LengthTypeDataAndCrc)
{
	// IEND's CRC is the one every PNG ends with.
	EXPECT_EQ(IENDChunk(), Bytes({ 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42,
		0x60, 0x82 }));
	// 45455 is 0xB18F, stored big-endian in four bytes; the last four bytes are the CRC.
	Bytes good = GAMAChunk(45455);
	EXPECT_EQ(good, Bytes({ 0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F,
		0x0B, 0xFC, 0x61, 0x05 }));
	Bytes bad = ChunkWithBadCrc("gAMA", Bytes({ 0, 0, 0xB1, 0x8F }));
	ASSERT_EQ(bad.size(), good.size());
	// Everything but the last CRC byte must match, so a decoder that refuses the bad chunk can
	// only be refusing its CRC.
	EXPECT_EQ(Bytes(bad.begin(), bad.end() - 1),
		Bytes(good.begin(), good.end() - 1));
	EXPECT_NE(bad.back(), good.back());
}

TEST(FixtureChunks, FindsChunksByTypeAndIndex)
{
	PNGImage image(4, 6, kPNGRGB, 8);
	// Six rows at two to a chunk make the three IDAT chunks expected below.
	image.rowsPerIDAT = 2;
	image.beforeIDAT = GAMAChunk(45455);
	Bytes stream = PNGStream(image);
	std::string types;
	for (const ChunkPlace& place : ListChunks(stream))
		types += place.type + " ";
	EXPECT_EQ(types, "IHDR gAMA IDAT IDAT IDAT IEND ");

	ChunkPlace gamma = FindChunk(stream, "gAMA");
	ASSERT_TRUE(gamma.found);
	// The 8-byte signature, then IHDR's 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC.
	EXPECT_EQ(gamma.start, 8u + 25u);
	EXPECT_EQ(gamma.dataOffset, gamma.start + 8);
	EXPECT_EQ(gamma.length, 4u);
	// The end lies past the CRC: four bytes of data and four of CRC.
	EXPECT_EQ(gamma.end, gamma.dataOffset + 4 + 4);
	EXPECT_EQ(stream[gamma.dataOffset + 2], 0xB1);
	EXPECT_TRUE(FindChunk(stream, "IDAT", 2).found);
	// Indexes count from 0, so the third and last IDAT is number 2.
	EXPECT_FALSE(FindChunk(stream, "IDAT", 3).found);
	EXPECT_EQ(FindChunk(stream, "IEND").end, stream.size());
	// One byte short, the stream cuts IEND's CRC, and an incomplete chunk counts as not found.
	EXPECT_FALSE(FindChunk(Truncated(stream, stream.size() - 1), "IEND")
		.found);
}

TEST(FixtureZlib, EachPieceCompletesItsRows)
{
	std::vector<Bytes> rows;
	// Each row has its own length, 100 to 104, and is filled with its own index, so a row lost,
	// cut or out of place changes the result.
	for (int i = 0; i < 5; i++)
		rows.push_back(Bytes(100 + i, (uint8_t)i));
	std::vector<Bytes> pieces = CompressInPieces(rows);
	ASSERT_EQ(pieces.size(), rows.size());

	z_stream stream;
	memset(&stream, 0, sizeof(stream));
	ASSERT_EQ(inflateInit(&stream), Z_OK);
	Bytes expected;
	for (size_t i = 0; i < pieces.size(); i++) {
		PutBytes(expected, rows[i]);
		// The 64 spare bytes let a piece that yields too much show up in total_out instead of
		// being held back by a full buffer. The buffer is new each time, so only the counts are
		// checked here; the contents are compared at the end.
		Bytes output(expected.size() + 64);
		size_t before = stream.total_out;
		stream.next_in = pieces[i].data();
		stream.avail_in = pieces[i].size();
		stream.next_out = output.data() + before;
		stream.avail_out = output.size() - before;
		int result = inflate(&stream, Z_SYNC_FLUSH);
		// Only the last piece may end the zlib stream; an earlier end would leave the later pieces
		// unread.
		EXPECT_EQ(result, i + 1 == pieces.size() ? Z_STREAM_END : Z_OK);
		EXPECT_EQ(stream.avail_in, 0u);
		// Everything given so far comes out of the pieces given so far.
		EXPECT_EQ(stream.total_out, expected.size()) << "piece " << i;
	}
	inflateEnd(&stream);

	Bytes whole;
	for (const Bytes& piece : pieces)
		PutBytes(whole, piece);
	// Joined together, the pieces must also be one ordinary zlib stream.
	EXPECT_EQ(Decompress(whole), expected);
}

// libpng reads back the samples the builder was given, in every format.
TEST(FixturePNG, LibpngReadsTheSamplesBack)
{
	struct FormatCase {
		uint8_t colourType;
		uint8_t bitDepth;
	};
	const FormatCase kFormats[] = {
		{ kPNGGrey, 1 }, { kPNGGrey, 2 }, { kPNGGrey, 4 }, { kPNGGrey, 8 },
		{ kPNGGrey, 16 }, { kPNGRGB, 8 }, { kPNGRGB, 16 },
		{ kPNGPalette, 1 }, { kPNGPalette, 4 }, { kPNGPalette, 8 },
		{ kPNGGreyAlpha, 8 }, { kPNGGreyAlpha, 16 }, { kPNGRGBA, 8 },
		{ kPNGRGBA, 16 },
	};
	for (const FormatCase& format : kFormats) {
		for (bool interlaced : { false, true }) {
			for (uint8_t filter = 0; filter <= 4; filter++) {
				SCOPED_TRACE("colour type " + std::to_string(format.colourType)
					+ ", depth " + std::to_string(format.bitDepth)
					+ ", filter " + std::to_string(filter)
					+ (interlaced ? ", interlaced" : ""));
				PNGImage image(13, 9, format.colourType, format.bitDepth);
				image.interlaced = interlaced;
				image.filter = filter;
				image.rowsPerIDAT = 4;
				image.generator = [](uint32_t x, uint32_t y, int channel) {
					return (uint16_t)(x * 4099 + y * 257 + channel * 31);
				};
				// The highest sample value, 15 at depth 4 for instance. It is also the last
				// palette index, so every index a sample can hold has an entry.
				uint32_t top = (1u << format.bitDepth) - 1;
				std::vector<std::array<uint8_t, 3>> palette;
				for (uint32_t i = 0; i <= top; i++) {
					palette.push_back({ (uint8_t)i, (uint8_t)(i * 3),
						(uint8_t)(255 - i) });
				}
				if (format.colourType == kPNGPalette)
					image.beforeIDAT = PLTEChunk(palette);

				Bytes expected;
				int channels = PNGChannels(format.colourType);
				for (uint32_t y = 0; y < image.height; y++) {
					for (uint32_t x = 0; x < image.width; x++) {
						// Alpha starts opaque and stays so unless the format has an alpha channel.
						uint8_t rgba[4] = { 0, 0, 0, 0xFF };
						for (int c = 0; c < channels; c++) {
							uint16_t sample = PNGSample(image, x, y, c);
							// libpng widens by repeating the bits and
							// strip_16 keeps the high byte.
							uint8_t value = format.bitDepth == 16 ? sample >> 8
								: sample * 255 / top;
							if (format.colourType == kPNGPalette) {
								// The sample is an index here, so the palette's colour is taken
								// and the widened value is not used.
								memcpy(rgba, palette[sample].data(), 3);
							} else if (channels <= 2) {
								// Grey fills red, green and blue alike; a second channel, where
								// there is one, is alpha.
								if (c == 0)
									rgba[0] = rgba[1] = rgba[2] = value;
								else
									rgba[3] = value;
							} else {
								rgba[c] = value;
							}
						}
						expected.insert(expected.end(), rgba, rgba + 4);
					}
				}
				RGBAImage decoded;
				std::string message;
				ASSERT_TRUE(DecodePNG(PNGStream(image), &decoded, kGammaOff,
					&message)) << message;
				EXPECT_EQ(decoded.width, image.width);
				EXPECT_EQ(decoded.height, image.height);
				EXPECT_EQ(decoded.pixels, expected);
			}
		}
	}
}

TEST(FixturePNG, RowsPerIDATMakesThatManyChunks)
{
	PNGImage image(5, 10, kPNGGrey, 8);
	image.rowsPerIDAT = 3;
	Bytes stream = PNGStream(image);
	// Ten rows at three to a chunk make chunks of 3, 3, 3 and 1, with indexes 0 to 3.
	EXPECT_TRUE(FindChunk(stream, "IDAT", 3).found);
	EXPECT_FALSE(FindChunk(stream, "IDAT", 4).found);

	// A 16-row interlaced 8x16 image has 2 + 2 + 2 + 4 + 4 + 8 + 8 = 30
	// reduced scanlines.
	PNGImage interlaced(8, 16, kPNGGrey, 8);
	interlaced.interlaced = true;
	EXPECT_EQ(PNGScanlines(interlaced).size(), 30u);
	interlaced.rowsPerIDAT = 10;
	// Thirty scanlines at ten to a chunk make three chunks, so index 2 is the last. Counting the
	// 16 image rows instead would give only two.
	EXPECT_FALSE(FindChunk(PNGStream(interlaced), "IDAT", 3).found);
	EXPECT_TRUE(FindChunk(PNGStream(interlaced), "IDAT", 2).found);
}

TEST(FixtureJNG, JPEGAndAlphaAreWhatLibmngShows)
{
	struct JNGCase {
		uint8_t colourType;
		uint8_t alphaCompression;
	};
	const JNGCase kCases[] = {
		{ kJNGGrey, 0 }, { kJNGColour, 0 }, { kJNGGreyAlpha, 0 },
		{ kJNGColourAlpha, 0 }, { kJNGGreyAlpha, 8 }, { kJNGColourAlpha, 8 },
	};
	for (const JNGCase& entry : kCases) {
		SCOPED_TRACE("colour type " + std::to_string(entry.colourType)
			+ ", alpha compression " + std::to_string(entry.alphaCompression));
		JNGImage image(19, 7, entry.colourType);
		image.alphaCompression = entry.alphaCompression;
		image.alphaGenerator = [](uint32_t x, uint32_t y) {
			// Runs from 40 at the first pixel to 40 + 162 + 18 = 220 at the last, so it fits in 8
			// bits and is never 0, where libmng would leave the canvas unpainted.
			return (uint16_t)(40 + x * 9 + y * 3);
		};
		image.jdatChunkSize = 100;
		JNGParts parts = BuildJNG(image);
		ChunkPlace header = FindChunk(parts.stream, "JHDR");
		ASSERT_TRUE(header.found);
		// JHDR's data begins with four bytes each of width and height; the colour type follows at
		// offset 8.
		EXPECT_EQ(parts.stream[header.dataOffset + 8], entry.colourType);
		// A second JDAT shows that the JPEG data really was split.
		EXPECT_TRUE(FindChunk(parts.stream, "JDAT", 1).found);

		JPEGImage colour;
		std::string message;
		// JPEG is lossy, so the expected colours come from decoding the same JPEG data, not from
		// the samples that went into it.
		ASSERT_TRUE(DecodeJPEG(parts.jpeg, &colour, &message)) << message;
		int components = entry.colourType == kJNGGrey
			|| entry.colourType == kJNGGreyAlpha ? 1 : 3;
		EXPECT_EQ(colour.components, components);
		JPEGImage alpha;
		if (entry.alphaCompression == 8) {
			ASSERT_TRUE(DecodeJPEG(parts.alphaJPEG, &alpha, &message))
				<< message;
		}
		bool hasAlpha = entry.colourType == kJNGGreyAlpha
			|| entry.colourType == kJNGColourAlpha;

		Bytes expected;
		for (uint32_t y = 0; y < image.height; y++) {
			for (uint32_t x = 0; x < image.width; x++) {
				size_t pixel = y * image.width + x;
				// A grey JPEG has one sample per pixel, which is repeated for all three colours.
				for (int c = 0; c < 3; c++) {
					expected.push_back(colour.samples[pixel * components
						+ (components == 3 ? c : 0)]);
				}
				// Opaque without an alpha channel. JPEG alpha is lossy and taken from its decoded
				// samples; the other kind is lossless and must equal the generator's value
				// exactly.
				expected.push_back(!hasAlpha ? 0xFF
					: entry.alphaCompression == 8 ? alpha.samples[pixel]
					: 40 + x * 9 + y * 3);
			}
		}
		BareDecode decode = BareDisplay(parts.stream, { 1000, true });
		ASSERT_EQ(decode.error, "");
		EXPECT_EQ(decode.imageType, mng_it_jng);
		EXPECT_EQ(decode.canvas.RGBA(), expected);
	}
}

TEST(FixtureMNG, AnimationsAskForTheirDelays)
{
	// After the last frame libmng asks for one more, 1 ms wait: its final
	// refresh.
	struct AnimationCase {
		const char* what;
		int frames;
		Bytes stream;
		std::vector<uint32_t> delays;
	};
	// Three frames have two waits between them. Fifty ticks at 100 a second are 500 ms. Without a
	// delay no frame asks to wait, and only the final 1 ms is left.
	const AnimationCase kCases[] = {
		{ "one frame", 1, AnimatedMNG(4, 3, 1, 100), { 1 } },
		{ "three frames of 100 ms", 3, AnimatedMNG(4, 3, 3, 100),
			{ 100, 100, 1 } },
		{ "three frames of 50 ticks at 100 a second", 3,
			AnimatedMNG(4, 3, 3, 50, 100), { 500, 500, 1 } },
		{ "three frames without delay", 3, AnimatedMNG(4, 3, 3, 0), { 1 } },
	};
	for (const AnimationCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		BareDecode decode = BareDisplay(entry.stream, { 1000, true });
		EXPECT_EQ(decode.error, "");
		EXPECT_EQ(decode.imageType, mng_it_mng);
		EXPECT_EQ(decode.delays, entry.delays);
		// The canvas is left showing the last frame, so its first pixel must have that frame's
		// colour.
		std::array<uint8_t, 3> last = FrameColour(entry.frames - 1);
		Bytes pixels = decode.canvas.RGBA();
		EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4),
			Bytes({ last[0], last[1], last[2], 0xFF }));
	}

	BareDecode looping = BareDisplay(LoopingMNG(4, 3, 2, 100),
		{ 100, true });
	EXPECT_EQ(looping.error, "");
	// The loop does not end by itself, so the limit of 100 stops it. The first wait comes before
	// the first resume, which makes 101 delays, and the last is still a frame's 100 ms and not the
	// closing 1 ms.
	EXPECT_EQ(looping.resumes, 100);
	EXPECT_EQ(looping.delays.size(), 101u);
	EXPECT_EQ(looping.delays.back(), 100u);
}

TEST(FixtureMNG, DeltaOrderStreamIsValidWithoutChunkStorage)
{
	// With chunk storage on, libmng keeps each 5-byte record in 8 bytes of
	// a 5-byte-per-record block: not run here.
	Bytes stream = DeltaOrderMNG(100);
	ChunkPlace order = FindChunk(stream, "ORDR");
	ASSERT_TRUE(order.found);
	// A hundred records of 5 bytes each.
	EXPECT_EQ(order.length, 500u);
	EXPECT_EQ(BareRead(stream, false), MNG_NOERROR);
	BareDecode decode = BareDisplay(stream, { 1000, false });
	EXPECT_EQ(decode.error, "");
}

TEST(FixtureStreams, ForeignStreamsAreRefused)
{
	EXPECT_EQ(BareDisplay(TinyGIF(), { 1000, true }).result,
		MNG_INVALIDSIG);
	// With no bytes there is no signature to judge, so only failure is asked for, not a particular
	// code.
	EXPECT_NE(BareDisplay(EmptyStream(), { 1000, true }).result,
		MNG_NOERROR);
}

TEST(FixtureIO, CountingInputCountsWhatItsUserDoes)
{
	CountingInput input(Bytes(10, 7));
	uint8_t buffer[4];
	EXPECT_EQ(input.Read(buffer, 4), 4);
	EXPECT_EQ(input.Read(buffer, 4), 4);
	// Two bytes are left of the ten. The next read returns 0 at the end of the data and still
	// counts as the fourth read.
	EXPECT_EQ(input.Read(buffer, 4), 2);
	EXPECT_EQ(input.Read(buffer, 4), 0);
	EXPECT_EQ(input.BytesRead(), 10u);
	EXPECT_EQ(input.Reads(), 4);
	EXPECT_FALSE(input.Seeked());
	EXPECT_EQ(input.Seek(3, SEEK_SET), 3);
	// Seeking moves the position, back to 3 here.
	EXPECT_EQ(input.Position(), 3);
	EXPECT_EQ(input.Seeks(), 1);
	EXPECT_LT(input.Write(buffer, 1), 0);
}

TEST(FixtureIO, FailingInputFailsAfterItsLimit)
{
	Bytes data = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
	FailingInput input(data, 6);
	uint8_t buffer[4];
	EXPECT_EQ(input.Read(buffer, 4), 4);
	// The limit of 6 falls inside this read, which returns the two bytes before it, 5 and 6. Only
	// the read after that fails.
	EXPECT_EQ(input.Read(buffer, 4), 2);
	EXPECT_EQ(buffer[1], 6);
	EXPECT_EQ(input.Read(buffer, 4), B_IO_ERROR);
	EXPECT_EQ(input.FailedReads(), 1);
	// A limit of 0 fails the very first read, with the error given here in place of B_IO_ERROR.
	FailingInput atOnce(data, 0, B_ERROR);
	EXPECT_EQ(atOnce.Read(buffer, 4), B_ERROR);
}

TEST(FixtureIO, FailingOutputFailsFromTheChosenWrite)
{
	struct OutputCase {
		int firstFailingWrite;
		FailingOutput::Failure failure;
		ssize_t first, second;
		size_t kept;
	};
	// A short write takes half: 16 of 32 and 50 of 100. Failing from the first write, both are
	// halved and 66 bytes are kept; from the second, 32 + 50 = 82. A failure set for the third
	// write is never reached, so all 132 are kept.
	const OutputCase kCases[] = {
		{ 1, FailingOutput::kReturnError, B_IO_ERROR, B_IO_ERROR, 0 },
		{ 2, FailingOutput::kReturnError, 32, B_IO_ERROR, 32 },
		{ 1, FailingOutput::kShortWrite, 16, 50, 66 },
		{ 2, FailingOutput::kShortWrite, 32, 50, 82 },
		{ 3, FailingOutput::kReturnError, 32, 100, 132 },
	};
	Bytes header(32, 1), pixels(100, 2);
	for (const OutputCase& entry : kCases) {
		SCOPED_TRACE("failing from write " + std::to_string(
			entry.firstFailingWrite));
		FailingOutput output(entry.firstFailingWrite, entry.failure);
		EXPECT_EQ(output.Write(header.data(), header.size()), entry.first);
		EXPECT_EQ(output.Write(pixels.data(), pixels.size()), entry.second);
		EXPECT_EQ(output.Written().size(), entry.kept);
		EXPECT_EQ(output.Writes(), 2);
	}
}

TEST(FixtureProcess, RunsWithArgumentsEnvironmentAndInput)
{
	// A megabyte through cat: input and output flow at the same time.
	std::string input(1 << 20, 'x');
	for (size_t i = 0; i < input.size(); i += 1000)
		input[i] = '\n';
	ProgramRun run;
	run.input = input;
	ProgramOutcome copied = RunProgram("/bin/cat", run);
	EXPECT_TRUE(copied.ExitedWith(0)) << copied.Describe();
	// Compared inside EXPECT_TRUE, so a mismatch does not print a megabyte twice.
	EXPECT_TRUE(copied.output == input);

	// A NULL value must remove the variable. The shell's "-" form puts in its word only for an
	// unset variable, so an empty one would print an empty line instead.
	ProgramOutcome shell = RunProgram("/bin/sh",
		{ "-c", "echo \"$KAVIRON_A\"; echo \"${KAVIRON_B-unset}\" >&2;"
			" exit 3" },
		{ { "KAVIRON_A", "one" }, { "KAVIRON_B", NULL } });
	EXPECT_TRUE(shell.ExitedWith(3)) << shell.Describe();
	EXPECT_EQ(shell.output, "one\n");
	EXPECT_EQ(shell.errors, "unset\n");

	// A reader that never gets its end of data is killed at the timeout.
	ProgramRun silent;
	// Input stays open but nothing arrives, so cat would wait forever.
	silent.silentInput = true;
	silent.timeout = std::chrono::milliseconds(300);
	ProgramOutcome waiting = RunProgram("/bin/cat", silent);
	EXPECT_TRUE(waiting.killed);
	EXPECT_FALSE(waiting.ExitedWith(0));

	// A program that ends without reading its input does not stop the test.
	ProgramRun ignored;
	ignored.arguments = { "-c", "exit 0" };
	// Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the writing
	// process, here the test itself.
	ignored.input = std::string(1 << 20, 'y');
	EXPECT_TRUE(RunProgram("/bin/sh", ignored).ExitedWith(0));

	ProgramOutcome missing = RunProgram("/nonexistent/program");
	// 127 is the status shells use for a command that cannot be found.
	EXPECT_TRUE(missing.ExitedWith(127));
}

TEST(FixtureProcess, TerminalProgramSeesKeystrokes)
{
	TerminalProgram program;
	// The test -t 0 holds only when standard input is a terminal, so "ready" proves that the
	// program was given one.
	ASSERT_TRUE(program.Start("/bin/sh", { "-c",
		"[ -t 0 ] && echo ready; read line; echo \"got $line\"; exit 4" }));
	ASSERT_TRUE(program.ReadUntil("ready", std::chrono::seconds(10)))
		<< program.Screen();
	EXPECT_TRUE(program.IsRunning());
	// The Enter key sends a carriage return, which the terminal turns into the newline that read
	// waits for.
	ASSERT_TRUE(program.Type("abc\r"));
	EXPECT_TRUE(program.ReadUntil("got abc", std::chrono::seconds(10)))
		<< program.Screen();
	program.ReadToEnd(std::chrono::seconds(10));
	// Starts true, so the check below also shows that Wait set it.
	bool killed = true;
	int status = program.Wait(std::chrono::seconds(10), &killed);
	EXPECT_FALSE(killed);
	// The status is in waitpid's form, so the exit code has to be taken out with the macros.
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
}

}	// namespace
