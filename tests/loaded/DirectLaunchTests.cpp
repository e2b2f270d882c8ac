// The add-on launched as a program: its about box, how it waits for the
// button, and that it leaves the settings file alone.

#include "fixtures/Paths.h"
#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Changes to the child's environment; a NULL value removes the name.
typedef std::vector<std::pair<std::string, const char*>> Environment;

void ApplyEnvironment(const Environment& environment)
{
	for (const auto& entry : environment) {
		if (entry.second != NULL)
			setenv(entry.first.c_str(), entry.second, 1);
		else
			unsetenv(entry.first.c_str());
	}
}

int RemainingMilliseconds(Clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		deadline - Clock::now()).count();
	return left > 0 ? (int)left : 0;
}

// Waits for child until deadline, then kills it: its wait status, and
// whether it had to be killed.
int Reap(pid_t child, Clock::time_point deadline, bool* killed)
{
	int status = 0;
	*killed = false;
	while (true) {
		pid_t done = waitpid(child, &status, WNOHANG);
		if (done == child || (done < 0 && errno != EINTR))
			return status;
		if (Clock::now() >= deadline) {
			kill(child, SIGKILL);
			*killed = true;
			while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
			}
			return status;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

struct Outcome {
	bool killed = false;	// did not end by itself in time
	int status = 0;			// the wait status
	std::string output;
	std::string errors;

	bool ExitedWith(int code) const
	{
		return !killed && WIFEXITED(status) && WEXITSTATUS(status) == code;
	}
};

// Standard input the program gets: /dev/null, or a pipe that stays open
// and silent for the whole run.
enum Input { kNullInput, kSilentPipe };

// Runs the program at path with no arguments, its output and errors
// captured; killed after timeout.
Outcome RunProgram(const std::string& path, Input input,
	const Environment& environment,
	std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
	Outcome outcome;
	int output[2], errors[2], silent[2] = { -1, -1 };
	if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0
		|| (input == kSilentPipe && pipe2(silent, O_CLOEXEC) != 0)) {
		outcome.errors = std::string("pipe: ") + strerror(errno);
		outcome.killed = true;
		return outcome;
	}
	fflush(NULL);
	pid_t child = fork();
	if (child == 0) {
		int in = input == kSilentPipe ? silent[0]
			: open("/dev/null", O_RDONLY);
		dup2(in, STDIN_FILENO);
		dup2(output[1], STDOUT_FILENO);
		dup2(errors[1], STDERR_FILENO);
		ApplyEnvironment(environment);
		execl(path.c_str(), path.c_str(), (char*)NULL);
		_exit(127);
	}
	close(output[1]);
	close(errors[1]);
	if (silent[0] >= 0)
		close(silent[0]);

	Clock::time_point deadline = Clock::now() + timeout;
	struct pollfd streams[2] = { { output[0], POLLIN, 0 },
		{ errors[0], POLLIN, 0 } };
	std::string* texts[2] = { &outcome.output, &outcome.errors };
	int openStreams = 2;
	while (openStreams > 0 && RemainingMilliseconds(deadline) > 0) {
		if (poll(streams, 2, RemainingMilliseconds(deadline)) < 0
			&& errno != EINTR) {
			break;
		}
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
	outcome.status = Reap(child, deadline, &outcome.killed);
	for (const struct pollfd& stream : streams) {
		if (stream.fd >= 0)
			close(stream.fd);
	}
	if (silent[1] >= 0)
		close(silent[1]);
	return outcome;
}

// A program on a pseudo-terminal of its own, as a person at a terminal
// runs it.
class TerminalProgram {
public:
	~TerminalProgram()
	{
		if (fChild > 0) {
			bool killed;
			Reap(fChild, Clock::now(), &killed);
		}
		if (fTerminal >= 0)
			close(fTerminal);
	}

	bool Start(const std::string& path)
	{
		fflush(NULL);
		fChild = forkpty(&fTerminal, NULL, NULL, NULL);
		if (fChild == 0) {
			execl(path.c_str(), path.c_str(), (char*)NULL);
			_exit(127);
		}
		return fChild > 0;
	}

	// Reads what the program shows until text has appeared; false when the
	// program closed the terminal or the time ran out first.
	bool ReadUntil(const std::string& text, std::chrono::milliseconds timeout)
	{
		Clock::time_point deadline = Clock::now() + timeout;
		while (fScreen.find(text) == std::string::npos) {
			if (!_ReadSome(deadline))
				return false;
		}
		return true;
	}

	void ReadToEnd(std::chrono::milliseconds timeout)
	{
		Clock::time_point deadline = Clock::now() + timeout;
		while (_ReadSome(deadline)) {
		}
	}

	bool IsRunning()
	{
		int status;
		return fChild > 0 && waitpid(fChild, &status, WNOHANG) == 0;
	}

	bool Type(const char* keys)
	{
		size_t length = strlen(keys);
		return write(fTerminal, keys, length) == (ssize_t)length;
	}

	// The wait status once the program has ended; killed when it does not
	// within timeout.
	int Wait(std::chrono::milliseconds timeout, bool* killed)
	{
		int status = Reap(fChild, Clock::now() + timeout, killed);
		fChild = -1;
		return status;
	}

	const std::string& Screen() const { return fScreen; }

private:
	bool _ReadSome(Clock::time_point deadline)
	{
		struct pollfd terminal = { fTerminal, POLLIN, 0 };
		int ready = poll(&terminal, 1, RemainingMilliseconds(deadline));
		if (ready < 0 && errno == EINTR)
			return true;
		if (ready <= 0)
			return false;
		char buffer[1024];
		ssize_t got = read(fTerminal, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			return true;
		// EIO: every descriptor of the terminal's other side is closed.
		if (got <= 0)
			return false;
		fScreen.append(buffer, got);
		return true;
	}

	pid_t fChild = -1;
	int fTerminal = -1;
	std::string fScreen;
};

// Every entry below root: its kind, size and modification time, to the
// nanosecond. A file written, or made and removed again, changes it.
void Snapshot(const std::string& root, const std::string& relative,
	std::map<std::string, std::string>* entries)
{
	std::string path = root + relative;
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return;
	(*entries)[relative.empty() ? "." : relative]
		= std::string(S_ISDIR(info.st_mode) ? "directory" : "file")
		+ " size " + std::to_string(info.st_size)
		+ " mtime " + std::to_string(info.st_mtim.tv_sec) + "."
		+ std::to_string(info.st_mtim.tv_nsec);
	if (!S_ISDIR(info.st_mode))
		return;
	DIR* directory = opendir(path.c_str());
	if (directory == NULL)
		return;
	while (struct dirent* entry = readdir(directory)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			Snapshot(root, relative + "/" + name, entries);
	}
	closedir(directory);
}

std::map<std::string, std::string> Snapshot(const std::string& root)
{
	std::map<std::string, std::string> entries;
	Snapshot(root, "", &entries);
	return entries;
}

// The file's bytes, or "(missing)".
std::string FileContent(const std::string& path)
{
	std::string content;
	return ReadWholeFile(path, &content) ? content : "(missing)";
}

const char kAboutText[] = "Kaviron - MNG version :1.0.8";
const char kButton[] = "[ Ok ]";


TEST(DirectLaunch, WithoutATerminalShowsItsTextAndExitsAtOnce)
{
	struct InputCase {
		const char* what;
		Input input;
	};
	// The silent pipe never ends: a program that waited for a key would
	// still be running when the time is up.
	const InputCase kInputs[] = {
		{ "standard input /dev/null", kNullInput },
		{ "standard input a silent pipe", kSilentPipe },
	};
	for (const InputCase& entry : kInputs) {
		SCOPED_TRACE(entry.what);
		Outcome outcome = RunProgram(BuildPath("Kaviron"), entry.input, {},
			std::chrono::seconds(10));
		EXPECT_TRUE(outcome.ExitedWith(0)) << "wait status " << outcome.status
			<< (outcome.killed ? ", killed when the time was up" : "");
		EXPECT_NE(outcome.output.find(kAboutText), std::string::npos)
			<< outcome.output;
		EXPECT_NE(outcome.output.find(kButton), std::string::npos)
			<< outcome.output;
		EXPECT_EQ(outcome.errors, "");
	}
}

TEST(DirectLaunch, AtATerminalWaitsForEnter)
{
	TerminalProgram program;
	ASSERT_TRUE(program.Start(BuildPath("Kaviron")));
	ASSERT_TRUE(program.ReadUntil(kButton, std::chrono::seconds(10)))
		<< program.Screen();
	EXPECT_NE(program.Screen().find(kAboutText), std::string::npos)
		<< program.Screen();

	// Shown, and left up until someone presses a key.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	ASSERT_TRUE(program.IsRunning()) << program.Screen();

	ASSERT_TRUE(program.Type("\r"));
	program.ReadToEnd(std::chrono::seconds(10));
	bool killed = false;
	int status = program.Wait(std::chrono::seconds(10), &killed);
	EXPECT_FALSE(killed) << "still running after Enter";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< "wait status " << status;
}

TEST(DirectLaunch, ReadsTheSettingsFileButNeverWritesIt)
{
	struct SettingsCase {
		const char* what;
		bool configDirectory;
		const char* settings;	// NULL: no settings file
		const char* errors;		// what the loader says of it
	};
	const SettingsCase kCases[] = {
		{ "a settings file", true,
			"#Kaviron settings version 1.08\nhandlePNG = 1\n", "" },
		// The loader's complaint shows that the file was read.
		{ "a settings file with a name it does not know", true,
			"handlepng = 1\n", "unknown Kaviron setting: handlepng = 1\n" },
		{ "a settings directory without the file", true, NULL, "" },
		{ "an empty home", false, NULL, "" },
	};
	for (const SettingsCase& entry : kCases) {
		SCOPED_TRACE(entry.what);
		TemporaryDirectory home;
		ASSERT_FALSE(home.Path().empty());
		std::string config = home.Path() + "/.config";
		std::string file = config + "/Kaviron_settings";
		if (entry.configDirectory) {
			ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
		}
		if (entry.settings != NULL) {
			ASSERT_TRUE(WriteWholeFile(file, entry.settings));
		}
		// Back-dated, so that a rewrite shows whatever the clock's grain.
		const struct timespec kLongAgo[2] = { { 1000000000, 0 },
			{ 1000000000, 0 } };
		for (const std::string& path : { file, config, home.Path() })
			utimensat(AT_FDCWD, path.c_str(), kLongAgo, 0);
		std::map<std::string, std::string> before = Snapshot(home.Path());

		Outcome outcome = RunProgram(BuildPath("Kaviron"), kNullInput,
			{ { "HOME", home.Path().c_str() }, { "XDG_CONFIG_HOME", NULL } },
			std::chrono::seconds(10));
		EXPECT_TRUE(outcome.ExitedWith(0)) << "wait status " << outcome.status;
		EXPECT_NE(outcome.output.find(kAboutText), std::string::npos);
		EXPECT_EQ(outcome.errors, entry.errors);

		EXPECT_EQ(Snapshot(home.Path()), before);
		EXPECT_EQ(FileContent(file),
			entry.settings != NULL ? entry.settings : "(missing)");
	}
}

}	// namespace
