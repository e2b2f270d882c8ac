// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <CheckBox.h>

#include <math.h>

#include <string>

// Draws a check box as text, a mark followed by the label, and flips its value from the keyboard;
// label, value and message handling come from BControl.
static const char kOnMark[] = "[x] ";
static const char kOffMark[] = "[ ] ";

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label,
	BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox()
{
}

void BCheckBox::Draw(BRect)
{
	font_height height;
	GetFontHeight(&height);
	std::string text = Value() != B_CONTROL_OFF ? kOnMark : kOffMark;
	text += Label();
	DrawString(text.c_str(), BPoint(0, height.ascent));
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		if (!IsEnabled())
			return;
		SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
		// Invoked after the value has changed, so whoever reads Value() in response sees the new
		// state.
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	// Measured with the "on" mark in either state, so a click does not change the preferred size.
	// Either pointer may be NULL.
	if (width != NULL)
		*width = ceilf(StringWidth(kOnMark) + StringWidth(Label()));
	if (height != NULL)
		*height = ceilf(fontHeight.ascent + fontHeight.descent
			+ fontHeight.leading);
}
