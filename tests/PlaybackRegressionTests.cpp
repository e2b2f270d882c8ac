// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The regression table's inputs played whole by the plain build, each in a
// child process of its own: every hostile row ends by itself, in time,
// with a bounded, consistent run of frames and never more than two
// canvases.

#include "PlaybackRecording.h"
#include "testing/Regressions.h"
#include "fixtures/Process.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <chrono>
#include <string>

namespace {

// Far above what any row takes, so that only a hang reaches it.
const std::chrono::seconds kTimeLimit(60);

// Plays the row and prints what is wrong with the playback; in the child.
int CheckPlayback(const Regression& regression)
{
	Bytes stream = RegressionInput(regression);
	std::chrono::steady_clock::time_point start
		= std::chrono::steady_clock::now();
	Recording recording = Record(stream, false);
	double seconds = std::chrono::duration<double>(
		std::chrono::steady_clock::now() - start).count();
	const PlaybackResult& result = recording.result;
	printf("%s; in %.2f s\n", DescribeResult(result).c_str(), seconds);

	std::string problems = recording.Inconsistencies();
	if (result.frames > result.frameBound)
		problems += "past the frame bound; ";
	if (result.playTime > kMaxPlaybackTime)
		problems += "past the play-time ceiling; ";
	if (result.peakCanvases > 2)
		problems += "more than two canvases; ";
	if (result.end == kPlaybackRefused && result.error.empty())
		problems += "refused without a reason; ";
	printf("%s", problems.c_str());
	return problems.empty() ? 0 : 1;
}


class PlaybackRegression : public testing::TestWithParam<Regression> {
};

TEST_P(PlaybackRegression, EndsBounded)
{
	const Regression& regression = GetParam();
	ProgramOutcome outcome = RunInChild([&] {
		return CheckPlayback(regression);
	}, kTimeLimit);
	EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe() << "\n"
		<< outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Table, PlaybackRegression,
	testing::ValuesIn(ImageRegressions()),
	[](const testing::TestParamInfo<Regression>& info) {
		return std::string(info.param.name);
	});

}	// namespace
