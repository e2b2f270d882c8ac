// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Settings.h"

#include "SettingsFile.h"

#include <Path.h>

// Built in this order when the image loads and destroyed in the reverse
// order when it unloads: the loader reads into g_settings under a lock that
// exists, and the saver runs before the lock goes.
BLocker g_settings_lock("MNG settings lock");
TranslatorSettings g_settings = { false, false };

// Its constructor reads the settings file into g_settings when the image
// loads; its destructor writes the file back when it unloads, if the option
// was toggled. Neither locks: no other thread can be inside the add-on then.
class PrefsLoader {
public:
	PrefsLoader()
	{
		BPath path;
		if (GetSettingsPath(&path) == B_OK)
			LoadSettingsFile(path.Path(), &g_settings);
	}

	~PrefsLoader()
	{
		BPath path;
		// A save that fails loses the change without a word.
		if (g_settings.changed && GetSettingsPath(&path) == B_OK)
			SaveSettingsFile(path.Path(), g_settings);
	}
};

PrefsLoader g_prefs_loader;
