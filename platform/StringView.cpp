// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <StringView.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Keeps its own copy of a text, and draws and measures it with the font held by BView. Text
// returns an empty string when the copy could not be allocated, so Draw and GetPreferredSize need
// no check.
BStringView::BStringView(BRect frame, const char* name, const char* text,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fText(strdup(text != NULL ? text : ""))
{
}

BStringView::~BStringView()
{
	free(fText);
}

void BStringView::SetText(const char* text)
{
	free(fText);
	fText = strdup(text != NULL ? text : "");
}

const char* BStringView::Text() const
{
	return fText != NULL ? fText : "";
}

void BStringView::Draw(BRect)
{
	font_height height;
	GetFontHeight(&height);
	// The location is on the baseline, so one ascent down puts the top of the line at the view's
	// upper edge.
	DrawString(Text(), BPoint(0, height.ascent));
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	// Either pointer may be NULL. Rounding up keeps the last fraction of a pixel: 41.2 gives 42.
	if (width != NULL)
		*width = ceilf(StringWidth(Text()));
	if (height != NULL)
		*height = ceilf(fontHeight.ascent + fontHeight.descent
			+ fontHeight.leading);
}
