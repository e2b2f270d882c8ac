// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef SETTINGS_H
#define SETTINGS_H

// The add-on's one option, process-wide, and the lock every concurrent
// access takes. Loaded from the settings file when the image loads and
// written back when it unloads, if it was toggled meanwhile.

#include <Locker.h>

struct TranslatorSettings {
	bool handlePNG;		// PNG streams are accepted too
	bool changed;		// toggled since load: written back at unload
};

extern BLocker g_settings_lock;
extern TranslatorSettings g_settings;

#endif
