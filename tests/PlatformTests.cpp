// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The stand-in kits where they carry logic of their own: the bitmap's size
// arithmetic, the streams, the settings directory, paths, byte order and
// the lock, the processors a program may use.

#include "Settings.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"

#include <Bitmap.h>
#include <ByteOrder.h>
#include <DataIO.h>
#include <File.h>
#include <FindDirectory.h>
#include <Locker.h>
#include <OS.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <pwd.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace {

// Runs body in a child process and returns the text it reports, so that
// environment and process limits set there die with it.
std::string InChild(const std::function<std::string()>& body)
{
	// The child's standard output is the channel back: the returned text is written there and
	// comes out as outcome.output. Assertions inside body would be lost to the parent's test, so
	// bodies return text and the caller compares it.
	ProgramOutcome outcome = RunInChild([&] {
		std::string report = body();
		// The length is passed explicitly, so a report containing zero bytes would be written
		// whole.
		fwrite(report.data(), 1, report.size(), stdout);
		return 0;
	});
	// A crash or a non-zero exit becomes text instead of an assertion here. It then differs from
	// the report the caller expects, and the failure message shows how the child ended.
	if (!outcome.ExitedWith(0))
		return "child ended abnormally: " + outcome.Describe();
	return outcome.output;
}

// The bytes in hexadecimal, "62 69 74 73".
std::string Hex(const void* data, size_t size)
{
	std::string text;
	const uint8* bytes = static_cast<const uint8*>(data);
	for (size_t i = 0; i < size; i++) {
		// Room for the longest piece: a space, two digits and the terminating zero.
		char hex[4];
		snprintf(hex, sizeof(hex), i == 0 ? "%02X" : " %02X", bytes[i]);
		text += hex;
	}
	return text;
}

// What the add-on passes for a zero width or height: 0 - 1 in unsigned
// arithmetic, made a float.
const float kWrapped = (float)(uint32)(0u - 1u);
// Ordered comparisons with this are false, so a check written as "right < left" does not catch it;
// the refusal cases put it in several corners for that reason.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
// 2^29, exact in a float: from 1 to it are 2^29 pixels of 4 bytes, 2^31
// bytes, one more than an int32 holds; from 2 to it, one pixel fewer.
const float kTwoTo29 = 536870912.0f;


// Bounds include both edges, so a width is right - left + 1. For BRect(10, 20, 12, 21) that gives
// 3 pixels of 4 bytes, 12 bytes a row, and 2 rows make 24. The 8-bit case has 3 bytes a row,
// rounded up to 4, and 2 rows make 8.
TEST(BBitmap, MakesZeroFilledPixelsWithTheRowArithmeticStated)
{
	struct AcceptCase {
		const char* what;
		BRect bounds;
		color_space colorSpace;
		int32 bytesPerRow;
		int32 bitsLength;
	};
	const AcceptCase kCases[] = {
		{ "one pixel", BRect(0, 0, 0, 0), B_RGBA32, 4, 4 },
		{ "10 x 5", BRect(0, 0, 9, 4), B_RGBA32, 40, 200 },
		{ "10 x 5 without alpha", BRect(0, 0, 9, 4), B_RGB32, 40, 200 },
		{ "3 x 2 away from the origin", BRect(10, 20, 12, 21), B_RGBA32, 12,
			24 },
		{ "1 x 300", BRect(0, 0, 0, 299), B_RGBA32, 4, 1200 },
		{ "8-bit rows padded to 4 bytes", BRect(0, 0, 2, 1), B_CMAP8, 4, 8 },
	};
	for (const AcceptCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		BBitmap bitmap(entry.bounds, entry.colorSpace, false, false);
		// Stops the test here on failure, since the checks below read the pixel memory.
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bounds(), entry.bounds);
		EXPECT_EQ(bitmap.ColorSpace(), entry.colorSpace);
		EXPECT_EQ(bitmap.BytesPerRow(), entry.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), entry.bitsLength);
		ASSERT_NE(bitmap.Bits(), nullptr);
		// BitsLength counts whole rows, so the padding byte at the end of each 8-bit row must be
		// zero as well.
		EXPECT_TRUE(IsAllZero(bitmap.Bits(), bitmap.BitsLength()));
	}
}

TEST(BBitmap, RefusesBoundsThatWrapAreNotNumbersOrPassAnInt32ByteCount)
{
	struct RefuseCase {
		const char* what;
		BRect bounds;
		color_space colorSpace;
	};
	// Floats this large cannot hold every integer: kWrapped rounds from 4294967295 up to
	// 4294967296, and 2147483646 becomes 2147483648. The 65536 x 8192 case is exact, and neither
	// side is large by itself: 65536 * 4 is 262144 bytes a row, and 8192 such rows reach 2^31.
	const RefuseCase kCases[] = {
		{ "zero width, wrapped", BRect(0, 0, kWrapped, 9), B_RGBA32 },
		{ "zero height, wrapped", BRect(0, 0, 9, kWrapped), B_RGBA32 },
		{ "both wrapped", BRect(0, 0, kWrapped, kWrapped), B_RGBA32 },
		{ "the empty rectangle", BRect(), B_RGBA32 },
		{ "right before left", BRect(5, 0, 3, 0), B_RGBA32 },
		{ "bottom above top", BRect(0, 5, 0, 3), B_RGBA32 },
		{ "right not a number", BRect(0, 0, kNaN, 9), B_RGBA32 },
		{ "left not a number", BRect(kNaN, 0, 9, 9), B_RGBA32 },
		{ "bottom not a number", BRect(0, 0, 9, kNaN), B_RGBA32 },
		{ "right infinite", BRect(0, 0, kInfinity, 9), B_RGBA32 },
		{ "left minus infinite", BRect(-kInfinity, 0, 9, 9), B_RGBA32 },
		{ "bottom infinite", BRect(0, 0, 9, kInfinity), B_RGBA32 },
		{ "2147483647 x 1", BRect(0, 0, (float)2147483646, 0), B_RGBA32 },
		{ "536870912 x 1: 2^31 bytes in a row", BRect(1, 0, kTwoTo29, 0),
			B_RGBA32 },
		{ "1 x 536870912: 2^31 bytes in all", BRect(0, 1, 0, kTwoTo29),
			B_RGBA32 },
		{ "65536 x 8192: 2^31 bytes in all", BRect(0, 0, 65535, 8191),
			B_RGBA32 },
		{ "no colour space", BRect(0, 0, 9, 9), B_NO_COLOR_SPACE },
	};
	for (const RefuseCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		BBitmap bitmap(entry.bounds, entry.colorSpace, false, false);
		EXPECT_NE(bitmap.InitCheck(), B_OK);
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bits(), nullptr);
		// A refused bitmap reports no bytes to go with its null pixel pointer, so a loop bounded
		// by BitsLength touches nothing.
		EXPECT_EQ(bitmap.BitsLength(), 0);
	}
}

// Sizes just inside the int32 limit must reach the allocation; under a
// small address-space limit it then fails with B_NO_MEMORY, where a size
// refused by the arithmetic gives B_BAD_VALUE. Nothing large is allocated.
TEST(BBitmap, SizesJustInsideTheLimitAreOnlyRefusedForWantOfMemory)
{
	struct LimitCase {
		const char* what;
		BRect bounds;
		status_t status;
	};
	// Pairs on either side of the limit. From 2 to 2^29 are 536870911 pixels, 2147483644 bytes,
	// which an int32 holds; one pixel more makes 2147483648, which it does not. 65536 x 8191 gives
	// 2147221504. The small last case shows that the lowered address space still lets an ordinary
	// bitmap through, so the failures before it come from size.
	const LimitCase kCases[] = {
		{ "536870911 x 1", BRect(2, 0, kTwoTo29, 0), B_NO_MEMORY },
		{ "536870912 x 1", BRect(1, 0, kTwoTo29, 0), B_BAD_VALUE },
		{ "1 x 536870911", BRect(0, 2, 0, kTwoTo29), B_NO_MEMORY },
		{ "1 x 536870912", BRect(0, 1, 0, kTwoTo29), B_BAD_VALUE },
		{ "65536 x 8191", BRect(0, 0, 65535, 8190), B_NO_MEMORY },
		{ "65536 x 8192", BRect(0, 0, 65535, 8191), B_BAD_VALUE },
		{ "10 x 10, within the limit", BRect(0, 0, 9, 9), B_OK },
	};
	// Built from the same table and in the same format as the child's report, so one string
	// comparison covers every case and a mismatch names the case.
	std::string expected;
	for (const LimitCase& entry : kCases) {
		expected += std::string(entry.what) + ": "
			+ std::to_string(entry.status) + "\n";
	}

	std::string report = InChild([&]() {
		// Room for what the process has now and 256 MB more.
		long pages = 0;
		// The first number in statm is the total size of the process's address space in pages, the
		// quantity RLIMIT_AS restricts.
		FILE* statm = fopen("/proc/self/statm", "r");
		if (statm == NULL || fscanf(statm, "%ld", &pages) != 1)
			return std::string("cannot read /proc/self/statm");
		fclose(statm);
		// The limit counts what is already mapped, so a fixed 256 MB could lie below the present
		// size and make even the small bitmap fail. The cast comes first so that the product is
		// computed in rlim_t.
		rlim_t limit = (rlim_t)pages * sysconf(_SC_PAGESIZE) + (256 << 20);
		// Both the soft and the hard limit are lowered. An unprivileged process cannot raise the
		// hard one again, which is why this happens in a child.
		struct rlimit addressSpace = { limit, limit };
		if (setrlimit(RLIMIT_AS, &addressSpace) != 0)
			return std::string("setrlimit: ") + strerror(errno);
		std::string found;
		// Each bitmap is destroyed at the end of its pass, so no case eats into the room left for
		// the next.
		for (const LimitCase& entry : kCases) {
			BBitmap bitmap(entry.bounds, B_RGBA32, false, false);
			found += std::string(entry.what) + ": "
				+ std::to_string(bitmap.InitCheck()) + "\n";
		}
		return found;
	});
	EXPECT_EQ(report, expected) << "B_NO_MEMORY is " << B_NO_MEMORY
		<< ", B_BAD_VALUE " << B_BAD_VALUE;
}


// A position stream over a string, to see what the base class's Read and
// Write do with the position.
class StringIO : public BPositionIO {
public:
	std::string data;
	// Within the class only Seek changes this. ReadAt and WriteAt work from the offset they are
	// given, so movement after a Read or Write has to come from the base class.
	off_t position = 0;
	status_t failure = B_OK;	// when set, ReadAt and WriteAt give it
	size_t writeLimit = SIZE_MAX;	// a short write takes at most this

	ssize_t ReadAt(off_t at, void* buffer, size_t size) override
	{
		if (failure != B_OK)
			return failure;
		// Must come before the subtraction below, which is unsigned and would wrap for an offset
		// past the end. A negative offset turns into a huge value in the cast and also counts as
		// the end.
		if ((size_t)at >= data.size())
			return 0;
		// With 7 bytes held, a read of 8 at offset 4 is cut to 3.
		size = std::min(size, data.size() - (size_t)at);
		memcpy(buffer, data.data() + at, size);
		return size;
	}

	ssize_t WriteAt(off_t at, const void* buffer, size_t size) override
	{
		if (failure != B_OK)
			return failure;
		// Clipped before the string is grown, so a short write adds no bytes it did not take.
		size = std::min(size, writeLimit);
		// When the offset lies past the end, resize fills the gap with zero bytes.
		if (data.size() < (size_t)at + size)
			data.resize(at + size);
		memcpy(&data[at], buffer, size);
		return size;
	}

	off_t Seek(off_t to, uint32 mode) override
	{
		// A mode other than SEEK_CUR and SEEK_END counts from the start.
		off_t base = mode == SEEK_CUR ? position
			: mode == SEEK_END ? (off_t)data.size() : 0;
		// Refused before the assignment, so a failed seek keeps the old position.
		if (base + to < 0)
			return B_BAD_VALUE;
		return position = base + to;
	}

	off_t Position() const override { return position; }
};

TEST(BPositionIO, ReadAndWriteMoveThePositionByWhatTheyMoved)
{
	StringIO stream;
	EXPECT_EQ(stream.Write("abcde", 5), 5);
	EXPECT_EQ(stream.Position(), 5);
	// Three bytes are offered and two taken: the position must go from 5 to 7. Advancing by the
	// size asked for would give 8 and leave a hole before the next write.
	stream.writeLimit = 2;
	EXPECT_EQ(stream.Write("fgh", 3), 2);
	EXPECT_EQ(stream.Position(), 7);
	EXPECT_EQ(stream.data, "abcdefg");

	stream.Seek(1, SEEK_SET);
	char buffer[8] = {};
	EXPECT_EQ(stream.Read(buffer, 3), 3);
	EXPECT_EQ(std::string(buffer, 3), "bcd");
	EXPECT_EQ(stream.Position(), 4);
	// The buffer has room for 8, but from position 4 only 3 of the 7 bytes remain.
	EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 3);
	EXPECT_EQ(stream.Position(), 7);

	// The end and a failure leave the position where it was.
	EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
	EXPECT_EQ(stream.Position(), 7);
	stream.Seek(2, SEEK_SET);
	// Seek does not look at failure, and it is set after the seek, so the position is known to be
	// 2 when both calls fail.
	stream.failure = B_IO_ERROR;
	EXPECT_EQ(stream.Read(buffer, 1), B_IO_ERROR);
	EXPECT_EQ(stream.Write("x", 1), B_IO_ERROR);
	EXPECT_EQ(stream.Position(), 2);
}

TEST(BPositionIO, GetSizeMeasuresWithoutMovingAndSetSizeIsRefused)
{
	StringIO stream;
	stream.data = "0123456789";
	// Neither the start nor the end, so a GetSize that seeks to measure and does not return to
	// where it was shows up.
	stream.position = 4;
	off_t size = -1;
	EXPECT_EQ(stream.GetSize(&size), B_OK);
	EXPECT_EQ(size, 10);
	EXPECT_EQ(stream.Position(), 4);
	// StringIO does not override SetSize, so this is the base class's own answer.
	EXPECT_NE(stream.SetSize(3), B_OK);
}


TEST(BMemoryIO, ReadsClipAtTheEndAndSeeksStayInside)
{
	const char data[] = "0123456789";
	// The array has 11 bytes with its terminating zero, but the stream is told 10; reading one too
	// many would change the counts below. The cast selects the constructor for constant memory.
	BMemoryIO stream(static_cast<const void*>(data), 10);
	char buffer[16] = {};

	EXPECT_EQ(stream.Seek(7, SEEK_SET), 7);
	EXPECT_EQ(stream.Read(buffer, 8), 3);
	EXPECT_EQ(std::string(buffer, 3), "789");
	EXPECT_EQ(stream.Position(), 10);
	EXPECT_EQ(stream.Read(buffer, 8), 0);

	EXPECT_EQ(stream.Seek(-4, SEEK_END), 6);
	EXPECT_EQ(stream.Seek(-2, SEEK_CUR), 4);
	EXPECT_EQ(stream.ReadAt(1, buffer, 2), 2);
	EXPECT_EQ(std::string(buffer, 2), "12");
	EXPECT_EQ(stream.Position(), 4) << "ReadAt does not move";

	// Before the start is refused and leaves the position; past the end
	// reads nothing.
	EXPECT_LT(stream.Seek(-5, SEEK_CUR), 0);
	EXPECT_EQ(stream.Position(), 4);
	// A position past the end is accepted, unlike one before the start, and it does not change the
	// size reported below.
	EXPECT_EQ(stream.Seek(20, SEEK_SET), 20);
	EXPECT_EQ(stream.Read(buffer, 1), 0);
	off_t size = 0;
	EXPECT_EQ(stream.GetSize(&size), B_OK);
	EXPECT_EQ(size, 10);
}

TEST(BMemoryIO, TheConstFormRefusesWrites)
{
	// The array itself is writable. The refusal therefore has to come from the constructor chosen
	// by the cast, and a write that slipped through would be visible in the text.
	char data[] = "abcdef";
	BMemoryIO stream(static_cast<const void*>(data), 6);
	EXPECT_LT(stream.Write("XY", 2), 0);
	EXPECT_LT(stream.WriteAt(0, "XY", 2), 0);
	EXPECT_NE(stream.SetSize(2), B_OK);
	EXPECT_STREQ(data, "abcdef");
	EXPECT_EQ(stream.Position(), 0);
}

TEST(BMemoryIO, WritesStayInTheCallersBuffer)
{
	char data[8] = "abcdefg";
	// The stream gets 7 of the 8 bytes. The terminating zero stays out of its reach, which keeps
	// the string comparisons below valid after the clipped write.
	BMemoryIO stream(static_cast<void*>(data), 7);
	stream.Seek(5, SEEK_SET);
	EXPECT_EQ(stream.Write("XYZ", 3), 2) << "clipped at the buffer's end";
	EXPECT_STREQ(data, "abcdeXY");
	EXPECT_EQ(stream.Write("Z", 1), 0);

	// A shrunk stream ends earlier and can grow back within the buffer.
	EXPECT_EQ(stream.SetSize(3), B_OK);
	char buffer[8];
	// One byte is left between offset 2 and the new end at 3.
	EXPECT_EQ(stream.ReadAt(2, buffer, 8), 1);
	// The buffer given was 7 bytes long, so 8 is refused while 7 is accepted again below. The read
	// at offset 2 then finds 7 - 2 = 5 bytes.
	EXPECT_NE(stream.SetSize(8), B_OK);
	EXPECT_EQ(stream.SetSize(7), B_OK);
	EXPECT_EQ(stream.ReadAt(2, buffer, 8), 5);
}


TEST(BMallocIO, GrowsAsItIsWritten)
{
	BMallocIO stream;
	std::string expected;
	// The pieces are 2 to 4 bytes long and come to 1090 bytes in all, so the stream has to extend
	// itself many times by small, uneven amounts without losing what it holds.
	for (int i = 0; i < 300; i++) {
		std::string piece = std::to_string(i) + ",";
		ASSERT_EQ(stream.Write(piece.data(), piece.size()),
			(ssize_t)piece.size());
		expected += piece;
	}
	// Checked with ASSERT because the next statement reads BufferLength bytes from the buffer.
	ASSERT_EQ(stream.BufferLength(), expected.size());
	EXPECT_EQ(std::string(static_cast<const char*>(stream.Buffer()),
		stream.BufferLength()), expected);
	EXPECT_EQ(stream.Position(), (off_t)expected.size());

	char buffer[8];
	EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
	EXPECT_EQ(stream.ReadAt(0, buffer, 4), 4);
	EXPECT_EQ(std::string(buffer, 4), "0,1,");
}

TEST(BMallocIO, GapsReadAsZerosEvenWhereOldBytesWere)
{
	BMallocIO stream;
	// Filled with FF so that any old byte that comes back differs from the zeros expected.
	std::string full(16, '\xFF');
	stream.Write(full.data(), full.size());
	// Shrinking keeps the memory; the bytes beyond must not come back.
	EXPECT_EQ(stream.SetSize(2), B_OK);
	EXPECT_EQ(stream.BufferLength(), 2u);
	// Bytes 2 to 9 become a gap between the shrunk end and the write. They held FF before, so they
	// must be cleared when the stream grows over them.
	EXPECT_EQ(stream.WriteAt(10, "ab", 2), 2);
	ASSERT_EQ(stream.BufferLength(), 12u);
	const char* bytes = static_cast<const char*>(stream.Buffer());
	EXPECT_EQ(Hex(bytes, 12),
		"FF FF 00 00 00 00 00 00 00 00 61 62");

	EXPECT_EQ(stream.SetSize(4), B_OK);
	EXPECT_EQ(stream.SetSize(8), B_OK);
	// The pointer is fetched again after each change of size, because growing may move the memory.
	bytes = static_cast<const char*>(stream.Buffer());
	EXPECT_EQ(Hex(bytes, 8), "FF FF 00 00 00 00 00 00");

	// The stream is 8 bytes long now, so the gap runs from 8 to 19. It covers offsets 10 and 11,
	// where "ab" stood before the stream was cut to 4, and those bytes must read as zero too.
	stream.Seek(20, SEEK_SET);
	EXPECT_EQ(stream.Write("z", 1), 1);
	ASSERT_EQ(stream.BufferLength(), 21u);
	bytes = static_cast<const char*>(stream.Buffer());
	EXPECT_TRUE(IsAllZero(bytes + 2, 18));
	EXPECT_EQ(bytes[20], 'z');
	EXPECT_LT(stream.SetSize(-1), 0);
}


TEST(BFile, AMissingFileIsNotFound)
{
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	BFile file(directory.Child("absent").c_str(), B_READ_ONLY);
	EXPECT_EQ(file.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(file.IsReadable());
	char buffer[4];
	EXPECT_LT(file.Read(buffer, sizeof(buffer)), 0);
	// Left unset on purpose to the test: only the status matters, since a file that did not open
	// has no size to give.
	off_t size;
	EXPECT_NE(file.GetSize(&size), B_OK);
	EXPECT_NE(file.Sync(), B_OK);
}

TEST(BFile, WrittenBytesReadBack)
{
	TemporaryDirectory directory;
	std::string path = directory.Child("data");
	{
		// The block closes the file before the path is opened again below.
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_TRUE(file.IsWritable());
		EXPECT_FALSE(file.IsReadable());
		EXPECT_EQ(file.Write("a longer first text", 19), 19);
		EXPECT_EQ(file.Sync(), B_OK);
	}
	{
		// Erasing replaces the old content whole.
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		// If the old 19 bytes were kept, this would leave "shortger first text" and a size of 19,
		// not 5.
		EXPECT_EQ(file.Write("short", 5), 5);
		off_t size = 0;
		EXPECT_EQ(file.GetSize(&size), B_OK);
		EXPECT_EQ(size, 5);
	}
	EXPECT_EQ(FileContent(path), "short");

	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_FALSE(file.IsWritable());
	char buffer[16] = {};
	EXPECT_EQ(file.ReadAt(1, buffer, 3), 3);
	EXPECT_EQ(std::string(buffer, 3), "hor");
	EXPECT_EQ(file.Position(), 0) << "ReadAt does not move";
	// Starts at 0 because the ReadAt above left the position alone, so the whole text comes back
	// and not just its tail.
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
	EXPECT_EQ(std::string(buffer, 5), "short");
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
	EXPECT_LT(file.Write("x", 1), 0);
}

TEST(BFile, FailIfExistsRefusesAFileOrALinkAtThePath)
{
	TemporaryDirectory directory;
	std::string existing = directory.Child("existing");
	ASSERT_TRUE(WriteWholeFile(existing, "keep"));
	ASSERT_EQ(symlink(existing.c_str(), directory.Child("link").c_str()), 0);
	// A dangling link: following it would make a file elsewhere.
	std::string elsewhere = directory.Child("elsewhere");
	// This link's target is never created, so a plain existence check that follows links would
	// call the name free.
	ASSERT_EQ(symlink(elsewhere.c_str(), directory.Child("dangling").c_str()),
		0);

	const char* const kPaths[] = { "existing", "link", "dangling" };
	for (const char* leaf : kPaths) {
		SCOPED_TRACE(leaf);
		BFile file(directory.Child(leaf).c_str(),
			B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		// All three names are refused alike: the name itself must be unused, whatever a link there
		// points to.
		EXPECT_EQ(file.InitCheck(), B_FILE_EXISTS);
		EXPECT_LT(file.Write("lost", 4), 0);
	}
	EXPECT_EQ(FileContent(existing), "keep");
	struct stat info;
	// The dangling link's target must still not exist; lstat looks at the name itself and would
	// also notice a link made there.
	EXPECT_NE(lstat(elsewhere.c_str(), &info), 0);

	// The same flags succeed on an unused name, so the refusals above come from what was at the
	// path and not from the flags.
	BFile fresh(directory.Child("fresh").c_str(),
		B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	EXPECT_EQ(fresh.InitCheck(), B_OK);
}

TEST(BFile, ADirectoryIsRefused)
{
	TemporaryDirectory directory;
	BFile file(directory.Path().c_str(), B_READ_ONLY);
	// The system's own open accepts a directory for reading, so the class has to detect this case
	// itself.
	EXPECT_EQ(file.InitCheck(), B_IS_A_DIRECTORY);
	char buffer[4];
	EXPECT_LT(file.Read(buffer, sizeof(buffer)), 0);
}

TEST(BFile, OpensAPipeWithoutWaitingWhenAsked)
{
	TemporaryDirectory directory;
	std::string pipe = directory.Child("pipe");
	std::string data = directory.Child("data");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	ASSERT_TRUE(WriteWholeFile(data, "data"));

	// In a child, so that an open that waits for a writer ends with it.
	std::string report = InChild([&] {
		// Opening a pipe for reading normally blocks until a writer appears; O_NONBLOCK makes it
		// return at once. The flag is passed along with the open mode, and on the regular file it
		// must not disturb the read.
		BFile fifo(pipe.c_str(), B_READ_ONLY | O_NONBLOCK);
		BFile file(data.c_str(), B_READ_ONLY | O_NONBLOCK);
		char buffer[8];
		return std::to_string(fifo.InitCheck()) + " " + std::to_string(
			fifo.IsFile()) + " " + std::to_string(file.IsFile()) + " "
			+ std::to_string(file.Read(buffer, sizeof(buffer)));
	});
	// In order: the pipe opened with B_OK, it is not a regular file, the data file is one, and its
	// 4 bytes were read.
	EXPECT_EQ(report, "0 0 1 4");
	EXPECT_FALSE(BFile().IsFile());
}


// find_directory(B_USER_SETTINGS_DIRECTORY) under one environment, run in
// a child: "status path".
std::string SettingsDirectoryUnder(const char* configHome, const char* home)
{
	return InChild([=]() {
		// NULL removes the variable while an empty string sets it to nothing. The two are separate
		// cases, and the child must not inherit the tester's own value for either.
		if (configHome != NULL)
			setenv("XDG_CONFIG_HOME", configHome, 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		if (home != NULL)
			setenv("HOME", home, 1);
		else
			unsetenv("HOME");
		BPath path;
		status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path,
			false, NULL);
		// A null path is replaced by text, since appending a null pointer to a std::string is
		// undefined.
		return std::to_string(status) + " "
			+ (path.Path() != NULL ? path.Path() : "(unset)");
	});
}

std::string PasswordHomeConfig()
{
	struct passwd* entry = getpwuid(getuid());
	if (entry == NULL || entry->pw_dir == NULL)
		return "(no password entry)";
	// Copied out because the password entry lives in storage that a later lookup may overwrite.
	std::string home = entry->pw_dir;
	// A home of "/" is dropped to nothing so that the result is "/.config" and not "//.config".
	return (home == "/" ? "" : home) + "/.config";
}

// One environment and the directory expected from it. A std::string cannot be null, so the value
// of kUnset stands for a missing variable and stays distinct from an empty one.
struct EnvironmentCase {
	const char* what;
	const std::string configHome;	// kUnset: unset
	const std::string home;			// kUnset: unset
	std::string directory;
};

const std::string kUnset = "(unset)";

void ExpectSettingsDirectories(const std::vector<EnvironmentCase>& cases)
{
	for (const EnvironmentCase& entry : cases) {
		SCOPED_TRACE(entry.what);
		// The leading "0 " is B_OK as SettingsDirectoryUnder prints it, so the status and the path
		// are checked together.
		EXPECT_EQ(SettingsDirectoryUnder(
				entry.configHome == kUnset ? NULL : entry.configHome.c_str(),
				entry.home == kUnset ? NULL : entry.home.c_str()),
			"0 " + entry.directory);
	}
}

TEST(FindDirectory, SettingsDirectoryFollowsTheEnvironment)
{
	// The settings directory is made where it is missing: every place the
	// environment names lies in a scratch directory.
	TemporaryDirectory scratch;
	// Neither this nor the home below has its parent yet, so the first use of each must make
	// several levels. Later cases find the directory already there and must give the same answer.
	const std::string config = scratch.Child("xdg/config");
	const std::string home = scratch.Child("home/someone");
	ExpectSettingsDirectories({
		{ "XDG_CONFIG_HOME absolute", config, home, config },
		{ "XDG_CONFIG_HOME with a trailing slash", config + "/", home,
			config },
		{ "XDG_CONFIG_HOME relative", "xdg/config", home, home + "/.config" },
		{ "XDG_CONFIG_HOME empty", "", home, home + "/.config" },
		{ "only HOME", kUnset, home, home + "/.config" },
	});
}

// Without a usable HOME the password database's home counts, and its
// .config is made there when missing. That home is the real one of the
// user running the tests: a .config the test made is taken away again.
TEST(FindDirectory, SettingsDirectoryFallsBackToThePasswordHome)
{
	const std::string passwordConfig = PasswordHomeConfig();
	// Cutting off "/.config" leaves an empty string when the home is "/", hence the substitution
	// in the check below. With no password entry the placeholder text is cut instead, and names no
	// directory, so the test is skipped.
	const std::string passwordHome = passwordConfig.substr(0,
		passwordConfig.size() - strlen("/.config"));
	struct stat info;
	if (stat(passwordHome.empty() ? "/" : passwordHome.c_str(), &info) != 0
		|| !S_ISDIR(info.st_mode)) {
		GTEST_SKIP() << "the password database's home, " << passwordHome
			<< ", is not there to fall back on";
	}
	// Has to be recorded before any child runs, because the first case may already create the
	// directory.
	bool wasThere = stat(passwordConfig.c_str(), &info) == 0;
	struct Restore {
		const std::string& path;
		bool wasThere;
		// As a destructor this also runs when the test leaves early. rmdir removes only an empty
		// directory, so anything another program put there in the meantime is kept.
		~Restore()
		{
			if (!wasThere)
				rmdir(path.c_str());
		}
	} restore = { passwordConfig, wasThere };

	ExpectSettingsDirectories({
		{ "neither", kUnset, kUnset, passwordConfig },
		{ "HOME relative", kUnset, "someone", passwordConfig },
		{ "HOME empty", kUnset, "", passwordConfig },
		{ "both relative", "xdg/config", "someone", passwordConfig },
	});
	// What the children made outlives them, so the parent can check that the directory really
	// exists and was not merely named.
	EXPECT_EQ(stat(passwordConfig.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(FindDirectory, NoHomeAnywhereIsNotFound)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to become a user with no password entry";
	uid_t stranger = 0;
	// Stops at the first uid without a password entry. Zero can mean "none found" because it lies
	// outside the range searched.
	for (uid_t uid = 61000; uid < 65000 && stranger == 0; uid++) {
		if (getpwuid(uid) == NULL)
			stranger = uid;
	}
	if (stranger == 0)
		GTEST_SKIP() << "every candidate uid has a password entry";

	std::string report = InChild([=]() {
		// The switch happens in the child, so the test program itself keeps its root rights. It
		// must precede the lookup, which would otherwise find root's home.
		if (!BecomeUser(stranger, stranger))
			return std::string("cannot become ") + std::to_string(stranger);
		unsetenv("XDG_CONFIG_HOME");
		unsetenv("HOME");
		// Starts out set, so the "(unset)" in the report shows that a failed lookup clears the
		// path and does not leave the old one.
		BPath path("/before");
		status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path,
			false, NULL);
		return std::to_string(status) + " "
			+ (path.Path() != NULL ? path.Path() : "(unset)");
	});
	EXPECT_EQ(report, std::to_string(B_ENTRY_NOT_FOUND) + " (unset)");
}

TEST(FindDirectory, MakesTheSettingsDirectoryWhereItIsMissing)
{
	TemporaryDirectory directory;
	std::string wanted = directory.Child("config");
	std::string nested = directory.Child("no/such/parent");
	std::string file = directory.Child("a-file");
	ASSERT_TRUE(WriteWholeFile(file, "x"));
	std::string report = InChild([&]() {
		auto find = [](const std::string& configHome, bool createIt) {
			setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
			BPath path;
			status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path,
				createIt);
			struct stat info;
			std::string found = (status == B_OK ? "found " : "refused ")
				+ std::string(path.Path() != NULL ? path.Path() : "(unset)");
			// The mode is added whenever something exists at the name, even if the lookup was
			// refused, so the report also shows what was left on disk.
			if (stat(configHome.c_str(), &info) == 0) {
				char mode[8];
				snprintf(mode, sizeof(mode), " %03o", info.st_mode & 0777);
				found += mode;
			}
			return found + "\n";
		};
		// Asked to or not, and with the parents it needs; something else
		// in its place is refused.
		return find(wanted, false) + find(wanted, true) + find(nested, false)
			+ find(directory.Child("no"), false) + find(file, false)
			+ find(file + "/below", true);
	});
	// The "no" line shows that a parent made on the way to the nested directory gets mode 700 too.
	// The plain file keeps its 644 and is refused; below it nothing can exist, so the last line
	// carries no mode.
	EXPECT_EQ(report, "found " + wanted + " 700\n"
		+ "found " + wanted + " 700\n"
		+ "found " + nested + " 700\n"
		+ "found " + directory.Child("no") + " 700\n"
		+ "refused (unset) 644\n"
		+ "refused (unset)\n");
}


// Turned off, the settings directory is only named, unless createIt asks
// for it.
TEST(FindDirectory, MakesNoSettingsDirectoryWhenToldNotTo)
{
	TemporaryDirectory directory;
	std::string wanted = directory.Child("home/.config");
	std::string report = InChild([&]() {
		// Set in the child, so the switch does not carry over to other tests in this program.
		set_settings_directory_made(false);
		setenv("XDG_CONFIG_HOME", wanted.c_str(), 1);
		std::string found;
		// The order matters: the first pass must find nothing made, and asking with createIt first
		// would leave the directory behind for it.
		for (bool createIt : { false, true }) {
			BPath path;
			status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path,
				createIt);
			struct stat info;
			found += (status == B_OK ? "found " : "refused ")
				+ std::string(path.Path() != NULL ? path.Path() : "(unset)")
				+ (stat(wanted.c_str(), &info) == 0 ? " made\n" : "\n");
		}
		return found;
	});
	// Both passes succeed with the same path; " made" appears only once createIt has asked for the
	// directory.
	EXPECT_EQ(report, "found " + wanted + "\nfound " + wanted + " made\n");
}

TEST(BPath, BuildsAbsoluteNamesFromADirectoryAndLeaves)
{
	// A path never set has no name, and Append has no directory to add to, so it is refused.
	BPath path;
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	EXPECT_EQ(path.Path(), nullptr);
	EXPECT_NE(path.Append("leaf"), B_OK);

	EXPECT_EQ(path.SetTo("/tmp"), B_OK);
	EXPECT_EQ(path.Append("Kaviron_settings"), B_OK);
	EXPECT_STREQ(path.Path(), "/tmp/Kaviron_settings");
	EXPECT_STREQ(path.Leaf(), "Kaviron_settings");

	// The trailing slash of the directory must not be doubled when the leaf is joined on.
	EXPECT_EQ(path.SetTo("/home/someone/", ".config"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/someone/.config");
	EXPECT_EQ(path.Append("a/b"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/someone/.config/a/b");
	// A refused Append keeps the path as it was, whereas a refused SetTo clears it, as the next
	// test checks.
	EXPECT_NE(path.Append("/absolute"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/someone/.config/a/b");

	BPath parent;
	EXPECT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/home/someone/.config/a");
	EXPECT_EQ(BPath("/top").GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	// Joining onto the root is the special case: the slash is already there, so the result is "/x"
	// and not "//x".
	EXPECT_EQ(parent.Append("x"), B_OK);
	EXPECT_STREQ(parent.Path(), "/x");
	EXPECT_NE(BPath("/").GetParent(&parent), B_OK);

	BPath copy(path);
	EXPECT_STREQ(copy.Path(), path.Path());
	// EXPECT_NE on two char pointers compares addresses. Equal text at different addresses means
	// the copy has a buffer of its own.
	EXPECT_NE(copy.Path(), path.Path());
}

TEST(BPath, RefusesRelativeAndOverlongNames)
{
	struct RefuseCase {
		const char* what;
		const char* path;
		const char* leaf;
	};
	// One character longer than B_PATH_NAME_LENGTH. The string must outlive the table below, which
	// holds a pointer into it.
	const std::string overlong = "/" + std::string(B_PATH_NAME_LENGTH, 'x');
	const RefuseCase kCases[] = {
		{ "a relative path", "relative/dir", NULL },
		{ "an empty path", "", NULL },
		{ "no path", NULL, NULL },
		{ "an absolute leaf", "/tmp", "/etc" },
		{ "a name too long for the system", overlong.c_str(), NULL },
	};
	for (const RefuseCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		// Begins with a valid path, so the checks prove that a failed SetTo discards the earlier
		// value.
		BPath path("/before");
		EXPECT_NE(path.SetTo(entry.path, entry.leaf), B_OK);
		EXPECT_NE(path.InitCheck(), B_OK);
		EXPECT_EQ(path.Path(), nullptr);
	}
}


TEST(ByteOrder, HostToBigEndianGivesTheBigEndianBytes)
{
	// The four bytes all differ, so any wrong order shows in the memory dump.
	uint32 magic = B_HOST_TO_BENDIAN_INT32(0x62697473);
	EXPECT_EQ(Hex(&magic, 4), "62 69 74 73");
	uint32 small = B_HOST_TO_BENDIAN_INT32(40);
	EXPECT_EQ(Hex(&small, 4), "00 00 00 28");

	struct FloatCase {
		float value;
		const char* bytes;
	};
	// Worked for 9.0: it is 1.125 * 2^3, so the stored exponent is 3 + 127 = 130, and with the
	// sign and fraction bits this gives 41 10 00 00.
	const FloatCase kFloats[] = {
		{ 0.6f, "3F 19 99 9A" },
		{ 0.5f, "3F 00 00 00" },
		{ 9.0f, "41 10 00 00" },
		{ -1.0f, "BF 80 00 00" },
	};
	for (const FloatCase& entry : kFloats) {
		// On a little-endian host this float holds swapped bytes and its value means nothing; it
		// is only good for dumping or converting back.
		float big = B_HOST_TO_BENDIAN_FLOAT(entry.value);
		EXPECT_EQ(Hex(&big, 4), entry.bytes) << entry.value;
		EXPECT_EQ(B_BENDIAN_TO_HOST_FLOAT(big), entry.value);
	}
	EXPECT_EQ(B_BENDIAN_TO_HOST_INT32(magic), 0x62697473u);
}


// What a program confined to some processors may use is what it counts:
// an encoder that spreads itself over the machine's fifteen when it may
// run on one takes their memory for nothing.
TEST(SystemInfo, CountsTheProcessorsTheProgramMayRunOn)
{
	cpu_set_t allowed;
	// The expected count comes from the mask actually in force, so the test also holds on a
	// machine or container that already confines the program.
	ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
	system_info info;
	ASSERT_EQ(get_system_info(&info), B_OK);
	EXPECT_EQ(info.cpu_count, (uint32)CPU_COUNT(&allowed));

	// Confined to the first of them, on a thread of its own.
	int first = 0;
	while (!CPU_ISSET(first, &allowed))
		first++;
	uint32 confined = 0;
	// Affinity set with pid 0 applies to the calling thread alone. On a thread of its own the
	// restriction ends with that thread, and later tests keep their processors.
	std::thread([&] {
		cpu_set_t one;
		CPU_ZERO(&one);
		CPU_SET(first, &one);
		// Returning here leaves confined at 0, so a failure to set the mask fails the test and
		// cannot pass unnoticed.
		if (sched_setaffinity(0, sizeof(one), &one) != 0)
			return;
		system_info there;
		get_system_info(&there);
		confined = there.cpu_count;
	}).join();
	EXPECT_EQ(confined, 1u);
}

TEST(BLocker, OneThreadMayTakeItAgainAndOnlyItHoldsIt)
{
	BLocker locker("some lock");
	EXPECT_STREQ(locker.Name(), "some lock");
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_TRUE(locker.Lock());
	// A second Lock by the same thread must return at once and be counted; a lock that did not
	// allow this would hang here.
	EXPECT_TRUE(locker.Lock());
	EXPECT_TRUE(locker.IsLocked());

	// Both flags start at the opposite of what is expected in the end, so the final checks prove
	// that the other thread set them.
	std::atomic<bool> seenLocked(true);
	std::atomic<bool> taken(false);
	std::thread other([&]() {
		seenLocked = locker.IsLocked();
		locker.Lock();
		taken = true;
		locker.Unlock();
	});
	// The first of two Unlocks: the count drops from 2 to 1 and this thread still holds the lock.
	locker.Unlock();
	EXPECT_TRUE(locker.IsLocked()) << "one Unlock for each Lock";
	// Still held: the other thread cannot have it yet.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	// The pause gives the other thread time to reach its Lock. If it is slow to start, this still
	// passes, so the timing cannot cause a false failure.
	EXPECT_FALSE(taken);
	locker.Unlock();
	// Must follow the last Unlock, since the other thread waits in Lock until then; joining
	// earlier would never return.
	other.join();
	EXPECT_TRUE(taken);
	EXPECT_FALSE(seenLocked) << "IsLocked answers for the calling thread";
	EXPECT_FALSE(locker.IsLocked());
}

TEST(AddOnState, SettingsStartOffUnderTheNamedLock)
{
	EXPECT_STREQ(g_settings_lock.Name(), "MNG settings lock");
	EXPECT_FALSE(g_settings_lock.IsLocked());
	// Reads the program-wide settings as they stand when this test runs, so a test that changes
	// them in this process has to put them back.
	EXPECT_FALSE(g_settings.handlePNG);
	EXPECT_FALSE(g_settings.changed);
}

}	// namespace
