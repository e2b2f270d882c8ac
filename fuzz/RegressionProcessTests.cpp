// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The regression table through the plain build, as a user meets it: each
// input is identified and converted by build/translate in a child process
// of its own, which must end by itself, in time, with the host's own exit
// status (0, or 1 for a file it refuses), never by a signal.

#include "Regressions.h"
#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Far above what any row takes (well under a second each), so that only a
// hang reaches it, also on a slow machine.
const std::chrono::seconds kTimeLimit(60);

class RegressionProcess : public testing::TestWithParam<Regression> {
};

TEST_P(RegressionProcess, NeitherCrashesNorHangs)
{
	const Regression& regression = GetParam();
	if (regression.target != kImageTargets)
		GTEST_SKIP() << "not an image";
	TemporaryDirectory directory;
	ASSERT_FALSE(directory.Path().empty());
	std::string input = directory.Child("input.mng");
	Bytes data = RegressionInput(regression);
	ASSERT_TRUE(WriteFileBytes(input, data));

	const std::vector<std::vector<std::string>> kRuns = {
		{ "--identify", input },
		{ input, directory.Child("output.png") },
		{ "--format", "bits", input, directory.Child("output.bits") },
	};
	for (const std::vector<std::string>& arguments : kRuns) {
		ProgramRun run;
		run.arguments = arguments;
		run.timeout = kTimeLimit;
		ProgramOutcome outcome = RunProgram(BuildPath("translate"), run);
		EXPECT_TRUE(outcome.ExitedWith(0) || outcome.ExitedWith(1))
			<< arguments[0] << ": " << outcome.Describe();
	}
}

INSTANTIATE_TEST_SUITE_P(Table, RegressionProcess,
	testing::ValuesIn(Regressions()),
	[](const testing::TestParamInfo<Regression>& info) {
		return std::string(info.param.name);
	});

}	// namespace
