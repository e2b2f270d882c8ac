// The settings file across the add-on's life, through the built images
// only: each case loads build/Kaviron.so with dlopen in a child process of
// its own with its own HOME, may toggle the option through the panel that
// MakeConfig builds, and unloads it with dlclose; the parent then looks at
// the file. The same file drives PNG acceptance in the host.

#include "fixtures/Paths.h"
#include "fixtures/TemporaryDirectory.h"

#include <Message.h>
#include <Rect.h>
#include <TranslatorAddOn.h>
#include <View.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

const char kSavedOn[] = "#Kaviron settings version 1.08\nhandlePNG = 1\n";
const char kSavedOff[] = "#Kaviron settings version 1.08\nhandlePNG = 0\n";

// The check box's message.
const uint32 kToggleMessage = 0x74677067;	// 'tgpg'

const uid_t kOtherUser = 65534;
const gid_t kOtherGroup = 65534;

// How the child ends; anything but kChildDone is a failure to report.
enum {
	kChildDone = 0,
	kChildNoAddOn = 10,
	kChildStillLoaded = 11,
	kChildNoUser = 12,
	kChildNoMakeConfig = 13,
	kChildNoView = 14,
	kChildNoStderr = 15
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
		case kChildNoStderr: return "could not redirect standard error";
		default: return "died";
	}
}

struct Cycle {
	int toggles = 0;
	// As root, run the child as kOtherUser, to whom the test gave the home.
	bool asOtherUser = false;
};

// Loads the add-on, toggles the option, unloads it; only in the child.
void RunChild(const std::string& home, const Cycle& cycle,
	const std::string& errorsPath)
{
	int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
	if (errors < 0 || dup2(errors, STDERR_FILENO) < 0)
		_exit(kChildNoStderr);
	close(errors);
	if (cycle.asOtherUser
		&& (setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0)) {
		_exit(kChildNoUser);
	}
	setenv("HOME", home.c_str(), 1);
	unsetenv("XDG_CONFIG_HOME");

	std::string addOn = BuildPath("Kaviron.so");
	void* image = dlopen(addOn.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (image == NULL)
		_exit(kChildNoAddOn);
	if (cycle.toggles > 0) {
		auto makeConfig = reinterpret_cast<translator_make_config_func>(
			dlsym(image, "MakeConfig"));
		if (makeConfig == NULL)
			_exit(kChildNoMakeConfig);
		BView* view = NULL;
		BRect extent;
		if (makeConfig(NULL, &view, &extent) != B_OK || view == NULL)
			_exit(kChildNoView);
		for (int i = 0; i < cycle.toggles; i++) {
			BMessage toggle(kToggleMessage);
			view->MessageReceived(&toggle);
		}
		delete view;
	}
	dlclose(image);
	// The saver runs in dlclose only if the image really went.
	if (dlopen(addOn.c_str(), RTLD_NOW | RTLD_NOLOAD) != NULL)
		_exit(kChildStillLoaded);
	fflush(stderr);
	_exit(kChildDone);
}

// The child's exit code (or -1), and what it printed on standard error.
int LoadAndUnload(const std::string& home, const Cycle& cycle,
	std::string* errors = NULL)
{
	TemporaryDirectory scratch;
	std::string errorsPath = scratch.Child("stderr");

	fflush(NULL);
	pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0)
		RunChild(home, cycle, errorsPath);
	int status;
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	if (errors != NULL)
		ReadWholeFile(errorsPath, errors);
	return WEXITSTATUS(status);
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

	// Nor is a settings directory made where there was none.
	ASSERT_EQ(rmdir(fConfig.c_str()), 0);
	EXPECT_CHILD_DONE(LoadAndUnload(fHome.Path(), Cycle()));
	EXPECT_EQ(DirectoryListing(fHome.Path()), "");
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
	if (cycle.asOtherUser)
		GiveHomeToOtherUser();
	ASSERT_EQ(chmod(fConfig.c_str(), 0555), 0);

	int code = LoadAndUnload(fHome.Path(), cycle);
	if (code == kChildNoAddOn && cycle.asOtherUser)
		GTEST_SKIP() << "the other user cannot read " << BuildPath("Kaviron.so");
	EXPECT_CHILD_DONE(code);

	FileState after = StateOf(fSettings);
	EXPECT_EQ(after.content, "handlePNG = 0\n");
	EXPECT_EQ(after.node, before.node);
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


// Runs a built program with its own HOME and no XDG_CONFIG_HOME, standard
// input empty; its exit code (or -1), standard output and error.
int RunProgram(const std::vector<std::string>& arguments,
	const std::string& home, std::string* output, std::string* errors)
{
	TemporaryDirectory scratch;
	std::string outputPath = scratch.Child("stdout");
	std::string errorsPath = scratch.Child("stderr");

	std::vector<std::string> environment;
	for (char** variable = environ; *variable != NULL; variable++) {
		if (strncmp(*variable, "HOME=", 5) != 0
			&& strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0) {
			environment.push_back(*variable);
		}
	}
	environment.push_back("HOME=" + home);
	std::vector<char*> envp;
	for (std::string& variable : environment)
		envp.push_back(&variable[0]);
	envp.push_back(NULL);
	std::vector<std::string> copies = arguments;
	std::vector<char*> argv;
	for (std::string& argument : copies)
		argv.push_back(&argument[0]);
	argv.push_back(NULL);

	fflush(NULL);
	pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0) {
		int input = open("/dev/null", O_RDONLY);
		int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
		int err = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
		if (input < 0 || out < 0 || err < 0 || dup2(input, STDIN_FILENO) < 0
			|| dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
			_exit(127);
		}
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	int status;
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	ReadWholeFile(outputPath, output);
	ReadWholeFile(errorsPath, errors);
	return WEXITSTATUS(status);
}

TEST_F(SettingsHome, DirectLaunchReadsTheFileAtStart)
{
	WriteSettings("bogus\nhandlePNG = 1\n");
	FileState before = StateOf(fSettings);
	std::string output, errors;
	EXPECT_EQ(RunProgram({ BuildPath("Kaviron") }, fHome.Path(), &output,
		&errors), 0);
	EXPECT_EQ(errors, "unknown Kaviron setting: bogus\n");
	FileState after = StateOf(fSettings);
	EXPECT_EQ(after.content, before.content);
	EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
	EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}


void AppendChunk(std::string* stream, const char* type, const std::string& data)
{
	auto append32 = [stream](uint32 value) {
		for (int shift = 24; shift >= 0; shift -= 8)
			*stream += (char)(value >> shift);
	};
	append32((uint32)data.size());
	std::string body = std::string(type, 4) + data;
	*stream += body;
	append32((uint32)crc32(0, reinterpret_cast<const Bytef*>(body.data()),
		body.size()));
}

// A 2 x 2 RGBA PNG: red, half-transparent green; blue, grey.
std::string TinyPNG()
{
	const unsigned char kRows[] = {
		0, 255, 0, 0, 255, 0, 255, 0, 128,
		0, 0, 0, 255, 255, 100, 100, 100, 255,
	};
	uLongf size = compressBound(sizeof(kRows));
	std::string compressed(size, '\0');
	compress(reinterpret_cast<Bytef*>(&compressed[0]), &size, kRows,
		sizeof(kRows));
	compressed.resize(size);

	std::string png = "\x89PNG\r\n\x1a\n";
	AppendChunk(&png, "IHDR",
		std::string("\0\0\0\2\0\0\0\2\x08\x06\0\0\0", 13));
	AppendChunk(&png, "IDAT", compressed);
	AppendChunk(&png, "IEND", "");
	return png;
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
	ASSERT_TRUE(WriteWholeFile(input, TinyPNG()));
	std::string translate = BuildPath("translate");
	std::string output, errors;

	// No file: the option is off and the stream is refused.
	EXPECT_NE(RunProgram({ translate, "--identify", input }, fHome.Path(),
		&output, &errors), 0);
	EXPECT_EQ(output.find("MNG transing a PNG"), std::string::npos) << output;

	WriteSettings("handlePNG = 1\n");
	EXPECT_EQ(RunProgram({ translate, "--identify", input }, fHome.Path(),
		&output, &errors), 0) << errors;
	EXPECT_EQ(output.find("MNG transing a PNG\n"), 0u) << output;

	EXPECT_EQ(RunProgram({ translate, "--format", "bits", input, bits },
		fHome.Path(), &output, &errors), 0) << errors;
	EXPECT_EQ(output.find("MNG transing a PNG\n"), 0u) << output;
	std::string stream;
	ASSERT_TRUE(ReadWholeFile(bits, &stream));
	EXPECT_EQ(stream, TinyPNGBits());

	// Reading the option never rewrites the file.
	EXPECT_EQ(StateOf(fSettings).content, "handlePNG = 1\n");
}

}	// namespace
