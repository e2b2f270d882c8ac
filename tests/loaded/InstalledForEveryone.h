// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef LOADED_INSTALLED_FOR_EVERYONE_H
#define LOADED_INSTALLED_FOR_EVERYONE_H

#include <string>

// The built host, add-on and kits installed, once per test process, into
// a folder every user may enter: the tests that run them as another user
// take them from there, since a build tree inside a folder only its owner
// may enter (a clone in one that mktemp -d made) is out of that user's
// reach. The tree's prefix; empty, with the reason in *failure, when it
// could not be installed.
std::string InstalledForEveryone(std::string* failure);

// The path in that tree of the add-on.
const char kInstalledAddOn[] = "/lib/kaviron/translators/Kaviron.so";

// The host of that tree, for nobody to run through runuser. Empty, with
// the reason in *why, when nobody cannot run it here; a tree that could
// not be installed is also a failure of the test.
std::string HostForNobody(std::string* why);

#endif
