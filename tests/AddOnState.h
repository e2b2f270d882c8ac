// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTS_ADD_ON_STATE_H
#define TESTS_ADD_ON_STATE_H

// The add-on's process-wide state as the in-process tests handle it.

#include "Settings.h"

#include <functional>
#include <string>

// Sets the PNG option for the life of the scope, with `changed` off, and
// puts g_settings back as it was afterwards.
class ScopedSettings {
public:
	explicit				ScopedSettings(bool handlePNG);
							~ScopedSettings();

							ScopedSettings(const ScopedSettings&) = delete;
			ScopedSettings&	operator=(const ScopedSettings&) = delete;

private:
			TranslatorSettings fSaved;
};

// Everything the call printed on standard output.
std::string CapturedOutput(const std::function<void()>& call);

#endif
