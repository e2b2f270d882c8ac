// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The host's --info: what it prints of the add-on, and how it refuses
// add-ons whose exported data is missing or malformed.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The host with these arguments.
// The lines of want, one after another, somewhere in text.
::testing::AssertionResult HoldsBlock(const std::string& text,
	const std::vector<std::string>& want)
{
	std::vector<std::string> lines = Lines(text);
	for (size_t start = 0; start + want.size() <= lines.size(); start++) {
		if (std::equal(want.begin(), want.end(), lines.begin() + start))
			return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "the lines are not there together"
		" in:\n" << text;
}


TEST(HostInfo, PrintsTheAddOnsNameVersionAndTables)
{
	ProgramOutcome outcome = Host({ "--info" });
	ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	EXPECT_EQ(outcome.errors, "");
	EXPECT_TRUE(HoldsBlock(outcome.output, {
		"name:     Kaviron",
		"info:     libmng Version: 1.0.8",
		"version:  1.08",
		"input formats:",
		"  type 'mng '  group 'bits'  quality 0.50  capability 0.60"
			"  image/x-jng  \"MNG File format\"",
		"  type 'mng '  group 'bits'  quality 0.50  capability 0.60"
			"  video/x-mng  \"MNG File format\"",
		"output formats:",
		"  type 'bits'  group 'bits'  quality 0.40  capability 0.70"
			"  image/x-be-bitmap  \"Be Bitmap Format\"",
	}));
	// The default add-on is the one beside the host.
	EXPECT_TRUE(HoldsBlock(outcome.output,
		{ "add-on:   " + BuildPath("Kaviron.so") }));
}

TEST(HostInfo, TakesAnotherAddOnByPath)
{
	std::string path = BuildPath("tests/addons/sound.so");
	ProgramOutcome outcome = Host({ "--addon", path, "--info" });
	ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	EXPECT_EQ(outcome.errors, "");
	EXPECT_TRUE(HoldsBlock(outcome.output, {
		"add-on:   " + path,
		"name:     Sample",
		"info:     A sample translator",
		"version:  2.50",
		"input formats:",
		"  type 'samp'  group 'bits'  quality 0.50  capability 0.50"
			"  image/x-sample  \"Sample format\"",
		"output formats:",
	}));
}

TEST(HostInfo, RefusesAnAddOnWithMissingOrMalformedData)
{
	struct BrokenCase {
		const char* addOn;		// in build/tests/addons
		const char* message;	// what the one line on stderr must hold
	};
	const BrokenCase kCases[] = {
		{ "no_version.so", "does not export translatorVersion" },
		{ "no_output_formats.so", "does not export outputFormats" },
		// A function where the text should be is not the text.
		{ "name_is_function.so", "does not export translatorName" },
		{ "wide_version.so", "translatorVersion is not a 32-bit integer" },
		{ "name_without_nul.so",
			"translatorName is not a NUL-terminated text" },
		{ "table_without_end.so",
			"inputFormats has no all-zero record at its end" },
		{ "mime_without_nul.so",
			"inputFormats record 0 has a MIME type or name without its NUL" },
		{ "end_not_all_zero.so",
			"outputFormats ends with a record that is not all zero" },
	};
	for (const BrokenCase& entry : kCases) {
		SCOPED_TRACE(entry.addOn);
		ProgramOutcome outcome = Host({ "--addon",
			BuildPath(std::string("tests/addons/") + entry.addOn), "--info" });
		EXPECT_NE(outcome.ExitCode(), 0);
		EXPECT_FALSE(outcome.killed);
		EXPECT_EQ(outcome.output, "");
		std::vector<std::string> lines = Lines(outcome.errors);
		ASSERT_EQ(lines.size(), 1u) << outcome.errors;
		EXPECT_EQ(lines[0].compare(0, 9, "kaviron: "), 0) << lines[0];
		EXPECT_NE(lines[0].find(entry.message), std::string::npos)
			<< lines[0];
	}
}

TEST(HostInfo, SaysWhenTheAddOnPathDoesNotExist)
{
	std::string path = BuildPath("tests/addons/absent.so");
	ProgramOutcome outcome = Host({ "--addon", path, "--info" });
	EXPECT_NE(outcome.ExitCode(), 0);
	EXPECT_FALSE(outcome.killed);
	EXPECT_EQ(outcome.output, "");
	std::vector<std::string> lines = Lines(outcome.errors);
	ASSERT_EQ(lines.size(), 1u) << outcome.errors;
	EXPECT_NE(lines[0].find("cannot load " + path), std::string::npos)
		<< lines[0];
	EXPECT_NE(lines[0].find("No such file"), std::string::npos) << lines[0];
}

}	// namespace
