// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The progress line and what others print meanwhile: each in a child
// process, since the line takes the process's standard output and error
// over while it is shown.

#include "io/ProgressLine.h"

#include "fixtures/Process.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ProgressLine, PrintsOthersLinesWholeAboveItself)
{
	ProgramOutcome outcome = RunInChild([] {
		{
			ProgressLine line;
			if (!line.IsCapturing())
				return 1;
			line.Show("", "1 of 3");
			// As an add-on prints: a line to standard output, one to
			// standard error, and one still without its end.
			printf("to standard output\n");
			fflush(stdout);
			fprintf(stderr, "to standard error\n");
			printf("unended");
			fflush(stdout);
			line.Show("mine\n", "2 of 3");
		}
		printf("after, on standard output\n");
		fprintf(stderr, "after\n");
		return 0;
	});
	ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	EXPECT_EQ(outcome.output, "after, on standard output\n");
	// Split at each clearing of the progress line: what stood before it on
	// its line is a progress text alone, never joined to a printed line.
	// How many times it is drawn again depends on how the watching thread
	// meets the prints.
	const std::string& errors = outcome.errors;
	const std::string kClear = "\r\033[K";
	std::string lines;
	std::vector<std::string> shown;
	size_t start = 0;
	for (size_t clear; (clear = errors.find(kClear, start))
			!= std::string::npos; start = clear + kClear.size()) {
		std::string piece = errors.substr(start, clear - start);
		size_t end = piece.rfind('\n');
		end = end == std::string::npos ? 0 : end + 1;
		lines += piece.substr(0, end);
		shown.push_back(piece.substr(end));
	}
	lines += errors.substr(start);
	// What was printed before Show came before its line; the line left
	// unended waited for its end, which it got when the show was over.
	EXPECT_EQ(lines, "to standard output\nto standard error\nmine\n"
		"unended\nafter\n") << errors;
	ASSERT_GE(shown.size(), 3u) << errors;
	size_t second = std::find(shown.begin(), shown.end(), "2 of 3")
		- shown.begin();
	EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + second),
		std::vector<std::string>(std::max<size_t>(second, 1), "1 of 3"))
		<< errors;
	EXPECT_EQ(std::vector<std::string>(shown.begin() + second, shown.end()),
		std::vector<std::string>(2, "2 of 3")) << errors;
}

// Lines from several threads at once each arrive whole, and nothing is
// lost when the show ends right after them.
TEST(ProgressLine, TakesEveryLineOfSeveralThreads)
{
	const int kThreads = 4;
	const int kLines = 500;
	ProgramOutcome outcome = RunInChild([] {
		ProgressLine line;
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; t++) {
			threads.emplace_back([t, &line] {
				for (int i = 0; i < kLines; i++) {
					printf("thread %d line %d\n", t, i);
					line.Show("", "progress " + std::to_string(i));
				}
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		return 0;
	});
	ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	int counts[kThreads] = {};
	for (std::string text : Lines(outcome.errors)) {
		size_t clear;
		while ((clear = text.find("\r\033[K")) != std::string::npos)
			text.erase(0, clear + 4);
		if (text.compare(0, 9, "progress ") == 0 || text.empty())
			continue;
		int thread, number;
		ASSERT_EQ(sscanf(text.c_str(), "thread %d line %d", &thread, &number),
			2) << text;
		ASSERT_GE(thread, 0);
		ASSERT_LT(thread, kThreads);
		EXPECT_EQ(number, counts[thread]) << text;
		counts[thread]++;
	}
	for (int count : counts)
		EXPECT_EQ(count, kLines);
}

}	// namespace
