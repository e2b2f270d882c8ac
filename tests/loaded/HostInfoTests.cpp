// The host's --info: what it prints of the add-on, and how it refuses
// add-ons whose exported data is missing or malformed.

#include "fixtures/Paths.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
	bool killed = false;	// did not end by itself in time
	int status = 0;			// the wait status
	std::string output;
	std::string errors;

	bool ExitedWith(int code) const
	{
		return !killed && WIFEXITED(status) && WEXITSTATUS(status) == code;
	}
	int ExitCode() const
	{
		return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};

// Runs arguments[0] with the rest as its arguments and /dev/null as its
// input, capturing its output and errors; killed after timeout.
Outcome RunProgram(const std::vector<std::string>& arguments,
	std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
	using Clock = std::chrono::steady_clock;
	Outcome outcome;
	int output[2], errors[2];
	if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
		outcome.errors = std::string("pipe: ") + strerror(errno);
		outcome.killed = true;
		return outcome;
	}
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);

	fflush(NULL);
	pid_t child = fork();
	if (child == 0) {
		int in = open("/dev/null", O_RDONLY);
		dup2(in, STDIN_FILENO);
		dup2(output[1], STDOUT_FILENO);
		dup2(errors[1], STDERR_FILENO);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(output[1]);
	close(errors[1]);

	Clock::time_point deadline = Clock::now() + timeout;
	auto remaining = [&]() {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - Clock::now()).count();
		return left > 0 ? (int)left : 0;
	};
	struct pollfd streams[2] = { { output[0], POLLIN, 0 },
		{ errors[0], POLLIN, 0 } };
	std::string* texts[2] = { &outcome.output, &outcome.errors };
	int openStreams = 2;
	while (openStreams > 0 && remaining() > 0) {
		if (poll(streams, 2, remaining()) < 0 && errno != EINTR)
			break;
		for (int i = 0; i < 2; i++) {
			if (streams[i].fd < 0 || streams[i].revents == 0)
				continue;
			char buffer[4096];
			ssize_t got = read(streams[i].fd, buffer, sizeof(buffer));
			if (got > 0) {
				texts[i]->append(buffer, got);
			} else if (got == 0 || errno != EINTR) {
				close(streams[i].fd);
				streams[i].fd = -1;
				openStreams--;
			}
		}
	}
	for (const struct pollfd& stream : streams) {
		if (stream.fd >= 0)
			close(stream.fd);
	}

	while (true) {
		pid_t done = waitpid(child, &outcome.status, WNOHANG);
		if (done == child || (done < 0 && errno != EINTR))
			break;
		if (Clock::now() >= deadline) {
			kill(child, SIGKILL);
			outcome.killed = true;
			while (waitpid(child, &outcome.status, 0) < 0 && errno == EINTR) {
			}
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return outcome;
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line))
		lines.push_back(line);
	return lines;
}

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
	Outcome outcome = RunProgram({ BuildPath("translate"), "--info" });
	ASSERT_TRUE(outcome.ExitedWith(0)) << "wait status " << outcome.status
		<< "\n" << outcome.errors;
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
	Outcome outcome = RunProgram({ BuildPath("translate"), "--addon", path,
		"--info" });
	ASSERT_TRUE(outcome.ExitedWith(0)) << "wait status " << outcome.status
		<< "\n" << outcome.errors;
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
		Outcome outcome = RunProgram({ BuildPath("translate"), "--addon",
			BuildPath(std::string("tests/addons/") + entry.addOn), "--info" });
		EXPECT_NE(outcome.ExitCode(), 0);
		EXPECT_FALSE(outcome.killed);
		EXPECT_EQ(outcome.output, "");
		std::vector<std::string> lines = Lines(outcome.errors);
		ASSERT_EQ(lines.size(), 1u) << outcome.errors;
		EXPECT_EQ(lines[0].compare(0, 11, "translate: "), 0) << lines[0];
		EXPECT_NE(lines[0].find(entry.message), std::string::npos)
			<< lines[0];
	}
}

TEST(HostInfo, SaysWhenTheAddOnPathDoesNotExist)
{
	std::string path = BuildPath("tests/addons/absent.so");
	Outcome outcome = RunProgram({ BuildPath("translate"), "--addon", path,
		"--info" });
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
