// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <InterfaceDefs.h>

#include <string.h>

namespace {

// Finds an interface colour by exact, case-sensitive name in a fixed table. A NULL or unknown name
// gives opaque black, which is also the colour of both text entries, so the result does not reveal
// a miss.
struct NamedColor {
	const char* name;
	rgb_color color;
};

const NamedColor kUIColors[] = {
	{ B_UI_PANEL_BACKGROUND_COLOR, { 216, 216, 216, 255 } },
	{ B_UI_PANEL_TEXT_COLOR, { 0, 0, 0, 255 } },
	{ B_UI_CONTROL_BACKGROUND_COLOR, { 245, 245, 245, 255 } },
	{ B_UI_CONTROL_TEXT_COLOR, { 0, 0, 0, 255 } },
};

}	// namespace

rgb_color ui_color(const char* name)
{
	if (name != NULL) {
		for (const NamedColor& entry : kUIColors) {
			if (strcmp(entry.name, name) == 0)
				return entry.color;
		}
	}
	return rgb_color{ 0, 0, 0, 255 };
}
