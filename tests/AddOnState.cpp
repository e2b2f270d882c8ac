// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "AddOnState.h"

#include <gtest/gtest.h>

#include <stdio.h>

namespace {

// This process carries the add-on's PrefsLoader, which would write the
// settings file of whoever runs it at exit if a test left the option
// toggled: every run ends with the option untouched.
class UntouchedSettingsAtExit : public testing::Environment {
public:
	void TearDown() override
	{
		g_settings.changed = false;
	}
};

testing::Environment* const kUntouchedSettingsAtExit
	= testing::AddGlobalTestEnvironment(new UntouchedSettingsAtExit);

}	// namespace

ScopedSettings::ScopedSettings(bool handlePNG)
	:
	fSaved(g_settings)
{
	g_settings = TranslatorSettings{ handlePNG, false };
}

ScopedSettings::~ScopedSettings()
{
	g_settings = fSaved;
}

std::string CapturedOutput(const std::function<void()>& call)
{
	fflush(stdout);
	testing::internal::CaptureStdout();
	call();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}
