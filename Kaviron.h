// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef KAVIRON_H
#define KAVIRON_H

// What the add-on's own files share; nothing here is exported.

#include <Locker.h>

// The release of libmng whose interface the add-on is written against, as
// the texts of the add-on name it.
#define KAVIRON_LIBMNG_RELEASE "1.0.8"

struct TranslatorSettings {
	bool handlePNG;		// PNG streams are accepted too
	bool changed;		// toggled since load: written back at unload
};

// The process-wide option and the lock every concurrent access takes.
extern BLocker g_settings_lock;
extern TranslatorSettings g_settings;

#endif
