// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The settings panel as the kit and the host see it: the view tree that
// MakeConfig hands over, clicks that reach the add-on and its settings file
// at unload, and `kaviron --config` on a pipe and in a real terminal.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "InstalledForEveryone.h"

#include <CheckBox.h>
#include <DataIO.h>
#include <Font.h>
#include <Message.h>
#include <StringView.h>
#include <TranslatorAddOn.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <png.h>

#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint32 kToggleMessage = 0x74677067;	// 'tgpg'

const char kSavedOn[] = "#Kaviron settings version 1.08\nhandlePNG = 1\n";
const char kSavedOff[] = "#Kaviron settings version 1.08\nhandlePNG = 0\n";
// Written by hand, so that a rewrite would show.
const char kHandWrittenOn[] = "handlePNG=1\n";

// The panel as `kaviron --config --print` shows it, with the option off.
const char kPanelOff[] =
	"+- Kaviron settings ---------------+\n"
	"| Kaviron                          |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"| Copyright 2004-2026 Trovane      |\n"
	"| libmng Version: 1.0.8            |\n"
	"|                                  |\n"
	"| [ ] Handle PNG files also?       |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"|                                  |\n"
	"+----------------------------------+\n";

std::string SettingsFile(const std::string& directory)
{
	return directory + "/Kaviron_settings";
}

// Runs a shell command line: its exit status, or -1 when it did not exit.
int Shell(const std::string& command)
{
	int status = system(command.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 2 by 2 RGBA PNG, made with libpng.
std::string SmallPNG()
{
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = 2;
	image.height = 2;
	image.format = PNG_FORMAT_RGBA;
	const uint8 pixels[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
		255, 255, 255, 128 };
	png_alloc_size_t size = 0;
	if (!png_image_write_to_memory(&image, NULL, &size, 0, pixels, 0, NULL))
		return std::string();
	std::string bytes(size, '\0');
	if (!png_image_write_to_memory(&image, &bytes[0], &size, 0, pixels, 0,
			NULL)) {
		return std::string();
	}
	bytes.resize(size);
	return bytes;
}

// The add-on loaded with dlopen, with a settings directory of the test's
// own: set before the load, which reads the file, and kept until the
// unload, which writes it.
class LoadedAddOn {
public:
	explicit LoadedAddOn(const std::string& settingsDirectory)
	{
		const char* old = getenv("XDG_CONFIG_HOME");
		fHadOldDirectory = old != NULL;
		if (old != NULL)
			fOldDirectory = old;
		setenv("XDG_CONFIG_HOME", settingsDirectory.c_str(), 1);

		fHandle = dlopen(BuildPath("Kaviron.so").c_str(),
			RTLD_NOW | RTLD_LOCAL);
		EXPECT_NE(fHandle, nullptr) << dlerror();
		if (fHandle == NULL)
			return;
		makeConfig = reinterpret_cast<decltype(&MakeConfig)>(
			dlsym(fHandle, "MakeConfig"));
		getConfigMessage = reinterpret_cast<decltype(&GetConfigMessage)>(
			dlsym(fHandle, "GetConfigMessage"));
		identify = reinterpret_cast<decltype(&Identify)>(
			dlsym(fHandle, "Identify"));
		EXPECT_TRUE(makeConfig != NULL && getConfigMessage != NULL
			&& identify != NULL);
	}

	~LoadedAddOn()
	{
		Unload();
	}

	bool IsLoaded() const
	{
		return fHandle != NULL && makeConfig != NULL
			&& getConfigMessage != NULL && identify != NULL;
	}

	void Unload()
	{
		if (fHandle != NULL) {
			dlclose(fHandle);
			fHandle = NULL;
			// Otherwise its static objects, and the saver, live on.
			void* still = dlopen(BuildPath("Kaviron.so").c_str(),
				RTLD_NOW | RTLD_NOLOAD);
			EXPECT_EQ(still, nullptr) << "the add-on did not unload";
			if (still != NULL)
				dlclose(still);
		}
		if (fHadOldDirectory)
			setenv("XDG_CONFIG_HOME", fOldDirectory.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		fHadOldDirectory = false;
	}

	// Whether Identify accepts the stream, in any format.
	bool Accepts(const std::string& stream)
	{
		BMemoryIO source(stream.data(), stream.size());
		translator_info info;
		memset(&info, 0, sizeof(info));
		return identify(&source, NULL, NULL, &info, 0) == B_OK;
	}

	decltype(&MakeConfig) makeConfig = NULL;
	decltype(&GetConfigMessage) getConfigMessage = NULL;
	decltype(&Identify) identify = NULL;

private:
	void* fHandle = NULL;
	bool fHadOldDirectory = false;
	std::string fOldDirectory;
};

// The add-on's panel in a window, as a host shows it.
class ShownPanel {
public:
	explicit ShownPanel(LoadedAddOn& addOn)
	{
		EXPECT_EQ(addOn.makeConfig(&fExtension, &fView, &fExtent), B_OK);
		fWindow = new BWindow(fExtent, "panel", B_TITLED_WINDOW, 0);
		if (fView != NULL)
			fWindow->AddChild(fView);
	}

	// The view's code is the add-on's: it goes before the add-on does.
	~ShownPanel()
	{
		fWindow->RemoveChild(fView);
		delete fView;
		delete fWindow;
	}

	BCheckBox* CheckBox() const
	{
		return fView != NULL ? dynamic_cast<BCheckBox*>(fView->ChildAt(3))
			: NULL;
	}

	void Click()
	{
		char space = B_SPACE;
		CheckBox()->KeyDown(&space, 1);
	}

private:
	BMessage fExtension;
	BView* fView = NULL;
	BRect fExtent;
	BWindow* fWindow;
};

// `kaviron --config` in a tmux pane of 80 by 24 on a server of its own,
// with a settings directory of the test's own. When the program ends, the
// pane records its exit status and the terminal's modes as it left them.
class TerminalPanel {
public:
	TerminalPanel(const TemporaryDirectory& directory,
		const std::string& settingsDirectory)
		:
		fDirectory(directory.Path()),
		fTmux("tmux -f /dev/null -S "
			+ ShellQuoted(directory.Child("tmux.socket")))
	{
		// No core file from the signals that would leave one.
		std::string script = "ulimit -c 0\n"
			"sh -c 'echo $$ > " + ShellQuoted(Child("pid"))
			+ "; exec env XDG_CONFIG_HOME=" + ShellQuoted(settingsDirectory)
			+ " " + ShellQuoted(BuildPath("kaviron")) + " --config'\n"
			"code=$?\n"
			"stty -a > " + ShellQuoted(Child("stty")) + "\n"
			"echo $code > " + ShellQuoted(Child("status")) + "\n";
		WriteWholeFile(Child("run.sh"), script);
		fStarted = Shell(fTmux + " new-session -d -x 80 -y 24 "
			+ ShellQuoted("sh " + ShellQuoted(Child("run.sh")))) == 0;
	}

	~TerminalPanel()
	{
		Shell(fTmux + " kill-server > /dev/null 2>&1");
	}

	bool Started() const { return fStarted; }

	std::string Screen() const
	{
		std::string screen;
		Shell(fTmux + " capture-pane -p > " + ShellQuoted(Child("screen")));
		ReadWholeFile(Child("screen"), &screen);
		return screen;
	}

	// Waits until the screen shows text; false after ten seconds.
	bool WaitForScreen(const std::string& text) const
	{
		return _WaitFor([&] {
			return Screen().find(text) != std::string::npos;
		});
	}

	// Waits until the check box shows the option on or off; a failure
	// shows the screen.
	testing::AssertionResult ShowsTheBox(bool on) const
	{
		const char* box = on ? "| [x] Handle PNG files also?"
			: "| [ ] Handle PNG files also?";
		if (WaitForScreen(box))
			return testing::AssertionSuccess();
		return testing::AssertionFailure() << "no \"" << box << "\" on\n"
			<< Screen();
	}

	void SendKeys(const std::string& keys) const
	{
		Shell(fTmux + " send-keys " + keys);
	}

	// The pane's new size: tmux tells the program with SIGWINCH.
	bool Resize(int columns, int rows) const
	{
		return Shell(fTmux + " resize-window -x " + std::to_string(columns)
			+ " -y " + std::to_string(rows)) == 0;
	}

	// Writes text to the pane's terminal as if the program had printed it.
	bool Print(const std::string& text) const
	{
		std::string terminal;
		Shell(fTmux + " display-message -p '#{pane_tty}' > "
			+ ShellQuoted(Child("tty")));
		if (!ReadWholeFile(Child("tty"), &terminal) || terminal.empty())
			return false;
		terminal.erase(terminal.find_last_not_of("\n") + 1);
		return WriteWholeFile(terminal, text);
	}

	void Signal(int signal) const
	{
		pid_t pid = atoi(FileContent(Child("pid")).c_str());
		if (pid > 0)
			kill(pid, signal);
	}

	// The program's exit status; -1 when it has not ended in ten seconds.
	int WaitForExit() const
	{
		std::string status;
		if (!_WaitFor([&] { return ReadWholeFile(Child("status"), &status)
				&& !status.empty(); })) {
			return -1;
		}
		return atoi(status.c_str());
	}

	// The terminal's modes after the program, as `stty -a` prints them.
	std::string Modes() const
	{
		return FileContent(Child("stty"));
	}

private:
	std::string Child(const std::string& name) const
	{
		return fDirectory + "/" + name;
	}

	template<typename Condition>
	bool _WaitFor(Condition condition) const
	{
		auto deadline = std::chrono::steady_clock::now()
			+ std::chrono::seconds(10);
		while (!condition()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return true;
	}

	std::string fDirectory;
	std::string fTmux;
	bool fStarted = false;
};

// Whether `stty -a` shows the modes of a terminal that reads lines: echo,
// line editing and signal keys on.
bool IsCooked(const std::string& modes)
{
	return std::regex_search(modes, std::regex("(^|\\s)icanon(\\s|$)"))
		&& std::regex_search(modes, std::regex("(^|\\s)echo(\\s|$)"))
		&& std::regex_search(modes, std::regex("(^|\\s)isig(\\s|$)"));
}

bool HaveTmux()
{
	return Shell("command -v tmux > /dev/null 2>&1") == 0;
}

}	// namespace


TEST(ConfigPanelTree, IsTheTreeTheKitExpects)
{
	TemporaryDirectory settings;
	LoadedAddOn addOn(settings.Path());
	ASSERT_TRUE(addOn.IsLoaded());

	BMessage extension(0x65787465);
	BView* view = NULL;
	BRect extent(1, 2, 3, 4);
	ASSERT_EQ(addOn.makeConfig(&extension, &view, &extent), B_OK);
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(extent, BRect(0, 0, 200, 200));
	EXPECT_EQ(extension.what, 0x65787465u);

	EXPECT_EQ(view->Frame(), BRect(0, 0, 200, 200));
	ASSERT_NE(view->Name(), nullptr);
	EXPECT_STREQ(view->Name(), "");
	EXPECT_EQ(view->ResizingMode(), 0x1234u);
	EXPECT_EQ(view->Flags(), 0u);
	ASSERT_NE(view->ViewUIColor(), nullptr);
	EXPECT_STREQ(view->ViewUIColor(), B_UI_PANEL_BACKGROUND_COLOR);
	EXPECT_EQ(view->Parent(), nullptr);
	EXPECT_EQ(dynamic_cast<BControl*>(view), nullptr);
	EXPECT_EQ(dynamic_cast<BStringView*>(view), nullptr);

	// Frames as the font model sizes the texts: 6 pixels a character, 7 in
	// bold, 12 a line.
	const struct {
		bool isCheckBox;
		const char* text;	// NULL: the maker's notice
		BRect frame;
		uint32 mode;
		uint32 flags;
		const BFont* font;
	} kChildren[] = {
		{ false, "Kaviron", BRect(8, 8, 57, 20), 0x1212, 0x20000000,
			be_bold_font },
		{ false, NULL, BRect(8, 50, 0, 62), 0x1212, 0x20000000,
			be_plain_font },
		{ false, "libmng Version: 1.0.8", BRect(8, 70, 134, 82), 0x1212,
			0x20000000, be_plain_font },
		{ true, "Handle PNG files also?", BRect(8, 90, 164, 102), 0x0202,
			0x22000000, be_plain_font },
	};
	ASSERT_EQ(view->CountChildren(), 4);
	for (int32 i = 0; i < 4; i++) {
		SCOPED_TRACE(testing::Message() << "child " << i);
		const auto& expected = kChildren[i];
		BView* child = view->ChildAt(i);
		BStringView* label = dynamic_cast<BStringView*>(child);
		BCheckBox* checkBox = dynamic_cast<BCheckBox*>(child);
		ASSERT_TRUE(expected.isCheckBox ? checkBox != NULL : label != NULL);
		ASSERT_NE(child->Name(), nullptr);
		EXPECT_STREQ(child->Name(), "");
		EXPECT_EQ(child->Parent(), view);
		EXPECT_EQ(child->CountChildren(), 0);
		EXPECT_EQ(child->ResizingMode(), expected.mode);
		EXPECT_EQ(child->Flags(), expected.flags);
		BFont font;
		child->GetFont(&font);
		EXPECT_EQ(font, *expected.font);

		const char* text = checkBox != NULL ? checkBox->Label() : label->Text();
		BRect frame = expected.frame;
		if (expected.text != NULL)
			EXPECT_STREQ(text, expected.text);
		else {
			EXPECT_NE(strstr(text, "Trovane"), nullptr) << text;
			EXPECT_TRUE(std::regex_search(text, std::regex("\\b(19|20)\\d\\d\\b")))
				<< text;
			frame.right = 8 + 6 * strlen(text);
		}
		EXPECT_EQ(child->Frame(), frame);
	}

	BCheckBox* checkBox = dynamic_cast<BCheckBox*>(view->ChildAt(3));
	ASSERT_NE(checkBox, nullptr);
	ASSERT_NE(checkBox->Message(), nullptr);
	EXPECT_EQ(checkBox->Message()->what, kToggleMessage);
	EXPECT_EQ(checkBox->Value(), B_CONTROL_OFF);
	EXPECT_EQ(checkBox->Target(), nullptr);

	// Attached, the box sends its message to the panel itself.
	BWindow* window = new BWindow(extent, "panel", B_TITLED_WINDOW, 0);
	window->AddChild(view);
	BLooper* looper = NULL;
	EXPECT_EQ(checkBox->Target(&looper), view);
	EXPECT_EQ(looper, window);
	EXPECT_EQ(view->Window(), window);

	window->RemoveChild(view);
	delete view;
	delete window;
	EXPECT_EQ(addOn.getConfigMessage(&extension), B_OK);
	EXPECT_EQ(extension.what, 0x65787465u);
}

// Clicks reach the add-on, and its saver writes the file at unload when
// (and only when) the option was toggled, with the value it has then.
TEST(ConfigPanelSettings, AClickedOptionIsSavedAtUnload)
{
	const struct {
		const char* name;
		const char* before;		// NULL: no file
		int clicks;
		bool startsOn;
		const char* after;
	} kCases[] = {
		{ "no file, no click", NULL, 0, false, kAbsentFile },
		{ "no file, one click", NULL, 1, false, kSavedOn },
		{ "no file, two clicks", NULL, 2, false, kSavedOff },
		{ "on, no click", kHandWrittenOn, 0, true, kHandWrittenOn },
		{ "on, one click", kHandWrittenOn, 1, true, kSavedOff },
		{ "on, two clicks", kHandWrittenOn, 2, true, kSavedOn },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		TemporaryDirectory settings;
		if (entry.before != NULL) {
			ASSERT_TRUE(WriteWholeFile(SettingsFile(settings.Path()),
				entry.before));
		}

		LoadedAddOn addOn(settings.Path());
		ASSERT_TRUE(addOn.IsLoaded());
		{
			ShownPanel panel(addOn);
			ASSERT_NE(panel.CheckBox(), nullptr);
			bool on = entry.startsOn;
			EXPECT_EQ(panel.CheckBox()->Value(), on ? B_CONTROL_ON : B_CONTROL_OFF);
			for (int click = 0; click < entry.clicks; click++) {
				panel.Click();
				on = !on;
				EXPECT_EQ(panel.CheckBox()->Value(),
					on ? B_CONTROL_ON : B_CONTROL_OFF);
			}
		}
		EXPECT_EQ(FileContent(SettingsFile(settings.Path())),
			entry.before != NULL ? entry.before : kAbsentFile)
			<< "written before the unload";
		addOn.Unload();
		EXPECT_EQ(FileContent(SettingsFile(settings.Path())), entry.after);
	}
}

TEST(ConfigPanelSettings, TheNextIdentifySeesTheClick)
{
	std::string png = SmallPNG();
	ASSERT_FALSE(png.empty());
	TemporaryDirectory settings;
	LoadedAddOn addOn(settings.Path());
	ASSERT_TRUE(addOn.IsLoaded());

	ShownPanel panel(addOn);
	EXPECT_FALSE(addOn.Accepts(png));
	panel.Click();
	EXPECT_TRUE(addOn.Accepts(png));

	// A second panel flips the same option.
	ShownPanel other(addOn);
	EXPECT_EQ(other.CheckBox()->Value(), B_CONTROL_ON);
	other.Click();
	EXPECT_FALSE(addOn.Accepts(png));
}

TEST(HostConfig, PrintShowsThePanelOnce)
{
	TemporaryDirectory directory;
	std::string settings = directory.Child("settings");
	ASSERT_EQ(Shell("mkdir " + ShellQuoted(settings)), 0);
	auto print = [&] {
		return RunProgram(BuildPath("kaviron"), { "--config", "--print" },
			{ { "XDG_CONFIG_HOME", settings.c_str() } });
	};

	ProgramOutcome off = print();
	ASSERT_EQ(off.ExitCode(), 0);
	EXPECT_EQ(off.output, kPanelOff);
	EXPECT_EQ(off.errors, "");
	EXPECT_EQ(DirectoryListing(settings), "");

	ASSERT_TRUE(WriteWholeFile(SettingsFile(settings), kHandWrittenOn));
	ProgramOutcome on = print();
	ASSERT_EQ(on.ExitCode(), 0);
	std::string panelOn = kPanelOff;
	panelOn.replace(panelOn.find("[ ]"), 3, "[x]");
	EXPECT_EQ(on.output, panelOn);
	EXPECT_EQ(FileContent(SettingsFile(settings)), kHandWrittenOn);
}

TEST(HostConfig, KeysFromAPipeClickTheBoxOrQuit)
{
	const struct {
		const char* name;
		const char* keys;
		const char* saved;
	} kCases[] = {
		{ "space, q", " q", kSavedOn },
		{ "two spaces, end of input", "  ", kSavedOff },
		{ "q first", "q ", kAbsentFile },
		{ "tab, a letter, enter", "\tx\n", kSavedOn },
		{ "carriage return", "\r", kSavedOn },
		{ "space, Esc at the end", " \x1b", kSavedOn },
		// Sent together, Esc and a key are Alt and that key: no quit, and
		// no click either.
		{ "Alt-Space, then space", "\x1b  ", kSavedOn },
		{ "Esc, then more keys", "\x1b\x1b  ", kAbsentFile },
		{ "an arrow key, space, Esc", "\x1b[B \x1b", kSavedOn },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		TemporaryDirectory directory;
		ProgramRun run;
		run.arguments = { "--config" };
		run.environment = { { "XDG_CONFIG_HOME", directory.Path().c_str() } };
		run.input = entry.keys;
		ProgramOutcome outcome = RunProgram(BuildPath("kaviron"), run);
		EXPECT_EQ(outcome.ExitCode(), 0) << outcome.Describe();
		EXPECT_EQ(FileContent(SettingsFile(directory.Path())), entry.saved);
		EXPECT_NE(outcome.output.find("| [ ] Handle PNG files also?"),
			std::string::npos);
	}
}

TEST(HostConfig, SavesIntoASettingsFolderThatIsNotThereYet)
{
	TemporaryDirectory directory;
	struct FolderCase {
		const char* what;
		std::string home;
		std::string configHome;		// empty: unset
		std::string folder;			// where the file must land
	} cases[] = {
		{ "XDG_CONFIG_HOME two levels down", directory.Path(),
			directory.Child("a/b"), directory.Child("a/b") },
		{ "a home without .config", directory.Child("home"), "",
			directory.Child("home/.config") },
	};
	ASSERT_EQ(Shell("mkdir " + ShellQuoted(directory.Child("home"))), 0);
	for (const FolderCase& test : cases) {
		SCOPED_TRACE(test.what);
		ProgramRun run;
		run.arguments = { "--config" };
		run.environment = { { "HOME", test.home.c_str() },
			{ "XDG_CONFIG_HOME", test.configHome.empty() ? NULL
				: test.configHome.c_str() } };
		run.input = " q";
		ProgramOutcome outcome = RunProgram(BuildPath("kaviron"), run);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		EXPECT_EQ(outcome.errors, "");
		EXPECT_EQ(FileContent(SettingsFile(test.folder)), kSavedOn);
		struct stat info;
		ASSERT_EQ(stat(test.folder.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0700u);
	}
}

TEST(HostConfig, SaysWhenTheSettingCouldNotBeSaved)
{
	// A settings folder the panel's user may not write in: root writes
	// anywhere, so as root the panel runs as nobody.
	TemporaryDirectory directory;
	std::string settings = directory.Child("settings");
	ASSERT_EQ(Shell("mkdir " + ShellQuoted(settings)), 0);
	ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
	bool asNobody = geteuid() == 0;
	std::string host = BuildPath("kaviron");
	if (asNobody) {
		std::string why;
		host = HostForNobody(&why);
		if (host.empty())
			GTEST_SKIP() << why;
	}
	ASSERT_EQ(chmod(settings.c_str(), 0555), 0);

	for (const char* keys : { " q", "  q", "q" }) {
		SCOPED_TRACE(keys);
		ProgramRun run;
		run.arguments = { "--config" };
		if (asNobody)
			run.arguments = AsNobody(host, run.arguments);
		run.environment = { { "HOME", directory.Path().c_str() },
			{ "XDG_CONFIG_HOME", settings.c_str() } };
		run.input = keys;
		ProgramOutcome outcome = RunProgram(asNobody ? std::string(kRunUser)
			: host, run);
		// Only a choice that differs from what was there can be lost.
		if (std::string(keys) == " q") {
			EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
			EXPECT_EQ(outcome.errors, "kaviron: could not save the setting"
				" to " + SettingsFile(settings) + "\n");
		} else {
			EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
			EXPECT_EQ(outcome.errors, "");
		}
		EXPECT_EQ(DirectoryListing(settings), "");
	}
}

TEST(HostConfig, SaysWhenAReadOnlySettingsFileIsKept)
{
	// Made read-only by its owner, who runs the panel: even as root the
	// file is kept, and a choice it does not hold is reported unsaved.
	TemporaryDirectory directory;
	std::string settings = SettingsFile(directory.Path());
	ASSERT_TRUE(WriteWholeFile(settings, kSavedOff));
	ASSERT_EQ(chmod(settings.c_str(), 0444), 0);

	for (const char* keys : { " q", "  q", "q" }) {
		SCOPED_TRACE(keys);
		ProgramRun run;
		run.arguments = { "--config" };
		run.environment = { { "XDG_CONFIG_HOME", directory.Path().c_str() } };
		run.input = keys;
		ProgramOutcome outcome = RunProgram(BuildPath("kaviron"), run);
		if (std::string(keys) == " q") {
			EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
			EXPECT_EQ(outcome.errors, "kaviron: could not save the setting"
				" to " + settings + "\n");
		} else {
			EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
			EXPECT_EQ(outcome.errors, "");
		}
		EXPECT_EQ(FileContent(settings), kSavedOff);
		struct stat info;
		ASSERT_EQ(stat(settings.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, 0444u);
		EXPECT_EQ(DirectoryListing(directory.Path()), "Kaviron_settings");
	}
}

TEST(HostConfig, RefusesStrayArguments)
{
	const std::vector<std::string> kArguments[] = { { "--print" },
		{ "--config", "some.mng" }, { "--print", "--identify", "some.mng" } };
	for (const std::vector<std::string>& arguments : kArguments) {
		SCOPED_TRACE(testing::PrintToString(arguments));
		EXPECT_EQ(RunProgram(BuildPath("kaviron"), arguments).ExitCode(), 2);
	}
}

// The panel in a real terminal, which tmux drives: each test in a scratch
// folder with an empty settings folder in it.
class HostConfigTerminal : public testing::Test {
protected:
	void SetUp() override
	{
		if (!HaveTmux())
			GTEST_SKIP() << "tmux is not installed";
		ASSERT_EQ(mkdir(fSettings.c_str(), 0755), 0);
	}

	TemporaryDirectory fDirectory;
	std::string fSettings = fDirectory.Child("settings");
};

TEST_F(HostConfigTerminal, ClicksAndQuitsInARealTerminal)
{
	std::string png = fDirectory.Child("small.png");
	ASSERT_TRUE(WriteWholeFile(png, SmallPNG()));
	auto identify = [&] {
		return RunProgram(BuildPath("kaviron"), { "--identify", png },
			{ { "XDG_CONFIG_HOME", fSettings.c_str() } }).ExitCode();
	};
	EXPECT_EQ(identify(), 1);

	{
		TerminalPanel terminal(fDirectory, fSettings);
		ASSERT_TRUE(terminal.Started());
		ASSERT_TRUE(terminal.ShowsTheBox(false));
		std::string screen = terminal.Screen();
		EXPECT_EQ(screen.substr(0, strlen(kPanelOff)), kPanelOff);
		EXPECT_NE(screen.find("q: quit"), std::string::npos);

		terminal.SendKeys("Space");
		EXPECT_TRUE(terminal.ShowsTheBox(true));
		terminal.SendKeys("Enter");
		EXPECT_TRUE(terminal.ShowsTheBox(false));
		terminal.SendKeys("Tab Space");
		EXPECT_TRUE(terminal.ShowsTheBox(true));
		terminal.SendKeys("q");

		EXPECT_EQ(terminal.WaitForExit(), 0);
		EXPECT_TRUE(IsCooked(terminal.Modes())) << terminal.Modes();
	}
	EXPECT_EQ(FileContent(SettingsFile(fSettings)), kSavedOn);

	// The next run reads the option: PNG files are accepted now.
	EXPECT_EQ(identify(), 0);
}

// Whatever ends the panel, the terminal reads lines again afterwards; the
// signals that ask the program to stop still let it save the option.
TEST_F(HostConfigTerminal, EveryWayOutRestoresTheTerminal)
{
	const struct {
		const char* name;
		const char* key;	// NULL: the signal is sent instead
		int signal;
		int status;
		const char* saved;
	} kCases[] = {
		{ "Ctrl-C", "C-c", SIGINT, 128 + SIGINT, kSavedOn },
		{ "SIGINT", NULL, SIGINT, 128 + SIGINT, kSavedOn },
		{ "SIGTERM", NULL, SIGTERM, 128 + SIGTERM, kSavedOn },
		{ "SIGHUP", NULL, SIGHUP, 128 + SIGHUP, kSavedOn },
		// Ends the program at once: nothing is unloaded, nothing saved.
		{ "SIGQUIT", NULL, SIGQUIT, 128 + SIGQUIT, kAbsentFile },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		// A terminal and a settings folder of each case's own.
		TemporaryDirectory directory;
		std::string settings = directory.Child("settings");
		ASSERT_EQ(mkdir(settings.c_str(), 0755), 0);

		TerminalPanel terminal(directory, settings);
		ASSERT_TRUE(terminal.Started());
		ASSERT_TRUE(terminal.ShowsTheBox(false));
		terminal.SendKeys("Space");
		ASSERT_TRUE(terminal.ShowsTheBox(true));
		if (entry.key != NULL)
			terminal.SendKeys(entry.key);
		else
			terminal.Signal(entry.signal);

		EXPECT_EQ(terminal.WaitForExit(), entry.status);
		EXPECT_TRUE(IsCooked(terminal.Modes())) << terminal.Modes();
		EXPECT_EQ(FileContent(SettingsFile(settings)), entry.saved);
	}
}

// Esc quits as q does (the click made before it is kept), but the escape
// sequences of the arrow keys, which start with Esc, do not.
TEST_F(HostConfigTerminal, EscQuitsButArrowKeysDoNot)
{

	TerminalPanel terminal(fDirectory, fSettings);
	ASSERT_TRUE(terminal.Started());
	ASSERT_TRUE(terminal.ShowsTheBox(false));
	EXPECT_NE(terminal.Screen().find("Esc/q: quit"), std::string::npos);
	terminal.SendKeys("Space");
	ASSERT_TRUE(terminal.ShowsTheBox(true));
	// Each arrow arrives as Esc [ A ... in one piece; the panel must still
	// be there to take the next click.
	terminal.SendKeys("Down Up Left Right Space");
	EXPECT_TRUE(terminal.ShowsTheBox(false));
	terminal.SendKeys("Space");
	EXPECT_TRUE(terminal.ShowsTheBox(true));
	terminal.SendKeys("Escape");

	EXPECT_EQ(terminal.WaitForExit(), 0);
	EXPECT_TRUE(IsCooked(terminal.Modes())) << terminal.Modes();
	EXPECT_EQ(FileContent(SettingsFile(fSettings)), kSavedOn);
}

// A resized terminal shows the panel again at once, without waiting for a
// key: here the screen is wiped behind the program's back first, so only a
// new drawing can bring the panel back.
TEST_F(HostConfigTerminal, ResizingDrawsThePanelAgain)
{

	TerminalPanel terminal(fDirectory, fSettings);
	ASSERT_TRUE(terminal.Started());
	ASSERT_TRUE(terminal.ShowsTheBox(false));
	for (int columns : { 70, 90 }) {
		SCOPED_TRACE(columns);
		ASSERT_TRUE(terminal.Print("\x1b[H\x1b[2J"));
		ASSERT_TRUE(terminal.WaitForScreen("\n\n\n\n\n\n\n\n"))
			<< terminal.Screen();
		ASSERT_EQ(terminal.Screen().find("Handle PNG"), std::string::npos);
		ASSERT_TRUE(terminal.Resize(columns, 24));
		EXPECT_TRUE(terminal.ShowsTheBox(false));
	}

	// And it still takes keys.
	terminal.SendKeys("Space");
	EXPECT_TRUE(terminal.ShowsTheBox(true));
	terminal.SendKeys("q");
	EXPECT_EQ(terminal.WaitForExit(), 0);
	EXPECT_EQ(FileContent(SettingsFile(fSettings)), kSavedOn);
}

// A terminal too small for the panel and its keys' line shows one line
// saying the size they need instead of wrapped pieces of them, cut to the
// terminal's width, until it is made large enough again.
TEST_F(HostConfigTerminal, ATooSmallTerminalGetsOneLine)
{
	TerminalPanel terminal(fDirectory, fSettings);
	ASSERT_TRUE(terminal.Started());
	ASSERT_TRUE(terminal.ShowsTheBox(false));

	const struct {
		int columns;
		int rows;
		const char* line;
	} kSmall[] = {
		{ 100, 20, "Terminal too small (100 x 20); Kaviron settings needs"
			" 42 x 21. Enlarge it, or press q to quit." },
		{ 41, 30, "Terminal too small (41 x 30); Kaviron se" },
	};
	for (const auto& size : kSmall) {
		SCOPED_TRACE(size.columns);
		ASSERT_TRUE(terminal.Resize(size.columns, size.rows));
		ASSERT_TRUE(terminal.WaitForScreen(size.line)) << terminal.Screen();
		std::vector<std::string> lines = Lines(terminal.Screen());
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ(lines[0], size.line);
		for (size_t i = 1; i < lines.size(); i++)
			EXPECT_EQ(lines[i], "") << i;
	}

	ASSERT_TRUE(terminal.Resize(42, 21));
	ASSERT_TRUE(terminal.ShowsTheBox(false));
	EXPECT_EQ(Lines(terminal.Screen()).front(),
		"+- Kaviron settings ---------------+");
	terminal.SendKeys("Space q");
	EXPECT_EQ(terminal.WaitForExit(), 0);
	EXPECT_EQ(FileContent(SettingsFile(fSettings)), kSavedOn);
}
