/*
 * Checks that the global settings start with PNG handling off.
 */
#include "Kaviron.h"

#include <gtest/gtest.h>

TEST(Smoke, SettingsStartOff)
{
	EXPECT_FALSE(g_settings.handlePNG);
}
