// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The settings file across the add-on's life, through the built images
// only: each case loads build/Kaviron.so with dlopen in a child process of
// its own with its own HOME, may toggle the option through the panel that
// MakeConfig builds, and unloads it with dlclose; the parent then looks at
// the file. The same file drives PNG acceptance in the host.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"
#include "InstalledForEveryone.h"

#include <Message.h>
#include <Rect.h>
#include <TranslatorAddOn.h>
#include <View.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char kSavedOn[] = "#Kaviron settings version 1.08\nhandlePNG = 1\n";
const char kSavedOff[] = "#Kaviron settings version 1.08\nhandlePNG = 0\n";

// The check box's message.
const uint32 kToggleMessage = 0x74677067;	// 'tgpg'

// How the child ends; anything but kChildDone is a failure to report.
enum {
	kChildDone = 0,
	kChildNoAddOn = 10,
	kChildStillLoaded = 11,
	kChildNoUser = 12,
	kChildNoMakeConfig = 13,
	kChildNoView = 14
};

const char* ChildFailure(int code)
{
	switch (code) {
		case kChildDone: return "done";
		case kChildNoAddOn: return "dlopen failed";
		case kChildStillLoaded: return "still loaded after dlclose";
		case kChildNoUser: return "could not become the other user";
		case kChildNoMakeConfig: return "no MakeConfig";
		case kChildNoView: return "MakeConfig gave no view";
		default: return "died";
	}
}

struct Cycle {
	int toggles = 0;
	// As root, run the child as kOtherUser, to whom the test gave the home.
	bool asOtherUser = false;
	// The add-on the child loads: the other user's from a tree it can reach.
	std::string addOn = BuildPath("Kaviron.so");
};

// Loads the add-on, toggles the option, unloads it; only in the child,
// whose exit code it gives.
int RunChild(const std::string& home, const Cycle& cycle)
{
	if (cycle.asOtherUser && !BecomeUser(kOtherUser, kOtherGroup))
		return kChildNoUser;
	setenv("HOME", home.c_str(), 1);
	unsetenv("XDG_CONFIG_HOME");

	const std::string& addOn = cycle.addOn;
	void* image = dlopen(addOn.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (image == NULL)
		return kChildNoAddOn;
	if (cycle.toggles > 0) {
		auto makeConfig = reinterpret_cast<decltype(&MakeConfig)>(
			dlsym(image, "MakeConfig"));
		if (makeConfig == NULL)
			return kChildNoMakeConfig;
		BView* view = NULL;
		BRect extent;
		if (makeConfig(NULL, &view, &extent) != B_OK || view == NULL)
			return kChildNoView;
		for (int i = 0; i < cycle.toggles; i++) {
			BMessage toggle(kToggleMessage);
			view->MessageReceived(&toggle);
		}
		delete view;
	}
	dlclose(image);
	// The saver runs in dlclose only if the image really went.
	if (dlopen(addOn.c_str(), RTLD_NOW | RTLD_NOLOAD) != NULL)
		return kChildStillLoaded;
	return kChildDone;
}

// The child's exit code (or -1), and what it printed on standard error.
int LoadAndUnload(const std::string& home, const Cycle& cycle,
	std::string* errors = NULL)
{
	ProgramOutcome outcome = RunInChild([&] { return RunChild(home, cycle); });
	if (errors != NULL)
		*errors = outcome.errors;
	return outcome.ExitCode();
}

struct FileState {
	bool exists = false;
	std::string content;
	ino_t node = 0;
	struct timespec modified = {};
};

FileState StateOf(const std::string& path)
{
	FileState state;
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return state;
	state.exists = true;
	state.node = info.st_ino;
	state.modified = info.st_mtim;
	ReadWholeFile(path, &state.content);
	return state;
}

// A home with a .config directory, and the settings path in it.
class SettingsHome : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fHome.Path().empty());
		fConfig = fHome.Child(".config");
		ASSERT_EQ(mkdir(fConfig.c_str(), 0700), 0);
		fSettings = fConfig + "/Kaviron_settings";
	}

	// Writes the settings file with an old time stamp, so that a rewrite
	// shows even within the same second.
	void WriteSettings(const std::string& content)
	{
		ASSERT_TRUE(WriteWholeFile(fSettings, content));
		struct timespec old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
		ASSERT_EQ(utimensat(AT_FDCWD, fSettings.c_str(), old, 0), 0);
	}

	// As root, gives the whole home to kOtherUser, for a child run as him.
	void GiveHomeToOtherUser()
	{
		for (const std::string& path : { fHome.Path(), fConfig, fSettings })
			lchown(path.c_str(), kOtherUser, kOtherGroup);
	}

	TemporaryDirectory fHome;
	std::string fConfig;
	std::string fSettings;
};

#define EXPECT_CHILD_DONE(code) \
	EXPECT_EQ(code, kChildDone) << ChildFailure(code)

TEST_F(SettingsHome, NothingChangedWritesNothing)
{
	// Not the form the saver writes, so any rewrite would show.
	WriteSettings("handlePNG=1\n");
	FileState before = StateOf(fSettings);
	std::string errors;
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), Cycle(), &errors));
	EXPECT_EQ(errors, "");

	FileState after = StateOf(fSettings);
	EXPECT_EQ(after.content, "handlePNG=1\n");
	EXPECT_EQ(after.node, before.node);
	EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
	EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
	EXPECT_EQ(DirectoryListing(fConfig), "Kaviron_settings");
}

TEST_F(SettingsHome, NoFileStaysNoFile)
{
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), Cycle()));
	EXPECT_EQ(DirectoryListing(fConfig), "");

	// Where there was no settings directory, the kits make it, as every
	// account has one on the platform; it stays empty.
	ASSERT_EQ(rmdir(fConfig.c_str()), 0);
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), Cycle()));
	EXPECT_EQ(DirectoryListing(fHome.Path()), ".config");
	EXPECT_EQ(DirectoryListing(fConfig), "");
}

TEST_F(SettingsHome, ComplaintsGoToStandardErrorAtLoad)
{
	WriteSettings("handlepng = 1\r\n= 0\nhandlePNG = 1\nhandlePNG = yes");
	std::string errors;
	Cycle cycle;
	cycle.toggles = 1;
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), cycle, &errors));
	EXPECT_EQ(errors,
		"unknown Kaviron setting: handlepng = 1\r\n"
		"unknown Kaviron settings line: = 0\n"
		"illegal setting in Kaviron settings:  yes");
	// The file said on; one toggle makes it off.
	EXPECT_EQ(StateOf(fSettings).content, kSavedOff);
}

TEST_F(SettingsHome, ToggledOptionIsWrittenAtUnload)
{
	struct ToggleCase {
		const char* name;
		const char* before;		// NULL: no file
		int toggles;
		const char* after;
	};
	const ToggleCase kCases[] = {
		{ "no file, one toggle", NULL, 1, kSavedOn },
		{ "on, one toggle", "handlePNG = 1\n", 1, kSavedOff },
		// Back to the old value, and still written.
		{ "on, two toggles", "handlePNG = 1\n", 2, kSavedOn },
		{ "a bad value, one toggle", "handlePNG = yes\n", 1, kSavedOn },
		{ "a longer file, three toggles",
			"# a comment that is longer than what replaces it\n"
			"handlePNG = 0\n", 3, kSavedOn },
	};
	for (const ToggleCase& entry : kCases) {
		SCOPED_TRACE(entry.name);
		unlink(fSettings.c_str());
		if (entry.before != NULL)
			WriteSettings(entry.before);
		Cycle cycle;
		cycle.toggles = entry.toggles;
		std::string errors;
		EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), cycle, &errors));
		EXPECT_EQ(StateOf(fSettings).content, entry.after);
		EXPECT_EQ(DirectoryListing(fConfig), "Kaviron_settings");
	}
}

TEST_F(SettingsHome, UnwritableDirectoryKeepsTheOldFile)
{
	WriteSettings("handlePNG = 0\n");
	FileState before = StateOf(fSettings);
	Cycle cycle;
	cycle.toggles = 1;
	// Root writes anywhere: the child runs as the owner of the home.
	cycle.asOtherUser = geteuid() == 0;
	if (cycle.asOtherUser) {
		GiveHomeToOtherUser();
		std::string failure;
		std::string tree = InstalledForEveryone(&failure);
		ASSERT_FALSE(tree.empty()) << failure;
		cycle.addOn = tree + kInstalledAddOn;
	}
	ASSERT_EQ(chmod(fConfig.c_str(), 0555), 0);

	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), cycle));

	FileState after = StateOf(fSettings);
	EXPECT_EQ(after.content, "handlePNG = 0\n");
	EXPECT_EQ(after.node, before.node);
	EXPECT_EQ(DirectoryListing(fConfig), "Kaviron_settings");
}

TEST_F(SettingsHome, ReadOnlyFileIsLeftAsItIs)
{
	WriteSettings("handlePNG = 0\n");
	ASSERT_EQ(chmod(fSettings.c_str(), 0444), 0);
	FileState before = StateOf(fSettings);
	Cycle cycle;
	cycle.toggles = 1;
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), cycle));

	FileState after = StateOf(fSettings);
	EXPECT_EQ(after.content, "handlePNG = 0\n");
	EXPECT_EQ(after.node, before.node);
	struct stat info;
	ASSERT_EQ(stat(fSettings.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0444u);
	EXPECT_EQ(DirectoryListing(fConfig), "Kaviron_settings");
}

TEST_F(SettingsHome, PlantedLinkIsNotFollowed)
{
	TemporaryDirectory elsewhere;
	std::string victim = elsewhere.Child("victim");
	ASSERT_TRUE(WriteWholeFile(victim, "handlePNG = 1\nprecious\n"));
	ASSERT_EQ(symlink(victim.c_str(), fSettings.c_str()), 0);

	// Read through the link, as any reader would: on, then toggled off.
	Cycle cycle;
	cycle.toggles = 1;
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), cycle));

	std::string content;
	ASSERT_TRUE(ReadWholeFile(victim, &content));
	EXPECT_EQ(content, "handlePNG = 1\nprecious\n");
	struct stat info;
	ASSERT_EQ(lstat(fSettings.c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(StateOf(fSettings).content, kSavedOff);
	EXPECT_EQ(DirectoryListing(fConfig), "Kaviron_settings");
}


// Runs a built program with its own HOME and no XDG_CONFIG_HOME.
ProgramOutcome RunWithHome(const std::string& path,
	const std::vector<std::string>& arguments, const std::string& home)
{
	return RunProgram(path, arguments,
		{ { "HOME", home.c_str() }, { "XDG_CONFIG_HOME", NULL } });
}

TEST_F(SettingsHome, DirectLaunchReadsTheFileAtStart)
{
	WriteSettings("bogus\nhandlePNG = 1\n");
	FileState before = StateOf(fSettings);
	ProgramOutcome launch = RunWithHome(BuildPath("Kaviron"), {}, fHome.Path());
	EXPECT_EQ(launch.ExitCode(), 0);
	EXPECT_EQ(launch.errors, "unknown Kaviron setting: bogus\n");
	FileState after = StateOf(fSettings);
	EXPECT_EQ(after.content, before.content);
	EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
	EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

TEST_F(SettingsHome, APipeInPlaceOfTheFileHoldsNothingUp)
{
	ASSERT_EQ(mkfifo(fSettings.c_str(), 0600), 0);
	// Every load of the add-on reads the settings, the host's too.
	ProgramOutcome version = RunWithHome(BuildPath("kaviron"),
		{ "--version" }, fHome.Path());
	EXPECT_TRUE(version.ExitedWith(0)) << version.Describe();
	EXPECT_EQ(version.errors, "");

	// Toggled, the option is not saved over the pipe.
	Cycle cycle;
	cycle.toggles = 1;
	std::string errors;
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), cycle, &errors));
	EXPECT_EQ(errors, "");
	struct stat info;
	ASSERT_EQ(lstat(fSettings.c_str(), &info), 0);
	EXPECT_TRUE(S_ISFIFO(info.st_mode));
	EXPECT_EQ(DirectoryListing(fConfig), "Kaviron_settings");
}


// A 2 x 2 RGBA PNG: red, half-transparent green; blue, grey.
Bytes TinyPNG()
{
	PNGImage image(2, 2, kPNGRGBA, 8);
	image.samples = {
		255, 0, 0, 255, 0, 255, 0, 128,
		0, 0, 255, 255, 100, 100, 100, 255,
	};
	return PNGStream(image);
}

// The bitmap stream of TinyPNG: the big-endian header, then blue, green,
// red and alpha per pixel.
std::string TinyPNGBits()
{
	const unsigned char kStream[] = {
		'b', 'i', 't', 's',
		0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0x3F, 0x80, 0, 0,
		0, 0, 0, 8,				// bytes per row
		0, 0, 0, 8,				// B_RGB32
		0, 0, 0, 16,			// data size
		0, 0, 255, 255, 0, 255, 0, 128,
		255, 0, 0, 255, 100, 100, 100, 255,
	};
	return std::string(reinterpret_cast<const char*>(kStream), sizeof(kStream));
}

TEST_F(SettingsHome, PNGIsTranslatedOnlyWhenTheFileSaysSo)
{
	TemporaryDirectory files;
	std::string input = files.Child("tiny.png");
	std::string bits = files.Child("tiny.bits");
	ASSERT_TRUE(WriteFileBytes(input, TinyPNG()));
	std::string translate = BuildPath("kaviron");

	// No file: the option is off and the stream is refused.
	ProgramOutcome refused = RunWithHome(translate, { "--identify", input },
		fHome.Path());
	EXPECT_NE(refused.ExitCode(), 0);
	EXPECT_EQ(refused.errors.find("MNG transing a PNG"), std::string::npos)
		<< refused.errors;
	EXPECT_EQ(refused.output, "");

	WriteSettings("handlePNG = 1\n");
	ProgramOutcome identified = RunWithHome(translate,
		{ "--identify", input }, fHome.Path());
	EXPECT_EQ(identified.ExitCode(), 0) << identified.errors;
	// The add-on's notice goes to standard error; standard output holds
	// the answer alone.
	EXPECT_EQ(identified.errors, "MNG transing a PNG\n");
	EXPECT_EQ(identified.output.find(input + ": type 'mng '"), 0u)
		<< identified.output;
	EXPECT_EQ(Lines(identified.output).size(), 1u) << identified.output;

	ProgramOutcome translated = RunWithHome(translate,
		{ "--format", "bits", input, bits }, fHome.Path());
	EXPECT_EQ(translated.ExitCode(), 0) << translated.errors;
	EXPECT_EQ(translated.errors.find("MNG transing a PNG\n"), 0u)
		<< translated.errors;
	EXPECT_EQ(translated.output, "");
	std::string stream;
	ASSERT_TRUE(ReadWholeFile(bits, &stream));
	EXPECT_EQ(stream, TinyPNGBits());

	// Reading the option never rewrites the file.
	EXPECT_EQ(StateOf(fSettings).content, "handlePNG = 1\n");
}

// The add-on's settings directory is made only by a run that may save a
// setting: the panel's. Every other run, in a home that is not there,
// leaves it not there.
TEST(HostSettingsFolder, OnlyThePanelMakesIt)
{
	TemporaryDirectory files;
	std::string sample = BuildPath("sample.mng");
	const struct {
		const char* what;
		std::vector<std::string> arguments;
		const char* keys;
		bool made;
	} kCases[] = {
		{ "--identify", { "--identify", sample }, "", false },
		{ "--list", { "--list" }, "", false },
		{ "--info", { "--info" }, "", false },
		{ "--version", { "--version" }, "", false },
		{ "a conversion", { sample, files.Child("still.png") }, "", false },
		{ "a batch", { "-o", files.Child("batch"), sample }, "", false },
		{ "--frames", { "--frames", files.Child("frames"), sample }, "",
			false },
		{ "--config --print", { "--config", "--print" }, "", false },
		{ "--config, clicked", { "--config" }, " q", true },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.what);
		TemporaryDirectory scratch;
		std::string home = scratch.Child("home");
		ProgramRun run;
		run.arguments = entry.arguments;
		run.environment = { { "HOME", home.c_str() },
			{ "XDG_CONFIG_HOME", NULL } };
		run.input = entry.keys;
		ProgramOutcome outcome = RunProgram(BuildPath("kaviron"), run);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		struct stat info;
		EXPECT_EQ(stat(home.c_str(), &info) == 0, entry.made);
		if (entry.made) {
			std::string content;
			EXPECT_TRUE(ReadWholeFile(home + "/.config/Kaviron_settings",
				&content));
			EXPECT_EQ(content, kSavedOn);
		}
	}
}

}	// namespace
