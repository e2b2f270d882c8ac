// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Panels built and clicked while other threads identify and kaviron: the
// decoding jobs read g_settings while the panel flips it. Built a second
// time against the ThreadSanitizer build (kaviron_tsan_tests), where an
// access to g_settings outside g_settings_lock fails the test.

#include "AddOnState.h"
#include "Settings.h"
#include "testing/Streams.h"

#include <CheckBox.h>
#include <DataIO.h>
#include <Message.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kTranslatingThreads = 4;
// Per panel thread; even, so that the option ends where it started.
const int kPanels = 40;

// One identification and translation of an MNG, which the option does not
// affect: false when either fails.
bool IdentifyAndTranslate(const Bytes& stream)
{
	BMemoryIO identifySource(stream.data(), stream.size());
	translator_info info;
	memset(&info, 0, sizeof(info));
	if (Identify(&identifySource, NULL, NULL, &info, B_TRANSLATOR_BITMAP)
			!= B_OK) {
		return false;
	}
	BMemoryIO source(stream.data(), stream.size());
	BMallocIO destination;
	return Translate(&source, &info, NULL, B_TRANSLATOR_BITMAP, &destination)
			== B_OK
		&& destination.BufferLength() > sizeof(TranslatorBitmap);
}

// Builds a panel as a host shows it, clicks its box once and closes it.
void ClickOnePanel()
{
	BMessage extension;
	BView* view = NULL;
	BRect extent;
	ASSERT_EQ(MakeConfig(&extension, &view, &extent), B_OK);
	BWindow* window = new BWindow(extent, "panel", B_TITLED_WINDOW, 0);
	window->AddChild(view);
	BCheckBox* checkBox = dynamic_cast<BCheckBox*>(view->ChildAt(3));
	EXPECT_NE(checkBox, nullptr);
	if (checkBox != NULL) {
		char space = B_SPACE;
		checkBox->KeyDown(&space, 1);
	}
	EXPECT_EQ(GetConfigMessage(&extension), B_OK);
	window->RemoveChild(view);
	delete view;
	delete window;
}

// Identifies a PNG, accepted or not as the option is at that moment.
void IdentifyPNG(const Bytes& stream)
{
	BMemoryIO source(stream.data(), stream.size());
	translator_info info;
	memset(&info, 0, sizeof(info));
	Identify(&source, NULL, NULL, &info, B_TRANSLATOR_BITMAP);
}

// Threads that translate an animation and identify a PNG over and over
// until stopped; stopped and joined at the latest when the object goes.
class TranslatingThreads {
public:
	TranslatingThreads(const Bytes& animation, const Bytes& png, int count)
	{
		for (int i = 0; i < count; i++) {
			fThreads.emplace_back([this, &animation, &png] {
				while (!fStop.load()) {
					if (!IdentifyAndTranslate(animation))
						fFailures++;
					IdentifyPNG(png);
					fTranslations++;
				}
			});
		}
	}

	~TranslatingThreads()
	{
		Stop();
	}

	void Stop()
	{
		fStop = true;
		for (std::thread& thread : fThreads)
			thread.join();
		fThreads.clear();
	}

	int Translations() const { return fTranslations.load(); }
	int Failures() const { return fFailures.load(); }

private:
	std::atomic<bool> fStop{ false };
	std::atomic<int> fTranslations{ 0 };
	std::atomic<int> fFailures{ 0 };
	std::vector<std::thread> fThreads;
};

}	// namespace


// Two threads build and click panels, so that one panel reads the option
// while another flips it, and four more identify and translate meanwhile.
TEST(ConfigViewThreads, PanelsWhileOtherThreadsTranslate)
{
	// Eight frames: every translation resumes the decoder several times.
	Bytes animation = AnimatedMNG(32, 24, 8, 100);
	Bytes png = PNGStream(PNGImage(4, 4));

	ScopedSettings settings(false);
	{
		TranslatingThreads translators(animation, png, kTranslatingThreads);
		// The panels only start once every thread is decoding.
		while (translators.Translations() < kTranslatingThreads)
			std::this_thread::yield();

		std::thread other([] {
			for (int i = 0; i < kPanels; i++)
				ClickOnePanel();
		});
		for (int i = 0; i < kPanels; i++)
			ClickOnePanel();
		other.join();

		translators.Stop();
		EXPECT_EQ(translators.Failures(), 0);
	}
	EXPECT_FALSE(g_settings.handlePNG);
	EXPECT_TRUE(g_settings.changed);
}
