// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

// A labelled box that is on or off. It draws as "[x] label" or
// "[ ] label"; the box takes the room of those four characters, so its
// preferred width is the width of "[x] " and the label in its font.
class BCheckBox : public BControl {
public:
							BCheckBox(BRect frame, const char* name,
								const char* label, BMessage* message,
								uint32 resizingMode
									= B_FOLLOW_LEFT | B_FOLLOW_TOP,
								uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual					~BCheckBox();

	virtual	void			Draw(BRect updateRect);
	// Space and Enter click the box, as the mouse does: its value flips and
	// it is invoked. A disabled box ignores them.
	virtual	void			KeyDown(const char* bytes, int32 numBytes);
	virtual	void			GetPreferredSize(float* width, float* height);
};

#endif
