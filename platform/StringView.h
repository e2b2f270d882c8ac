// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

// A line of text. Its preferred size is the text's width in its font and
// the font's line height.
class BStringView : public BView {
public:
							BStringView(BRect frame, const char* name,
								const char* text,
								uint32 resizingMode
									= B_FOLLOW_LEFT | B_FOLLOW_TOP,
								uint32 flags = B_WILL_DRAW);
	virtual					~BStringView();

			void			SetText(const char* text);
	// The text, never NULL.
			const char*		Text() const;

	virtual	void			Draw(BRect updateRect);
	virtual	void			GetPreferredSize(float* width, float* height);

private:
			char*			fText;
};

#endif
