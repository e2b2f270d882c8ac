// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngOption.h"

#include <Control.h>
#include <Message.h>
#include <Rect.h>
#include <View.h>

#include <string.h>

const char kPngOptionLabel[] = "Handle PNG files also?";

namespace {

// Looks for the PNG option's check box among view and its children.
void FindPngOption(BView* view, bool* found, bool* on)
{
	BControl* control = dynamic_cast<BControl*>(view);
	if (control != NULL && control->Label() != NULL
		&& strcmp(control->Label(), kPngOptionLabel) == 0) {
		*found = true;
		if (control->Value() != 0)
			*on = true;
	}
	for (int32 i = 0; i < view->CountChildren(); i++)
		FindPngOption(view->ChildAt(i), found, on);
}

}	// namespace


bool PngReadingIsOff(const Roster& roster)
{
	bool found = false;
	bool on = false;
	for (const Roster::Member& member : roster.Members()) {
		translator_make_config_func makeConfig = member.image->MakeConfig();
		if (makeConfig == NULL)
			continue;
		BMessage extension;
		BView* view = NULL;
		BRect extent;
		if (makeConfig(&extension, &view, &extent) != B_OK || view == NULL)
			continue;
		FindPngOption(view, &found, &on);
		delete view;
	}
	return found && !on;
}
