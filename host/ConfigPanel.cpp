// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ConfigPanel.h"

#include "TranslatorImage.h"

#include <Message.h>
#include <View.h>
#include <Window.h>

#include <stdio.h>

// Shows the settings view of a translator add-on in a window, printed once as text or run in the
// terminal, and returns the process's exit code. The add-on must stay loaded for as long as its
// view exists, so the view is detached and deleted before Unload.
int RunConfigPanel(const std::string& path, bool printOnly)
{
	TranslatorImage translator;
	if (!translator.Load(path.c_str(), TranslatorImage::kNeedsConfig)) {
		fprintf(stderr, "translate: %s\n", translator.Error().c_str());
		return 1;
	}

	BMessage extension;
	BView* view = NULL;
	BRect extent;
	status_t status = translator.MakeConfig()(&extension, &view, &extent);
	// B_OK without a view counts as a failure too, as there would be nothing to show.
	if (status != B_OK || view == NULL) {
		fprintf(stderr, "translate: %s: MakeConfig failed with 0x%08x\n",
			path.c_str(), (unsigned)status);
		return 1;
	}

	std::string title = std::string(translator.Name()) + " settings";
	BWindow* window = new BWindow(extent, title.c_str(), B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	window->AddChild(view);

	int signal = 0;
	status_t result = B_OK;
	if (printOnly)
		fputs(window->RenderText().c_str(), stdout);
	else
		result = window->RunInTerminal(&signal);

	// The view's code is the add-on's: it must go before the add-on does.
	window->RemoveChild(view);
	delete view;
	delete window;
	translator.Unload();

	// The shell's convention for an end by signal: SIGINT, which is 2, gives 130.
	if (result == B_INTERRUPTED)
		return 128 + signal;
	if (result == B_BUSY || result == B_IO_ERROR) {
		fprintf(stderr, "translate: the panel could not use the terminal\n");
		return 1;
	}
	return 0;
}
