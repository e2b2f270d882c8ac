// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "InstalledForEveryone.h"

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

std::string InstalledForEveryone(std::string* failure)
{
	static TemporaryDirectory tree;
	// The initializer runs on the first call only; later calls get the same outcome, a failure
	// included, without installing again.
	static std::string reason = [] {
		if (tree.Path().empty())
			return std::string("no scratch folder");
		if (chmod(tree.Path().c_str(), 0755) != 0)
			return "cannot open " + tree.Path() + " to everyone";
		ProgramOutcome install = RunProgram(KAVIRON_CMAKE_COMMAND,
			{ "--install", KAVIRON_BUILD_DIR, "--prefix", tree.Path() });
		if (!install.ExitedWith(0))
			return "cmake --install: " + install.Describe() + install.errors;
		// Whatever the umask of the one running the tests.
		ProgramOutcome open = RunProgram("/bin/chmod",
			{ "-R", "go+rX", tree.Path() });
		if (!open.ExitedWith(0))
			return "chmod: " + open.Describe() + open.errors;
		// An empty reason stands for success, which the return below tests.
		return std::string();
	}();
	*failure = reason;
	return reason.empty() ? tree.Path() : std::string();
}


std::string HostForNobody(std::string* why)
{
	std::string tree = InstalledForEveryone(why);
	if (tree.empty()) {
		// ADD_FAILURE does not leave the function, hence the return; a kept install failure fails
		// each test that asks.
		ADD_FAILURE() << *why;
		return std::string();
	}
	std::string host = tree + "/bin/kaviron";
	*why = WhyNobodyCannotRun(host);
	// Unlike a failed install, a reason found here adds no test failure.
	return why->empty() ? host : std::string();
}
