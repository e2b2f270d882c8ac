// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The regression table through the plain build, as a user meets it: each
// input is identified (-v: played too), converted, played into frames and
// into an animated PNG by build/kaviron in a child process of its own,
// which must end by itself, in time, with the host's own exit status (0,
// or 1 for a file it refuses or plays only part of), never by a signal;
// what the playbacks wrote stays within their ceiling, and the folder
// holds the frames its table lists and its two lists alone.

#include "testing/Regressions.h"
#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"

#include <Playback.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Far above what any row takes (well under a second each, an animated PNG
// playing twice), so that only a hang reaches it, also on a slow machine.
const std::chrono::seconds kTimeLimit(60);

class RegressionProcess : public testing::TestWithParam<Regression> {
};

TEST_P(RegressionProcess, NeitherCrashesNorHangs)
{
	const Regression& regression = GetParam();
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("input.mng");
	Bytes data = RegressionInput(regression);
	ASSERT_TRUE(WriteFileBytes(input, data));

	std::string frames = directory.Child("frames");
	std::string animation = directory.Child("output.apng");
	const std::vector<std::vector<std::string>> kRuns = {
		{ "--identify", "-v", input },
		{ input, directory.Child("output.png") },
		{ "--format", "bits", input, directory.Child("output.bits") },
		{ "--frames", frames, input },
		{ input, animation },
	};
	for (const std::vector<std::string>& arguments : kRuns) {
		ProgramRun run;
		run.arguments = arguments;
		run.timeout = kTimeLimit;
		ProgramOutcome outcome = RunProgram(BuildPath("kaviron"), run);
		EXPECT_TRUE(outcome.ExitedWith(0) || outcome.ExitedWith(1))
			<< arguments[0] << ": " << outcome.Describe();
	}

	// The frames written are no more than the playback's bound, each
	// listed, none left half-written; the animated PNG holds no more.
	std::string table;
	std::vector<std::string> listed;
	if (ReadWholeFile(frames + "/input.frames.tsv", &table)) {
		for (const std::string& line : Lines(table))
			listed.push_back(line.substr(line.find('\t') + 1));
	}
	std::vector<std::string> present;
	std::istringstream listing(DirectoryListing(frames));
	for (std::string name; listing >> name;)
		present.push_back(name);
	uint64 bound = PlaybackFrameBound(data.size());
	EXPECT_LE(present.size(), bound + 2);
	for (const std::string& name : present) {
		EXPECT_TRUE(name == "input.frames.tsv" || name == "input.ffconcat"
			|| std::find_if(listed.begin(), listed.end(),
			[&](const std::string& line) {
				return line.compare(0, name.size() + 1, name + "\t") == 0;
			}) != listed.end()) << name;
	}
	Bytes written = ReadFileBytes(animation);
	size_t controls = 0;
	for (const ChunkPlace& chunk : ListChunks(written))
		controls += chunk.type == "fcTL";
	EXPECT_LE(controls, bound);
}

INSTANTIATE_TEST_SUITE_P(Table, RegressionProcess,
	testing::ValuesIn(ImageRegressions()),
	[](const testing::TestParamInfo<Regression>& info) {
		return std::string(info.param.name);
	});

}	// namespace
