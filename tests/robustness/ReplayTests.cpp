// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The fuzz targets over the regression table, the seeds and the corpus, in
// the sanitizer build: a sanitizer report or a broken contract aborts the
// test that ran the input, and each input is a test of its own.

#include "testing/FuzzTargets.h"
#include "testing/Regressions.h"
#include "Settings.h"
#include "testing/Seeds.h"
#include "testing/Corpus.h"
#include "testing/Files.h"

#include <Autolock.h>
#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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


class FuzzRegression : public testing::TestWithParam<Regression> {
};

TEST_P(FuzzRegression, RunsClean)
{
	const Regression& regression = GetParam();
	if (regression.file != NULL) {
		std::string path = RegressionPath(regression.file);
		ASSERT_TRUE(fs::is_regular_file(path)) << path;
	}
	Bytes data = RegressionInput(regression);
	if (regression.target == kImageTargets)
		RunImageTargets(data);
	else
		RunSettingsTarget(data);
}

INSTANTIATE_TEST_SUITE_P(Table, FuzzRegression,
	testing::ValuesIn(Regressions()),
	[](const testing::TestParamInfo<Regression>& info) {
		return std::string(info.param.name);
	});

TEST(FuzzRegressionFiles, EachHasARow)
{
	std::set<std::string> listed;
	for (const Regression& regression : Regressions()) {
		if (regression.file != NULL)
			listed.insert(regression.file);
	}
	std::error_code error;
	for (const fs::directory_entry& entry
			: fs::directory_iterator(KAVIRON_REGRESSIONS_DIR, error)) {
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
		return TestNameOf(info.param.name);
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
		return TestNameOf(info.param.name);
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
	RunImageTargets(ReadFileBytes(path));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzCorpusFile);
INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpusFile,
	testing::ValuesIn(RelativeCorpusFiles()),
	[](const testing::TestParamInfo<std::string>& info) {
		return TestNameOf(info.param);
	});

}	// namespace
