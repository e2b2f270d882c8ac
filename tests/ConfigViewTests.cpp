// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The settings panel inside the add-on: what building one reads, what a
// click does to g_settings, that both take g_settings_lock, and how several
// panels share the one option.

#include "AddOnState.h"
#include "Settings.h"
#include "roster/PngOption.h"

#include <CheckBox.h>
#include <Message.h>
#include <TranslatorAddOn.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const uint32 kToggleMessage = 0x74677067;	// 'tgpg'
const uint32 kOtherMessage = 0x61626364;	// 'abcd'

// Each test starts with both fields off and leaves g_settings as it was.
class ConfigView : public ::testing::Test {
private:
	ScopedSettings fSettings{ false };
};

// A window that keeps the codes of the messages that reach it.
class RecordingWindow : public BWindow {
public:
	RecordingWindow(BRect frame)
		:
		BWindow(frame, "panel", B_TITLED_WINDOW, 0)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		received.push_back(message->what);
	}

	std::vector<uint32> received;
};

// A panel from MakeConfig, attached to a window of its own, as a host
// shows it.
class Panel {
public:
	Panel()
	{
		EXPECT_EQ(MakeConfig(&fExtension, &fView, &fExtent), B_OK);
		fWindow = new RecordingWindow(fExtent);
		fWindow->AddChild(fView);
	}

	~Panel()
	{
		fWindow->RemoveChild(fView);
		delete fView;
		delete fWindow;
	}

	BView* View() const { return fView; }
	RecordingWindow* Window() const { return fWindow; }

	BCheckBox* CheckBox() const
	{
		return dynamic_cast<BCheckBox*>(fView->ChildAt(3));
	}

	// As the user does it: the box's value flips and it is invoked.
	void Click()
	{
		char space = B_SPACE;
		CheckBox()->KeyDown(&space, 1);
	}

private:
	BMessage fExtension;
	BView* fView = NULL;
	BRect fExtent;
	RecordingWindow* fWindow;
};

// Holds g_settings_lock on a thread of its own until Release().
class LockHolder {
public:
	LockHolder()
		:
		fThread([this] {
			g_settings_lock.Lock();
			std::unique_lock<std::mutex> guard(fMutex);
			fHeld = true;
			fChanged.notify_all();
			fChanged.wait(guard, [this] { return fReleased; });
			g_settings_lock.Unlock();
		})
	{
		std::unique_lock<std::mutex> guard(fMutex);
		fChanged.wait(guard, [this] { return fHeld; });
	}

	~LockHolder()
	{
		Release();
		fThread.join();
	}

	void Release()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fReleased = true;
		fChanged.notify_all();
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fHeld = false;
	bool fReleased = false;
	std::thread fThread;
};

}	// namespace


TEST_F(ConfigView, BuildingAPanelShowsTheOptionAndChangesNothing)
{
	const TranslatorSettings kCases[] = {
		{ false, false }, { true, false }, { false, true }, { true, true },
	};
	for (const TranslatorSettings& settings : kCases) {
		SCOPED_TRACE(testing::Message() << "handlePNG " << settings.handlePNG
			<< ", changed " << settings.changed);
		g_settings = settings;
		{
			Panel panel;
			ASSERT_NE(panel.CheckBox(), nullptr);
			EXPECT_EQ(panel.CheckBox()->Value(),
				settings.handlePNG ? B_CONTROL_ON : B_CONTROL_OFF);
			EXPECT_EQ(g_settings.handlePNG, settings.handlePNG);
			EXPECT_EQ(g_settings.changed, settings.changed);
		}
		EXPECT_EQ(g_settings.handlePNG, settings.handlePNG);
		EXPECT_EQ(g_settings.changed, settings.changed);
	}
}

// The host has no way to ask for the option but the box's label: the two
// sides must name it alike.
TEST_F(ConfigView, TheHostFindsTheOptionByItsLabel)
{
	Panel panel;
	ASSERT_NE(panel.CheckBox(), nullptr);
	ASSERT_NE(panel.CheckBox()->Label(), nullptr);
	EXPECT_STREQ(panel.CheckBox()->Label(), kPngOptionLabel);
}

TEST_F(ConfigView, EachClickFlipsTheOptionAndMarksItChanged)
{
	g_settings.handlePNG = true;
	Panel panel;
	ASSERT_EQ(panel.CheckBox()->Value(), B_CONTROL_ON);

	panel.Click();
	EXPECT_EQ(panel.CheckBox()->Value(), B_CONTROL_OFF);
	EXPECT_FALSE(g_settings.handlePNG);
	EXPECT_TRUE(g_settings.changed);

	// Back to where it started, and still changed: the file is rewritten.
	panel.Click();
	EXPECT_EQ(panel.CheckBox()->Value(), B_CONTROL_ON);
	EXPECT_TRUE(g_settings.handlePNG);
	EXPECT_TRUE(g_settings.changed);
}

TEST_F(ConfigView, TheToggleFlipsTheStoredFlagWhateverTheBoxShows)
{
	Panel panel;
	BCheckBox* checkBox = panel.CheckBox();

	// Invoked with its value left off, the box still turns the option on.
	ASSERT_EQ(checkBox->Invoke(), B_OK);
	EXPECT_EQ(checkBox->Value(), B_CONTROL_OFF);
	EXPECT_TRUE(g_settings.handlePNG);

	// The message itself does it, whoever sends it.
	ASSERT_EQ(panel.Window()->PostMessage(kToggleMessage, panel.View()), B_OK);
	EXPECT_FALSE(g_settings.handlePNG);
	EXPECT_TRUE(g_settings.changed);
	EXPECT_TRUE(panel.Window()->received.empty());
}

TEST_F(ConfigView, OtherMessagesGoOnToTheWindow)
{
	Panel panel;
	ASSERT_EQ(panel.Window()->PostMessage(kOtherMessage, panel.View()), B_OK);

	EXPECT_EQ(panel.Window()->received, std::vector<uint32>{ kOtherMessage });
	EXPECT_FALSE(g_settings.handlePNG);
	EXPECT_FALSE(g_settings.changed);
}

TEST_F(ConfigView, SeveralPanelsFlipTheSameOption)
{
	Panel first;
	Panel second;

	first.Click();
	EXPECT_TRUE(g_settings.handlePNG);

	// The second box still showed off: its click turns it on, and the
	// option off.
	second.Click();
	EXPECT_EQ(second.CheckBox()->Value(), B_CONTROL_ON);
	EXPECT_FALSE(g_settings.handlePNG);
	EXPECT_EQ(first.CheckBox()->Value(), B_CONTROL_ON);

	// A panel built now starts from the option as it is.
	Panel third;
	EXPECT_EQ(third.CheckBox()->Value(), B_CONTROL_OFF);
	third.Click();
	EXPECT_TRUE(g_settings.handlePNG);
	EXPECT_TRUE(g_settings.changed);
}

TEST_F(ConfigView, GetConfigMessageLeavesTheMessageAlone)
{
	g_settings = TranslatorSettings{ true, false };
	const uint32 kCodes[] = { 0, kToggleMessage, kOtherMessage };
	for (uint32 code : kCodes) {
		BMessage message(code);
		EXPECT_EQ(GetConfigMessage(&message), B_OK);
		EXPECT_EQ(message.what, code);
		EXPECT_FALSE(g_settings_lock.IsLocked());
	}
	EXPECT_TRUE(g_settings.handlePNG);
	EXPECT_FALSE(g_settings.changed);
}

// Building a panel, a click and GetConfigMessage each wait while another
// thread holds the lock, and go on once it is released.
TEST_F(ConfigView, WaitsForTheSettingsLock)
{
	struct Case {
		const char* name;
		std::function<void(Panel*)> run;
		bool flips;
	};
	const Case kCases[] = {
		{ "MakeConfig", [](Panel*) {
			BMessage extension;
			BView* view = NULL;
			BRect extent;
			MakeConfig(&extension, &view, &extent);
			delete view;
		}, false },
		{ "a click", [](Panel* panel) { panel->Click(); }, true },
		{ "GetConfigMessage", [](Panel*) {
			BMessage message(kOtherMessage);
			GetConfigMessage(&message);
		}, false },
	};

	for (const Case& entry : kCases) {
		SCOPED_TRACE(entry.name);
		g_settings = TranslatorSettings{ false, false };
		Panel panel;
		std::unique_ptr<LockHolder> holder(new LockHolder);

		std::future<void> done = std::async(std::launch::async,
			[&] { entry.run(&panel); });
		EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)),
			std::future_status::timeout);
		EXPECT_FALSE(g_settings.changed);

		holder.reset();
		done.get();
		EXPECT_EQ(g_settings.handlePNG, entry.flips);
		EXPECT_EQ(g_settings.changed, entry.flips);
	}
}
