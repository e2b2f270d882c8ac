// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The stand-in view classes where they carry logic of their own: the font
// model, the order of a view tree's hooks and its ownership, message
// delivery through an invoker, the check box's keys, and a window laid out
// as text.

#include <CheckBox.h>
#include <Font.h>
#include <Looper.h>
#include <Message.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint32 kPing = 0x70696e67;	// 'ping'

// A view that writes what happens to it into a shared log.
class LoggingView : public BView {
public:
	LoggingView(const char* name, std::vector<std::string>* log,
		BRect frame = BRect(0, 0, 10, 10))
		:
		BView(frame, name, B_FOLLOW_NONE, 0),
		fLog(log)
	{
	}

	// This body runs before BView's destructor, so Name() still works and a view logs its line
	// ahead of the children that BView deletes. The log must outlive the view.
	~LoggingView() override { _Log("deleted"); }
	void AttachedToWindow() override { _Log("attached"); }
	void AllAttached() override { _Log("all attached"); }
	void DetachedFromWindow() override { _Log("detached"); }
	void AllDetached() override { _Log("all detached"); }

private:
	void _Log(const char* what)
	{
		fLog->push_back(std::string(what) + " " + Name());
	}

	std::vector<std::string>* fLog;
};

// A handler that keeps the codes it receives, and spoils each message it
// is given so that a test can tell a copy from the original.
class RecordingHandler : public BHandler {
public:
	void MessageReceived(BMessage* message) override
	{
		received.push_back(message->what);
		// Had the invoker passed on its own message, this zero would stay in it and the next
		// Invoke() would deliver 0.
		message->what = 0;
	}

	std::vector<uint32> received;
};

}	// namespace


TEST(FontModel, WidthsAndHeightsFollowTheSize)
{
	BFont bigBold(be_bold_font);
	bigBold.SetSize(24);
	const struct {
		const char* name;
		BFont font;
		const char* text;
		// Characters times the advance, which is 6 for plain and fixed and 7 for bold: "Kaviron"
		// has 7 characters, so 42 and 49. At 24 points the bold advance is 14, so "ab" takes 28.
		float width;
		float ascent;
	} kCases[] = {
		{ "plain", *be_plain_font, "Kaviron", 42, 9 },
		{ "bold", *be_bold_font, "Kaviron", 49, 9 },
		{ "fixed", *be_fixed_font, "[x] ", 24, 9 },
		{ "bold at 24 points", bigBold, "ab", 28, 18 },
		// One advance per character, not per byte.
		{ "UTF-8", *be_plain_font, "\xc3\xa9t\xc3\xa9", 18, 9 },
		{ "empty", *be_plain_font, "", 0, 9 },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		EXPECT_EQ(entry.font.StringWidth(entry.text), entry.width);
		font_height height;
		entry.font.GetHeight(&height);
		EXPECT_EQ(height.ascent, entry.ascent);
		// With no leading, ascent and descent make up the line height: 9 + 3 = 12, and 18 + 6 = 24
		// at 24 points.
		EXPECT_EQ(height.descent, entry.ascent / 3);
		EXPECT_EQ(height.leading, 0);
	}
	EXPECT_TRUE(be_bold_font->IsBold());
	EXPECT_FALSE(be_plain_font->IsBold());
	EXPECT_NE(*be_bold_font, *be_plain_font);
}

TEST(FontModel, SetFontCopiesOnlyWhatTheMaskNames)
{
	BFont big(be_bold_font);
	big.SetSize(20);
	BView view(BRect(0, 0, 10, 10), "view", B_FOLLOW_NONE, 0);

	// The font passed is bold too, but the mask lets only its size through.
	view.SetFont(&big, B_FONT_SIZE);
	BFont font;
	view.GetFont(&font);
	EXPECT_EQ(font.Size(), 20);
	EXPECT_FALSE(font.IsBold());

	view.SetFont(be_bold_font);
	view.GetFont(&font);
	EXPECT_EQ(font, *be_bold_font);
}

TEST(ViewTree, HooksRunInTreeOrderAndAViewDeletesItsChildren)
{
	std::vector<std::string> log;
	LoggingView* a = new LoggingView("A", &log);
	LoggingView* b = new LoggingView("B", &log);
	LoggingView* c = new LoggingView("C", &log);
	LoggingView* d = new LoggingView("D", &log);
	a->AddChild(c);
	// The second argument is the sibling to insert before, so B comes ahead of C although C was
	// added first.
	a->AddChild(b, c);
	b->AddChild(d);
	ASSERT_EQ(a->ChildAt(0), b);
	ASSERT_EQ(a->ChildAt(1), c);
	EXPECT_TRUE(log.empty());

	BWindow* window = new BWindow(BRect(0, 0, 100, 100), "tree",
		B_TITLED_WINDOW, 0);
	window->AddChild(a);
	// The whole tree gets AttachedToWindow first, parents before children; only then does
	// AllAttached run, children before parents, with A last.
	EXPECT_EQ(log, (std::vector<std::string>{ "attached A", "attached B",
		"attached D", "attached C", "all attached D", "all attached B",
		"all attached C", "all attached A" }));
	EXPECT_EQ(d->Window(), window);
	EXPECT_EQ(d->Looper(), window);

	log.clear();
	ASSERT_TRUE(window->RemoveChild(a));
	// Detaching keeps the order of attaching; it does not reverse it.
	EXPECT_EQ(log, (std::vector<std::string>{ "detached A", "detached B",
		"detached D", "detached C", "all detached D", "all detached B",
		"all detached C", "all detached A" }));
	EXPECT_EQ(d->Window(), nullptr);
	EXPECT_EQ(d->Looper(), nullptr);

	log.clear();
	// RemoveChild() left the tree to the test, which must delete it. It is in no window now, so no
	// detach hook runs.
	delete a;
	EXPECT_EQ(log, (std::vector<std::string>{ "deleted A", "deleted B",
		"deleted D", "deleted C" }));

	// A window takes the views still in it along.
	log.clear();
	window->AddChild(new LoggingView("E", &log));
	log.clear();
	delete window;
	EXPECT_EQ(log, (std::vector<std::string>{ "detached E", "all detached E",
		"deleted E" }));
}

TEST(ViewTree, AViewHasOneParent)
{
	BView parent(BRect(0, 0, 10, 10), "parent", B_FOLLOW_NONE, 0);
	BView other(BRect(0, 0, 10, 10), "other", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(0, 0, 5, 5), "child", B_FOLLOW_NONE, 0);
	parent.AddChild(child);
	// Refused, because the child already has a parent; with two, both would delete it.
	other.AddChild(child);
	EXPECT_EQ(child->Parent(), &parent);
	EXPECT_EQ(other.CountChildren(), 0);
	EXPECT_FALSE(other.RemoveChild(child));
	EXPECT_EQ(child->NextHandler(), &parent);
}

TEST(Invoker, DeliversACopyToItsTarget)
{
	BLooper looper("looper");
	RecordingHandler handler;
	looper.AddHandler(&handler);

	BInvoker invoker(new BMessage(kPing), &handler);
	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_EQ(invoker.Invoke(), B_OK);
	// The test starts no looper thread: the messages have arrived by the time Invoke() returns, so
	// they can be read at once.
	EXPECT_EQ(handler.received, (std::vector<uint32>{ kPing, kPing }));
	EXPECT_EQ(invoker.Command(), kPing);

	BLooper* targetLooper = NULL;
	EXPECT_EQ(invoker.Target(&targetLooper), &handler);
	EXPECT_EQ(targetLooper, &looper);
}

// A missing message is reported before a missing target, each with its own error.
TEST(Invoker, RefusesWhatItCannotDeliver)
{
	BLooper looper("looper");
	BLooper otherLooper("other");
	RecordingHandler handler;
	looper.AddHandler(&handler);

	BInvoker invoker;
	EXPECT_EQ(invoker.Invoke(), B_BAD_VALUE);
	invoker.SetMessage(new BMessage(kPing));
	EXPECT_EQ(invoker.Invoke(), B_BAD_HANDLER);

	ASSERT_EQ(invoker.SetTarget(&handler), B_OK);
	// The handler belongs to the other looper, so the pair contradicts itself. The failed call
	// leaves the earlier target in place for the next Invoke().
	EXPECT_EQ(invoker.SetTarget(&handler, &otherLooper), B_MISMATCHED_VALUES);
	EXPECT_EQ(invoker.Target(), &handler);
	EXPECT_EQ(invoker.Invoke(), B_OK);
	EXPECT_EQ(handler.received.size(), 1u);
}

TEST(CheckBox, SpaceAndEnterClickIt)
{
	const struct {
		const char* name;
		const char* key;
		bool enabled;
		bool clicks;
	} kCases[] = {
		{ "space", " ", true, true },
		{ "enter", "\n", true, true },
		{ "a letter", "a", true, false },
		{ "escape", "\x1b", true, false },
		{ "space, disabled", " ", false, false },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		BLooper looper("looper");
		RecordingHandler handler;
		looper.AddHandler(&handler);
		BCheckBox box(BRect(0, 0, 0, 0), "box", "label", new BMessage(kPing));
		box.SetTarget(&handler);
		box.SetEnabled(entry.enabled);

		// The hook is called directly, with the key's length in bytes, so the box needs no window
		// or focus.
		box.KeyDown(entry.key, 1);
		EXPECT_EQ(box.Value(), entry.clicks ? B_CONTROL_ON : B_CONTROL_OFF);
		EXPECT_EQ(handler.received.size(), entry.clicks ? 1u : 0u);
		if (entry.clicks) {
			// A second press switches the box off again and sends another message: both changes
			// are reported, not just switching on.
			box.KeyDown(entry.key, 1);
			EXPECT_EQ(box.Value(), B_CONTROL_OFF);
			EXPECT_EQ(handler.received.size(), 2u);
		}
	}
}

TEST(CheckBox, SettingTheValueSendsNothing)
{
	BLooper looper("looper");
	RecordingHandler handler;
	looper.AddHandler(&handler);
	BCheckBox box(BRect(0, 0, 0, 0), "box", "label", new BMessage(kPing));
	box.SetTarget(&handler);
	// A value set from code is not a click, so nothing is sent even though a target is there.
	box.SetValue(B_CONTROL_ON);
	EXPECT_EQ(box.Value(), B_CONTROL_ON);
	EXPECT_TRUE(handler.received.empty());
}

// 60 by 36 pixels are 11 columns by 4 rows of 6 by 12 pixels.
TEST(WindowText, ViewsLandInTheCellsTheirFramesCover)
{
	// Frames include both edges: x runs from 0 to 60, so the last column is 60 / 6 = 10, and y
	// from 0 to 36, so the last row is 36 / 12 = 3. The window's place on the screen plays no
	// part.
	BWindow window(BRect(100, 100, 160, 136), "Window title", B_TITLED_WINDOW,
		0);
	// Row 1 (y 12 to 23), from column 1: the text of a drawing view.
	window.AddChild(new BStringView(BRect(6, 12, 40, 23), "", "Hello"));
	// Not drawn: no B_WILL_DRAW.
	window.AddChild(new BStringView(BRect(0, 0, 60, 11), "", "hidden",
		B_FOLLOW_NONE, 0));
	// A child clipped by its parent's frame, columns 7 to 9 of rows 2-3.
	BView* box = new BView(BRect(42, 24, 59, 36), "", B_FOLLOW_NONE, 0);
	// The child's 0, 0 is the box's corner: column 42 / 6 = 7, row 24 / 12 = 2. The box ends in
	// column 59 / 6 = 9, which leaves room for three letters. The box lacks B_WILL_DRAW itself,
	// but its child is still drawn.
	box->AddChild(new BStringView(BRect(0, 0, 200, 11), "", "clipped"));
	window.AddChild(box);
	// Half a cell down from row 0 still starts in row 0.
	BCheckBox* check = new BCheckBox(BRect(0, 5, 0, 0), "", "ok", NULL);
	check->ResizeToPreferred();
	check->SetValue(B_CONTROL_ON);
	window.AddChild(check);

	// The dash and two spaces take 3 of the 11 columns, so the title is cut to 8 characters.
	EXPECT_EQ(window.RenderText(),
		"+- Window t +\n"
		"|[x] ok     |\n"
		"| Hello     |\n"
		"|       cli |\n"
		"|           |\n"
		"+-----------+\n");
}

TEST(WindowText, StyledTextMarksBoldAndTheFocus)
{
	BWindow window(BRect(0, 0, 60, 23), "", B_TITLED_WINDOW, 0);
	BStringView* name = new BStringView(BRect(0, 0, 0, 0), "", "Bold");
	name->SetFont(be_bold_font);
	name->ResizeToPreferred();
	window.AddChild(name);
	BCheckBox* check = new BCheckBox(BRect(0, 12, 0, 0), "", "x", NULL);
	check->ResizeToPreferred();
	window.AddChild(check);
	// Must follow AddChild(), since it is the window that keeps the focus.
	check->MakeFocus();
	EXPECT_EQ(window.CurrentFocus(), check);

	// Code 1 is bold and code 4 underline, which marks the focus; code 0 resets before and after
	// each styled run. The sequences take up no columns: "Bold" and 7 spaces still make 11.
	EXPECT_EQ(window.RenderText(true),
		"+-----------+\n"
		"|\x1b[0m\x1b[1mBold\x1b[0m       |\n"
		"|\x1b[0m\x1b[4m[ ] x\x1b[0m      |\n"
		"+-----------+\n");
	EXPECT_EQ(window.RenderText(false),
		"+-----------+\n"
		"|Bold       |\n"
		"|[ ] x      |\n"
		"+-----------+\n");
}
