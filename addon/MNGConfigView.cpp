// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "MNGConfigView.h"

#include "Settings.h"

#include <Autolock.h>
#include <CheckBox.h>
#include <Message.h>
#include <StringView.h>
#include <TranslatorAddOn.h>

#include <new>

// The check box's message: 'tgpg', with no fields.
static const uint32 kToggleMessage = 0x74677067;

static const char kMakerNotice[] = "Copyright 2004-2026 Trovane";
// kaviron finds the option in the panel by this label
// (host/roster/PngOption.cpp, kPngOptionLabel): the test
// ConfigView.TheHostFindsTheOptionByItsLabel holds the two together.
static const char kCheckBoxLabel[] = "Handle PNG files also?";

static const uint32 kLabelMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;

// Each child is made with only its left-top corner: it takes the size it
// needs before it is added.
static void AddSized(BView* parent, BView* child)
{
	child->ResizeToPreferred();
	parent->AddChild(child);
}

MNGConfigView::MNGConfigView(BMessage*)
	:
	BView(BRect(0, 0, 200, 200), "", B_FOLLOW_ALL_SIDES, 0),
	fCheckBox(NULL)
{
#ifdef __HAIKU__
	// Haiku names its interface colours by number, not by text.
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
#else
	SetViewUIColor(B_UI_PANEL_BACKGROUND_COLOR);
#endif

	BStringView* name = new (std::nothrow) BStringView(BRect(8, 8, 0, 0), "",
		translatorName, kLabelMode, B_WILL_DRAW);
	if (name != NULL) {
		name->SetFont(be_bold_font, B_FONT_ALL);
		AddSized(this, name);
	}

	BStringView* maker = new (std::nothrow) BStringView(BRect(8, 50, 0, 0),
		"", kMakerNotice, kLabelMode, B_WILL_DRAW);
	if (maker != NULL)
		AddSized(this, maker);

	BStringView* info = new (std::nothrow) BStringView(BRect(8, 70, 0, 0), "",
		translatorInfo, kLabelMode, B_WILL_DRAW);
	if (info != NULL)
		AddSized(this, info);

	fCheckBox = new (std::nothrow) BCheckBox(BRect(8, 90, 0, 0), "",
		kCheckBoxLabel, new (std::nothrow) BMessage(kToggleMessage),
		B_FOLLOW_LEFT, B_WILL_DRAW | B_NAVIGABLE);
	if (fCheckBox == NULL)
		return;
	AddSized(this, fCheckBox);

	bool handlePNG;
	{
		BAutolock lock(g_settings_lock);
		handlePNG = g_settings.handlePNG;
	}
	fCheckBox->SetValue(handlePNG ? B_CONTROL_ON : B_CONTROL_OFF);
}

MNGConfigView::~MNGConfigView()
{
}

void MNGConfigView::MessageReceived(BMessage* message)
{
	if (message->what != kToggleMessage) {
		BView::MessageReceived(message);
		return;
	}
	// The stored flag is flipped, not copied from the box: every panel
	// flips the same option.
	BAutolock lock(g_settings_lock);
	g_settings.changed = true;
	g_settings.handlePNG = !g_settings.handlePNG;
}

void MNGConfigView::AttachedToWindow()
{
	if (fCheckBox != NULL)
		fCheckBox->SetTarget(this);
	BView::AttachedToWindow();
}
