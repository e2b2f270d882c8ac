// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The fuzz targets over the regression table, the seeds and the corpus, in
// the sanitizer build: a sanitizer report or a broken contract aborts the
// test that ran the input, and each input is a test of its own.

#include "FuzzTargets.h"
#include "Settings.h"
#include "Seeds.h"
#include "testing/Corpus.h"

#include <Autolock.h>
#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum RegressionTarget {
	kImageTargets,		// Identify and Translate, the option off and on,
						// Translate with the CRCs repaired, and Play
	kSettingsTarget
};

struct Regression {
	const char* name;
	RegressionTarget target;
	Bytes (*build)();	// the input built here, or else
	const char* file;	// a file in fuzz/regressions
	// Why the row cannot run yet (it would crash or hang the test), or
	// NULL. A pending row is reported as skipped.
	const char* pending;
};

void PrintTo(const Regression& regression, std::ostream* out)
{
	*out << regression.name;
}

const char kUnguarded[] = "libmng fails on this and the add-on does not "
	"guard against it";

Bytes Uint32s(std::initializer_list<uint32_t> values)
{
	Bytes out;
	for (uint32_t value : values)
		PutUint32(out, value);
	return out;
}

// An MNG of 1 x 1 pixels around the chunks.
Bytes TinyMNG(const Bytes& body)
{
	MNGHeader header;
	return MNGStream(header, body);
}

Bytes IHDRData(uint32_t width, uint32_t height, uint8_t depth,
	uint8_t colourType)
{
	Bytes data = Uint32s({ width, height });
	data.insert(data.end(), { depth, colourType, 0, 0, 0 });
	return data;
}

// An image inside an MNG, with one IDAT of the given raw scanlines.
Bytes EmbeddedImage(uint32_t width, uint32_t height, uint8_t depth,
	uint8_t colourType, const Bytes& scanlines)
{
	return Join({ Chunk("IHDR", IHDRData(width, height, depth, colourType)),
		Chunk("IDAT", Compress(scanlines)), IENDChunk() });
}

// A chunk naming objects first..last and then its own fields.
Bytes ObjectRangeChunk(const char type[4], uint16_t first, uint16_t last,
	const Bytes& fields)
{
	Bytes data;
	PutUint16(data, first);
	PutUint16(data, last);
	PutBytes(data, fields);
	return Chunk(type, data);
}

// Every input a fuzzer or a report found to break something, one row each,
// with a line on what it caught.
const Regression kRegressions[] = {
	// libmng's chunk storage wrote past its block at an ORDR of 64 records
	// after a DHDR: the add-on keeps storage off.
	{ "DeltaOrder64", kImageTargets, [] { return DeltaOrderMNG(64); }, NULL,
		NULL },
	// The same with 4096 records made libmng abort.
	{ "DeltaOrder4096", kImageTargets, [] { return DeltaOrderMNG(4096); },
		NULL, NULL },
	// libmng leaks the row buffer of a delta image that adds a block
	// (suppressed in SanitizerOptions.cpp until mended).
	{ "DeltaBlockRowBuffer", kImageTargets, [] { return DeltaBlockMNG(1); },
		NULL, NULL },
	// A 2-bit palette image 838860805 pixels wide inside an MNG: libmng
	// asked for 4 GiB in Identify, and Translate spent seconds per row.
	// This row and the next eight are stopped by the add-on's ChunkGuard
	// before libmng sees the chunk.
	{ "WideEmbeddedPalette", kImageTargets, [] {
			return TinyMNG(Join({ Chunk("IHDR", IHDRData(838860805, 5, 2, 3)),
				PLTEChunk({ { 1, 2, 3 }, { 4, 5, 6 } }),
				Chunk("IDAT", Compress({ 0, 0 })), IENDChunk() }));
		}, NULL, NULL },
	// BASI 0x55555556 x 1 RGB: the buffer size wrapped to 2 bytes and libmng
	// filled 4 GiB past it (a crash in Identify and Translate).
	{ "BasiSizeWraps", kImageTargets, [] {
			Bytes basis = IHDRData(0x55555556, 1, 8, 2);
			for (uint16_t sample : { 1, 2, 3 })
				PutUint16(basis, sample);
			return TinyMNG(Join({ Chunk("BASI", basis), IENDChunk() }));
		}, NULL, NULL },
	// The same in 16-bit RGBA, 134218317 x 120: another fill loop, the same
	// wrap (a crash).
	{ "Basi16BitSizeWraps", kImageTargets, [] {
			Bytes basis = IHDRData(134218317, 120, 16, 6);
			for (uint16_t sample : { 0xFFFF, 0, 0, 0x4000 })
				PutUint16(basis, sample);
			basis.push_back(1);
			return TinyMNG(Join({ Chunk("BASI", basis), IENDChunk() }));
		}, NULL, NULL },
	// An embedded RGB image 0x55555556 pixels wide: the row size
	// overflowed a signed int (a crash in Identify and Translate).
	{ "WideRowOverflows", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(0x55555556, 1, 8, 2, { 0, 1, 2, 3 }));
		}, NULL, NULL },
	// An embedded RGBA image 1 x 2^30: the image's size wrapped to 0 and the
	// first row was stored through a null pointer (a crash).
	{ "ImageSizeWrapsToZero", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(1, 0x40000000, 8, 6,
				{ 0, 1, 2, 3, 4, 0, 5, 6, 7, 8 }));
		}, NULL, NULL },
	// An embedded image 0 pixels wide with a filtered row: the average
	// filter read and wrote past the 1-byte row buffer.
	{ "ZeroWidthFilteredRow", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(0, 1, 8, 2, { 3 }));
		}, NULL, NULL },
	// PAST from an object that does not exist: libmng loops forever.
	{ "PastFromMissingObject", kImageTargets, [] {
			Bytes define;
			PutUint16(define, 1);
			define.insert(define.end(), { 0, 0 });
			PutBytes(define, Uint32s({ 0, 0 }));
			Bytes paste;
			PutUint16(paste, 1);
			paste.push_back(0);
			PutBytes(paste, Uint32s({ 0, 0 }));
			PutUint16(paste, 2);
			paste.insert(paste.end(), { 0, 0, 0 });
			PutBytes(paste, Uint32s({ 0, 0 }));
			paste.push_back(0);
			PutBytes(paste, Uint32s({ 0, 1, 0, 1 }));
			return TinyMNG(Join({ Chunk("DEFI", define),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("PAST", paste) }));
		}, NULL, kUnguarded },
	// MOVE up to object 65535: libmng's 16-bit loop counter never passes
	// the last id, and the read looped forever.
	{ "MoveToLastObjectId", kImageTargets, [] {
			Bytes fields = { 0 };
			PutBytes(fields, Uint32s({ 0, 0 }));
			return TinyMNG(ObjectRangeChunk("MOVE", 0, 65535, fields));
		}, NULL, NULL },
	// CLIP up to object 65535: the same endless loop.
	{ "ClipToLastObjectId", kImageTargets, [] {
			Bytes fields = { 0 };
			PutBytes(fields, Uint32s({ 0, 1, 0, 1 }));
			return TinyMNG(ObjectRangeChunk("CLIP", 0, 65535, fields));
		}, NULL, NULL },
	// PROM of a 10 x (2^29 + 1) palette object to RGBA: the new buffer's
	// size wrapped to 40 bytes and the promotion wrote past it (a crash);
	// the guard stops the object's header.
	{ "PromoteSizeWraps", kImageTargets, [] {
			Bytes define;
			PutUint16(define, 1);
			define.insert(define.end(), { 0, 1 });
			return TinyMNG(Join({ Chunk("DEFI", define),
				Chunk("IHDR", IHDRData(10, 0x20000001, 8, 3)),
				PLTEChunk({ { 255, 0, 0 } }),
				Chunk("IDAT", Compress(Bytes(11, 0))), IENDChunk(),
				DHDRChunk(1, 1, 7), Chunk("PROM", { 6, 8, 0 }),
				IENDChunk() }));
		}, NULL, NULL },
	// An iCCP named "Photoshop ICC profile" whose profile does not inflate:
	// libmng's bad-profile check leaks the inflate buffer (of any size the
	// data reaches before it fails).
	{ "PhotoshopProfileLeaks", kImageTargets, [] {
			Bytes profile;
			PutText(profile, "Photoshop ICC profile");
			// NUL, method 0, then a zlib header and no valid data.
			profile.insert(profile.end(),
				{ 0, 0, 0x78, 0x9C, 0xFF, 0xFF, 0xFF });
			PNGImage image(1, 1, kPNGRGB, 8);
			image.beforeIDAT = Chunk("iCCP", profile);
			return TinyMNG(PNGBody(image));
		}, NULL, kUnguarded },
	// Fuzzer finds kept whole. PROM leaked its 1-byte buffer on the way out
	// of a failing promotion; the guard stops its oversized object first.
	{ "PromoteLeaks", kImageTargets, NULL, "prom-leak.mng", NULL },
	// MAGN of a delta's target writes past the magnified buffer (a crash).
	{ "MagnifyDeltaOverflows", kImageTargets, NULL,
		"magn-delta-overflow.mng", kUnguarded },
	// PAST from a palette source reads past the source's rows (a read
	// overflow in Identify).
	{ "PastRetrieveOverflows", kImageTargets, NULL,
		"past-retrieve-overflow.mng", kUnguarded },
	// PAST of an 8-bit source into a 16-bit target reads past the source
	// row while scaling it.
	{ "PastScaleOverflows", kImageTargets, NULL, "past-scale-overflow.mng",
		kUnguarded },
	// FRAM clipping boundaries whose sum overflows a signed int in
	// libmng's next_frame (undefined behaviour; found with CRCs repaired).
	{ "FramClipOverflows", kImageTargets, NULL, "fram-clip-overflow.mng",
		kUnguarded },
};

void RunImageTargets(const Bytes& data)
{
	static const uint8_t kNothing = 0;
	const uint8_t* bytes = data.empty() ? &kNothing : data.data();
	for (bool handlePNG : { false, true }) {
		FuzzIdentify(bytes, data.size(), handlePNG);
		FuzzTranslate(bytes, data.size(), handlePNG);
	}
	FuzzTranslateWithCRCs(bytes, data.size(), true);
	FuzzPlay(bytes, data.size());
}

void RunSettingsTarget(const Bytes& data)
{
	static const uint8_t kNothing = 0;
	FuzzSettings(data.empty() ? &kNothing : data.data(), data.size());
}

Bytes ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(file),
		std::istreambuf_iterator<char>());
}

// A test name made of the text's letters and digits.
std::string TestName(const std::string& text)
{
	std::string name;
	for (char c : text)
		name += isalnum((unsigned char)c) ? c : '_';
	return name;
}

std::string RegressionPath(const char* file)
{
	return std::string(KAVIRON_FUZZ_REGRESSIONS_DIR) + "/" + file;
}


class FuzzRegression : public testing::TestWithParam<Regression> {
};

TEST_P(FuzzRegression, RunsClean)
{
	const Regression& regression = GetParam();
	// KAVIRON_RUN_PENDING=1 runs them all the same, to try a mend.
	const char* runPending = getenv("KAVIRON_RUN_PENDING");
	if (regression.pending != NULL
		&& (runPending == NULL || strcmp(runPending, "1") != 0)) {
		GTEST_SKIP() << regression.pending;
	}
	Bytes data;
	if (regression.build != NULL)
		data = regression.build();
	else {
		std::string path = RegressionPath(regression.file);
		ASSERT_TRUE(fs::is_regular_file(path)) << path;
		data = ReadFile(path);
	}
	if (regression.target == kImageTargets)
		RunImageTargets(data);
	else
		RunSettingsTarget(data);
}

INSTANTIATE_TEST_SUITE_P(Table, FuzzRegression,
	testing::ValuesIn(kRegressions),
	[](const testing::TestParamInfo<Regression>& info) {
		return std::string(info.param.name);
	});

TEST(FuzzRegressionFiles, EachHasARow)
{
	std::set<std::string> listed;
	for (const Regression& regression : kRegressions) {
		if (regression.file != NULL)
			listed.insert(regression.file);
	}
	std::error_code error;
	for (const fs::directory_entry& entry
			: fs::directory_iterator(KAVIRON_FUZZ_REGRESSIONS_DIR, error)) {
		EXPECT_EQ(listed.count(entry.path().filename().string()), 1u)
			<< entry.path() << " is replayed by no row";
	}
}


class FuzzImageSeed : public testing::TestWithParam<NamedInput> {
};

// The seeds are valid streams, so that fuzzing starts deep inside the
// decoder; a seed that stopped being one would quietly cost coverage.
TEST_P(FuzzImageSeed, IsAcceptedAndRunsClean)
{
	const Bytes& data = GetParam().data;
	{
		BAutolock lock(g_settings_lock);
		g_settings.handlePNG = true;
	}
	BMemoryIO source(data.data(), data.size());
	translator_info info;
	EXPECT_EQ(Identify(&source, NULL, NULL, &info, B_TRANSLATOR_BITMAP),
		B_OK);
	RunImageTargets(data);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzImageSeed, testing::ValuesIn(ImageSeeds()),
	[](const testing::TestParamInfo<NamedInput>& info) {
		return TestName(info.param.name);
	});

class FuzzSettingsSeed : public testing::TestWithParam<NamedInput> {
};

TEST_P(FuzzSettingsSeed, RunsClean)
{
	RunSettingsTarget(GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzSettingsSeed,
	testing::ValuesIn(SettingsSeeds()),
	[](const testing::TestParamInfo<NamedInput>& info) {
		return TestName(info.param.name);
	});


// Every file of the corpus, relative to it, in name order; none when it is
// absent.
std::vector<std::string> RelativeCorpusFiles()
{
	std::vector<std::string> files;
	std::string directory = CorpusDirectory();
	for (const std::string& path : CorpusFiles())
		files.push_back(fs::relative(path, directory).string());
	return files;
}

TEST(FuzzCorpus, IsPresent)
{
	if (CorpusDirectory().empty())
		GTEST_SKIP() << "no corpus at " << KAVIRON_CORPUS_DIR;
	EXPECT_FALSE(RelativeCorpusFiles().empty());
}

class FuzzCorpusFile : public testing::TestWithParam<std::string> {
};

TEST_P(FuzzCorpusFile, RunsClean)
{
	std::string path = CorpusDirectory() + "/" + GetParam();
	ASSERT_TRUE(fs::is_regular_file(path)) << path;
	RunImageTargets(ReadFile(path));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzCorpusFile);
INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpusFile,
	testing::ValuesIn(RelativeCorpusFiles()),
	[](const testing::TestParamInfo<std::string>& info) {
		return TestName(info.param);
	});

}	// namespace
