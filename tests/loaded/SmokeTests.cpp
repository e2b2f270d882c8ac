/*
 * Loads the built add-on with its symbols resolved at once.
 */
#include "fixtures/Paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(Smoke, AddOnLoads)
{
	void* handle = dlopen(BuildPath("Kaviron.so").c_str(), RTLD_NOW);
	ASSERT_NE(handle, nullptr) << dlerror();
	dlclose(handle);
}
