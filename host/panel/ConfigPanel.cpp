// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ConfigPanel.h"

#include "roster/TranslatorImage.h"

#include <Control.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <View.h>
#include <Window.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <vector>

namespace {

// The values of the panel's controls, in the order of its view tree.
void CollectValues(BView* view, std::vector<int32>* values)
{
	if (BControl* control = dynamic_cast<BControl*>(view))
		values->push_back(control->Value());
	for (int32 i = 0; i < view->CountChildren(); i++)
		CollectValues(view->ChildAt(i), values);
}

// The panel's values as a freshly loaded add-on shows them: what its
// settings file now holds. False when the add-on cannot make a panel.
bool StoredValues(const std::string& path, std::vector<int32>* values)
{
	// Its complaints about the file were shown when it was first loaded.
	fflush(stderr);
	int errors = dup(STDERR_FILENO);
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	if (errors >= 0 && null >= 0)
		dup2(null, STDERR_FILENO);

	bool made = false;
	TranslatorImage translator;
	if (translator.Load(path.c_str(), TranslatorImage::kNeedsConfig)) {
		BMessage extension;
		BView* view = NULL;
		BRect extent;
		if (translator.MakeConfig()(&extension, &view, &extent) == B_OK
			&& view != NULL) {
			CollectValues(view, values);
			delete view;
			made = true;
		}
		translator.Unload();
	}

	fflush(stderr);
	if (errors >= 0 && null >= 0)
		dup2(errors, STDERR_FILENO);
	if (errors >= 0)
		close(errors);
	if (null >= 0)
		close(null);
	return made;
}

// Where an add-on named name keeps its settings: name_settings in the
// user's settings directory, or in /tmp when there is none.
std::string SettingsPath(const char* name)
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK)
		path.SetTo("/tmp");
	return std::string(path.Path()) + "/" + name + "_settings";
}

}	// namespace

int RunConfigPanel(const std::string& path, bool printOnly)
{
	TranslatorImage translator;
	if (!translator.Load(path.c_str(), TranslatorImage::kNeedsConfig)) {
		fprintf(stderr, "kaviron: %s\n", translator.Error().c_str());
		return 1;
	}

	BMessage extension;
	BView* view = NULL;
	BRect extent;
	status_t status = translator.MakeConfig()(&extension, &view, &extent);
	if (status != B_OK || view == NULL) {
		fprintf(stderr, "kaviron: %s: MakeConfig failed with 0x%08x\n",
			path.c_str(), (unsigned)status);
		return 1;
	}

	std::string title = std::string(translator.Name()) + " settings";
	std::string settingsPath = SettingsPath(translator.Name());
	BWindow* window = new BWindow(extent, title.c_str(), B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	window->AddChild(view);
	std::vector<int32> before;
	CollectValues(view, &before);

	int signal = 0;
	status_t result = B_OK;
	if (printOnly)
		fputs(window->RenderText().c_str(), stdout);
	else
		result = window->RunInTerminal(&signal);

	std::vector<int32> chosen;
	CollectValues(view, &chosen);
	// The view's code is the add-on's: it must go before the add-on does.
	window->RemoveChild(view);
	delete view;
	delete window;
	// Unloading is when the add-on saves what was chosen.
	translator.Unload();

	if (result == B_INTERRUPTED)
		return 128 + signal;
	if (result == B_BUSY || result == B_IO_ERROR) {
		fprintf(stderr, "kaviron: the panel could not use the terminal\n");
		return 1;
	}

	// A save that fails is silent inside the add-on: what it wrote is read
	// back through a fresh load, which shows what the file holds.
	std::vector<int32> stored;
	if (chosen != before && (!StoredValues(path, &stored) || stored != chosen)) {
		fprintf(stderr, "kaviron: could not save the setting to %s\n",
			settingsPath.c_str());
		return 1;
	}
	return 0;
}
