// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The add-on launched as a program: its about box, how it waits for the
// button, and that it leaves the settings file alone.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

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

const char kAboutText[] = "Kaviron - MNG version :1.0.8";
const char kButton[] = "[ Ok ]";


TEST(DirectLaunch, WithoutATerminalShowsItsTextAndExitsAtOnce)
{
	struct InputCase {
		const char* what;
		bool silentInput;	// else /dev/null
	};
	// The silent pipe never ends: a program that waited for a key would
	// still be running when the time is up.
	const InputCase kInputs[] = {
		{ "standard input /dev/null", false },
		{ "standard input a silent pipe", true },
	};
	for (const InputCase& entry : kInputs) {
		SCOPED_TRACE(entry.what);
		ProgramRun run;
		run.silentInput = entry.silentInput;
		run.timeout = std::chrono::seconds(10);
		ProgramOutcome outcome = RunProgram(BuildPath("Kaviron"), run);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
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

		ProgramRun run;
		run.environment = { { "HOME", home.Path().c_str() },
			{ "XDG_CONFIG_HOME", NULL } };
		run.timeout = std::chrono::seconds(10);
		ProgramOutcome outcome = RunProgram(BuildPath("Kaviron"), run);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		EXPECT_NE(outcome.output.find(kAboutText), std::string::npos);
		EXPECT_EQ(outcome.errors, entry.errors);

		std::map<std::string, std::string> after = Snapshot(home.Path());
		if (!entry.configDirectory) {
			// An empty home gains the settings directory every account has
			// on the platform, with nothing in it; the home's time changes
			// with it.
			EXPECT_EQ(DirectoryListing(config), "");
			after.erase("/.config");
			after.erase(".");
			before.erase(".");
		}
		EXPECT_EQ(after, before);
		EXPECT_EQ(FileContent(file),
			entry.settings != NULL ? entry.settings : kAbsentFile);
	}
}

}	// namespace
