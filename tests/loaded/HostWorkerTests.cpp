// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The decode workers as kaviron uses them: a decoder that crashes,
// loops, allocates without end or breaks out of its confinement fails its
// own file with one line, and the run goes on; and, watched by strace,
// a worker opens, connects and runs nothing once its filter is in place.

#include "testing/Files.h"
#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "testing/Streams.h"
#include "HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Hostile()
{
	return BuildPath("tests/addons/hostile.so");
}

const char kFiltered[] = "the decoder was stopped by its confinement: it made"
	" a system call it may not make (SIGSYS)";

// Each trigger of the hostile add-on and the line its file gets, under the
// limits of LimitedHost.
const struct HostileCase {
	const char* word;
	const char* line;
} kHostileCases[] = {
	{ "crash", "the decoder crashed: SIGSEGV" },
	{ "spin", "the decoder was stopped at its limit of 2 s of processor time" },
	{ "allocate", "the decoder was stopped at its memory limit of 256 MiB" },
	{ "open", kFiltered },
	{ "connect", kFiltered },
	{ "exec", kFiltered },
};

// kaviron with 2 s of processor time and 256 MiB of data (ulimit -t and
// -d, which its workers inherit and never raise), so that the loop and the
// allocation end soon.
ProgramOutcome LimitedHost(const std::vector<std::string>& arguments)
{
	ProgramRun run;
	run.arguments = { "-c", "ulimit -t 2 && ulimit -d 262144 && exec \"$@\"",
		"sh", Translate() };
	run.arguments.insert(run.arguments.end(), arguments.begin(),
		arguments.end());
	run.timeout = std::chrono::seconds(60);
	return RunProgram("/bin/sh", run);
}

std::string HostileFile(const TemporaryDirectory& files, const std::string& word)
{
	std::string path = files.Child(word + ".hostile");
	EXPECT_TRUE(WriteWholeFile(path, "KAVIRON-HOSTILE " + word + "\n"));
	return path;
}

// A small JNG with alpha: libjpeg and the alpha's zlib at work.
Bytes PhotoJNG()
{
	JNGImage image(5, 4, kJNGColourAlpha);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint8_t)(x * 40 + y * 20 + channel * 60);
	};
	image.alphaGenerator = [](uint32_t x, uint32_t y) {
		return (uint16_t)(255 - x * 30 - y * 10);
	};
	return BuildJNG(image).stream;
}

std::vector<std::string> SortedLines(const std::string& text)
{
	std::vector<std::string> lines = Lines(text);
	std::sort(lines.begin(), lines.end());
	return lines;
}


TEST(HostWorker, EachHostileFileFailsAloneAndTheBatchGoesOn)
{
	TemporaryDirectory files;
	std::vector<std::string> inputs = { HostileFile(files, "fine") };
	std::vector<std::string> expected;
	for (const HostileCase& test : kHostileCases) {
		inputs.push_back(HostileFile(files, test.word));
		expected.push_back("kaviron: " + inputs.back() + ": " + test.line);
	}
	inputs.push_back(HostileFile(files, "good"));
	std::string out = files.Child("out");
	std::vector<std::string> arguments = { "--addon", Hostile(), "-o", out };
	arguments.insert(arguments.end(), inputs.begin(), inputs.end());

	ProgramOutcome batch = LimitedHost(arguments);
	EXPECT_TRUE(batch.ExitedWith(1)) << batch.Describe();
	expected.push_back("kaviron: converted 2 of 8 files; 6 failed");
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(SortedLines(batch.errors), expected) << batch.errors;
	// Nothing of a failed file is left, half written or whole.
	EXPECT_EQ(DirectoryListing(out), "fine.png good.png");
}

TEST(HostWorker, AHostileFileFailsItsOwnCommandOnly)
{
	TemporaryDirectory files;
	std::string good = HostileFile(files, "good");
	for (const HostileCase& test : kHostileCases) {
		SCOPED_TRACE(test.word);
		std::string input = HostileFile(files, test.word);
		std::string line = "kaviron: " + input + ": " + test.line + "\n";

		std::string output = files.Child(std::string(test.word) + ".bits");
		ProgramOutcome single = LimitedHost({ "--addon", Hostile(), input,
			output });
		EXPECT_TRUE(single.ExitedWith(1)) << single.Describe();
		EXPECT_EQ(single.errors, line);

		ProgramOutcome identify = LimitedHost({ "--addon", Hostile(),
			"--identify", input, good });
		EXPECT_TRUE(identify.ExitedWith(1)) << identify.Describe();
		EXPECT_EQ(identify.errors, line);
		EXPECT_EQ(identify.output.find(good + ": type 'host'"), 0u)
			<< identify.output;
	}
	EXPECT_EQ(DirectoryListing(files.Path()), "allocate.hostile"
		" connect.hostile crash.hostile exec.hostile good.hostile"
		" open.hostile spin.hostile");
}

// A decoder that dies with the start of its bitmap written: a bits file
// takes the worker's pieces as they come, and none of them is left, nor
// is an older file of that name changed.
TEST(HostWorker, NothingOfAHalfWrittenStillIsLeft)
{
	TemporaryDirectory files;
	std::string input = HostileFile(files, "half");
	std::string line = "kaviron: " + input + ": the decoder crashed: SIGSEGV\n";
	std::string old = files.Child("old.bits");
	ASSERT_TRUE(WriteFileBytes(old, Bytes{ 'o', 'l', 'd' }));
	for (const char* name : { "new.bits", "old.bits", "new.png" }) {
		SCOPED_TRACE(name);
		ProgramOutcome single = Host({ "--addon", Hostile(), input,
			files.Child(name) });
		EXPECT_TRUE(single.ExitedWith(1)) << single.Describe();
		EXPECT_EQ(single.errors, line);
	}
	EXPECT_EQ(DirectoryListing(files.Path()), "half.hostile old.bits");
	EXPECT_EQ(FileContent(old), "old");
}

TEST(HostWorker, WhatADecoderPrintsArrivesAsText)
{
	TemporaryDirectory files;
	std::string input = HostileFile(files, "print");
	ProgramOutcome identify = Host({ "--addon", Hostile(), "--identify",
		input });
	EXPECT_TRUE(identify.ExitedWith(0)) << identify.Describe();
	// A terminal would take the escape and the bell as commands.
	EXPECT_EQ(identify.errors, "[31mred and plain\n");
	EXPECT_EQ(identify.output.find(input + ": type 'host'"), 0u);
}


// One line of strace -f's log: the thread, and the system call it makes
// or finishes.
struct TracedCall {
	int thread = 0;
	std::string call;
	bool resumed = false;	// "<... call resumed>"
	long result = -1;		// after " = ", when the line has it
	std::string text;
};

TracedCall ParseTraceLine(const std::string& line)
{
	TracedCall traced;
	traced.text = line;
	std::istringstream words(line);
	words >> traced.thread;
	std::string rest;
	std::getline(words, rest);
	size_t start = rest.find_first_not_of(' ');
	rest = start == std::string::npos ? "" : rest.substr(start);
	if (rest.compare(0, 5, "<... ") == 0) {
		traced.resumed = true;
		traced.call = rest.substr(5, rest.find(' ', 5) - 5);
	} else {
		traced.call = rest.substr(0, rest.find('('));
	}
	size_t equals = rest.rfind(") = ");
	if (equals != std::string::npos)
		traced.result = strtol(rest.c_str() + equals + 4, NULL, 10);
	return traced;
}

// What a log shows of the workers: the threads that installed a filter or
// were made by one that had, and the calls they made after it that they
// may not make.
struct Confinement {
	std::set<int> confined;
	int readsAfterFilter = 0;
	std::vector<std::string> forbidden;
};

Confinement ReadTrace(const std::string& log)
{
	const std::set<std::string> kForbidden = { "open", "openat", "openat2",
		"connect", "socket", "execve", "execveat" };
	Confinement seen;
	for (const std::string& line : Lines(log)) {
		TracedCall traced = ParseTraceLine(line);
		bool confined = seen.confined.count(traced.thread) == 1;
		// A filter put in place (its result may come on a later line);
		// libseccomp's probes pass none.
		if (!traced.resumed && traced.call == "seccomp"
			&& line.find("SECCOMP_SET_MODE_FILTER") != std::string::npos
			&& line.find("{len=") != std::string::npos) {
			seen.confined.insert(traced.thread);
			continue;
		}
		if (!confined)
			continue;
		if ((traced.call == "clone" || traced.call == "clone3")
			&& traced.result > 0) {
			seen.confined.insert((int)traced.result);
		}
		if (!traced.resumed && traced.call == "pread64")
			seen.readsAfterFilter++;
		if (!traced.resumed && kForbidden.count(traced.call) == 1)
			seen.forbidden.push_back(line);
	}
	return seen;
}

// kaviron's run under strace -f, its log in log.
ProgramOutcome Traced(const std::string& log,
	const std::vector<std::string>& arguments)
{
	ProgramRun run;
	run.arguments = { "-f", "-o", log, Translate() };
	run.arguments.insert(run.arguments.end(), arguments.begin(),
		arguments.end());
	run.timeout = std::chrono::seconds(60);
	return RunProgram("/usr/bin/strace", run);
}

TEST(HostWorker, NothingIsOpenedConnectedOrRunOnceTheFilterIsIn)
{
	ProgramOutcome probe = RunProgram("/usr/bin/strace",
		{ "-f", "-o", "/dev/null", "/bin/true" });
	if (!probe.ExitedWith(0)) {
		GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted"
			" or strace is missing): " << probe.Describe() << probe.errors;
	}
	TemporaryDirectory files;
	std::string log = files.Child("trace");

	// The log shows a call the filter stops, made and killed.
	std::string hostile = HostileFile(files, "open");
	ProgramOutcome stopped = Traced(log, { "--addon", Hostile(), "--identify",
		hostile });
	EXPECT_TRUE(stopped.ExitedWith(1)) << stopped.Describe();
	Confinement caught = ReadTrace(FileContent(log));
	ASSERT_EQ(caught.forbidden.size(), 1u);
	EXPECT_NE(caught.forbidden[0].find("/etc/hostname"), std::string::npos)
		<< caught.forbidden[0];

	std::string animation = files.Child("animation.mng");
	ASSERT_TRUE(WriteFileBytes(animation, AnimatedMNG(6, 4, 3, 100)));
	std::string photo = files.Child("photo.jng");
	ASSERT_TRUE(WriteFileBytes(photo, PhotoJNG()));

	// Every kind of request: identify and a playback's summary, stills
	// of both formats, one frame, the animated outputs, the frames.
	const std::vector<std::vector<std::string>> commands = {
		{ "--identify", "-v", animation, photo },
		{ animation, files.Child("animation.png") },
		{ photo, files.Child("photo.bits") },
		{ "--frame", "2", animation, files.Child("second.png") },
		{ "--animate", animation, files.Child("animated.png") },
		{ animation, files.Child("animated.webp") },
		{ animation, files.Child("animated.gif") },
		{ "--frames", files.Child("frames"), animation },
		{ "-o", files.Child("batch"), animation, photo },
	};
	for (const std::vector<std::string>& command : commands) {
		SCOPED_TRACE(command[0]);
		ProgramOutcome traced = Traced(log, command);
		ASSERT_TRUE(traced.ExitedWith(0)) << traced.Describe()
			<< traced.errors;
		Confinement seen = ReadTrace(FileContent(log));
		EXPECT_FALSE(seen.confined.empty()) << "no worker installed a filter";
		EXPECT_GT(seen.readsAfterFilter, 0) << "no input read after a filter";
		EXPECT_TRUE(seen.forbidden.empty())
			<< "after the filter: " << seen.forbidden.front();
	}
}

}	// namespace
