// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _INTERFACE_DEFS_H
#define _INTERFACE_DEFS_H

#include <GraphicsDefs.h>

// The keys a view's KeyDown receives, as the bytes the keyboard sends.
enum {
	B_BACKSPACE = 0x08,
	B_TAB = 0x09,
	B_ENTER = 0x0a,
	B_RETURN = 0x0a,
	B_ESCAPE = 0x1b,
	B_SPACE = 0x20
};

// User-interface colours are known by name; ui_color gives a name's
// colour, black for a name it does not know.
#define B_UI_PANEL_BACKGROUND_COLOR "ui:panel background"
#define B_UI_PANEL_TEXT_COLOR "ui:panel text"
#define B_UI_CONTROL_BACKGROUND_COLOR "ui:control background"
#define B_UI_CONTROL_TEXT_COLOR "ui:control text"

rgb_color ui_color(const char* name);

#endif
