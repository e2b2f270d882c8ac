// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Every MNG of the corpus (and the JNG suite) played whole, each in a child
// process of its own, so that a playback that crashes or hangs fails the
// test of that file: frames one after another, each the canvas libmng
// alone shows then, and where the add-on's picture is taken after the
// animation ended, the last frame of the first pass is that picture.

#include "AddOnState.h"
#include "PlaybackRecording.h"
#include "fixtures/AnimationEnds.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"
#include "testing/BareDecoder.h"
#include "testing/Corpus.h"

#include <TranslatorAddOn.h>

#include <gtest/gtest.h>

#include <string.h>

#include <set>

namespace {

// The corpus's MNG streams (by signature), the files named .mng (three
// hold a PNG) and the JNG suite, relative to the corpus, in name order.
std::vector<std::string> PlayedFiles()
{
	std::vector<std::string> files;
	std::string corpus = CorpusDirectory();
	for (const std::string& path : CorpusFiles()) {
		std::string name = path.substr(corpus.size() + 1);
		bool named = name.size() > 4
			&& name.compare(name.size() - 4, 4, ".mng") == 0;
		if (named || name.compare(0, 9, "jngsuite/") == 0
			|| StartsWith(ReadFileBytes(path), MNGSignature())) {
			files.push_back(name);
		}
	}
	return files;
}

// The add-on's picture of the stream: the bytes after the bitmap stream's
// header; empty when it refused the stream.
Bytes AddOnPicture(const Bytes& stream)
{
	ScopedSettings settings(true);
	CountingInput input(stream);
	BMallocIO output;
	status_t status = B_ERROR;
	CapturedOutput([&] {
		status = Translate(&input, NULL, NULL, 0, &output);
	});
	Bytes written = MallocIOBytes(output);
	if (status != B_OK || written.size() < 32)
		return Bytes();
	return Bytes(written.begin() + 32, written.end());
}

// Plays the file and prints what is wrong with the playback; in the child.
int CheckPlayback(const std::string& name)
{
	Bytes stream = ReadFileBytes(CorpusDirectory() + "/" + name);
	Recording recording = Record(stream, false);
	const PlaybackResult& result = recording.result;
	printf("%s\n", DescribeResult(result).c_str());

	std::string problems = recording.Inconsistencies();
	bool nothing = kPaintsNoPicture.count(name) > 0;
	if ((result.end == kPlaybackRefused) != nothing) {
		problems += nothing ? "a picture of what paints none; "
			: "refused; ";
	}
	if (nothing) {
		printf("%s", problems.c_str());
		return problems.empty() ? 0 : 1;
	}
	// The bounds are for what replays far more than its data brings: no
	// real file comes near them.
	if (result.end == kPlaybackFrameCeiling
		|| result.end == kPlaybackWorkCeiling
		|| result.end == kPlaybackTimeCeiling) {
		problems += std::string("stopped at the ")
			+ PlaybackEndText(result.end) + "; ";
	}
	std::string bare = CompareWithBareDecoder(stream, recording);
	if (!bare.empty())
		problems += bare + "; ";

	// As the add-on plays it: one call and at most 100 resumes.
	bool ended = BareDisplay(stream, { 100, false }).resumes < 100;
	bool oneImage = !StartsWith(stream, MNGSignature());
	bool afterTheEnd = oneImage || kPictureAfterTheEnd.count(name) > 0;
	bool shownAfter = kShownAfterThePlays.count(name) > 0;
	if (ended != (afterTheEnd || shownAfter)) {
		problems += ended ? "the add-on plays it to its end, the list says "
			"not; " : "the add-on does not play it to its end, the list "
			"says it does; ";
	}
	if (oneImage && result.frames != 1)
		problems += "not one frame; ";
	Bytes picture = AddOnPicture(stream);
	if (afterTheEnd && picture != recording.lastBits)
		problems += "the last frame is not the add-on's picture; ";
	if (shownAfter && picture == recording.lastBits)
		problems += "the add-on's picture is the last frame; ";

	printf("%s", problems.c_str());
	return problems.empty() ? 0 : 1;
}

}	// namespace


TEST(PlaybackCorpus, IsPresent)
{
	if (CorpusDirectory().empty())
		GTEST_SKIP() << "no corpus at " << KAVIRON_CORPUS_DIR;
	std::vector<std::string> files = PlayedFiles();
	EXPECT_GT(files.size(), 100u);
	for (const std::set<std::string>* list
			: { &kPictureAfterTheEnd, &kShownAfterThePlays }) {
		for (const std::string& name : *list) {
			EXPECT_TRUE(std::find(files.begin(), files.end(), name)
				!= files.end()) << name;
		}
	}
}

TEST(PlaybackCorpus, TheTERMFilesCountTheirPlays)
{
	// MNGTERM3-A-D-N: action 3, A after the iterations, delay D, count N;
	// MNGTERMA: action A. Ten images; TERM's showing after the last play
	// is an eleventh frame where the playback goes that far.
	if (CorpusDirectory().empty())
		GTEST_SKIP() << "no corpus at " << KAVIRON_CORPUS_DIR;
	struct Case {
		const char* name;
		PlaybackEnd end;
		uint32 plays;
		uint32 frames;
	} cases[] = {
		{ "MNGTERM0", kPlaybackComplete, 1, 10 },
		{ "MNGTERM1", kPlaybackComplete, 1, 11 },
		{ "MNGTERM2", kPlaybackComplete, 1, 11 },
		{ "MNGTERM3-0-0-1", kPlaybackComplete, 1, 10 },
		{ "MNGTERM3-1-0-1", kPlaybackComplete, 1, 11 },
		{ "MNGTERM3-2-0-1", kPlaybackComplete, 1, 11 },
		{ "MNGTERM3-0-0-3", kPlaybackPassComplete, 3, 10 },
		{ "MNGTERM3-0-3-3", kPlaybackPassComplete, 3, 10 },
		{ "MNGTERM3-1-0-3", kPlaybackPassComplete, 3, 10 },
		{ "MNGTERM3-1-3-3", kPlaybackPassComplete, 3, 10 },
		{ "MNGTERM3-2-0-3", kPlaybackPassComplete, 3, 10 },
		{ "MNGTERM3-2-3-3", kPlaybackPassComplete, 3, 10 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Bytes stream = ReadFileBytes(CorpusDirectory() + "/mngsuite/"
			+ c.name + ".mng");
		ASSERT_FALSE(stream.empty());
		Recording recording = Record(stream, false);
		EXPECT_EQ(recording.result.end, c.end);
		EXPECT_EQ(recording.result.plays, c.plays);
		EXPECT_EQ(recording.result.frames, c.frames);
	}
}

class PlaybackCorpusFile : public testing::TestWithParam<std::string> {
};

TEST_P(PlaybackCorpusFile, PlaysWhole)
{
	ProgramOutcome outcome = RunInChild([&] {
		return CheckPlayback(GetParam());
	}, std::chrono::seconds(60));
	EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe() << "\n"
		<< outcome.output;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PlaybackCorpusFile);
INSTANTIATE_TEST_SUITE_P(Corpus, PlaybackCorpusFile,
	testing::ValuesIn(PlayedFiles()),
	[](const testing::TestParamInfo<std::string>& info) {
		return TestNameOf(info.param);
	});
