// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The MIME entry in a database of its own, as a desktop reads it: built by
// update-mime-database in a scratch XDG_DATA_HOME, asked by gio.

#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "testing/Paths.h"
#include "testing/Streams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

ProgramOutcome Shell(const std::string& command,
	const Environment& environment = {})
{
	ProgramRun run;
	run.arguments = { "-c", command };
	run.environment = environment;
	return RunProgram("/bin/sh", run);
}

// The type gio gives the file, with the user's data in dataHome and the
// system's in /usr/share.
std::string ContentType(const std::string& file, const std::string& dataHome)
{
	ProgramOutcome info = Shell("gio info -a standard::content-type "
		+ ShellQuoted(file), { { "XDG_DATA_HOME", dataHome.c_str() },
			{ "XDG_DATA_DIRS", "/usr/share" } });
	const std::string key = "standard::content-type: ";
	size_t at = info.output.find(key);
	if (!info.ExitedWith(0) || at == std::string::npos)
		return "(" + info.Describe() + ")";
	return info.output.substr(at + key.size(),
		info.output.find('\n', at) - at - key.size());
}

TEST(MimeEntry, KnowsAJNGWithoutItsExtensionBySignature)
{
	if (Shell("command -v update-mime-database && command -v gio")
			.ExitCode() != 0) {
		GTEST_SKIP() << "update-mime-database (shared-mime-info) or gio"
			" (libglib2.0-bin) is not installed";
	}
	TemporaryDirectory scratch;
	std::string without = scratch.Child("without");
	std::string with = scratch.Child("with");
	ASSERT_EQ(Shell("mkdir -p " + ShellQuoted(without) + " "
		+ ShellQuoted(with + "/mime/packages") + " && cp "
		+ ShellQuoted(std::string(KAVIRON_SOURCE_DIR)
			+ "/desktop/mime/kaviron.xml") + " "
		+ ShellQuoted(with + "/mime/packages")).ExitCode(), 0);
	ProgramOutcome updated = Shell("update-mime-database "
		+ ShellQuoted(with + "/mime"), { { "XDG_DATA_HOME", with.c_str() },
			{ "XDG_DATA_DIRS", "/usr/share" } });
	ASSERT_TRUE(updated.ExitedWith(0)) << updated.Describe();
	EXPECT_EQ(updated.errors, "");

	std::string jng = scratch.Child("a-picture");
	std::string mng = scratch.Child("an-animation");
	std::string png = scratch.Child("a-plain-one");
	ASSERT_TRUE(WriteFileBytes(jng, BuildJNG(JNGImage(4, 4)).stream));
	ASSERT_TRUE(WriteFileBytes(mng, AnimatedMNG(4, 4, 2, 100)));
	ASSERT_TRUE(WriteFileBytes(png, PNGStream(PNGImage(4, 4))));

	// Without the entry the system knows a JNG only by its name.
	EXPECT_EQ(ContentType(jng, without), "application/octet-stream");
	EXPECT_EQ(ContentType(jng, with), "image/x-jng");
	EXPECT_EQ(ContentType(mng, with), "video/x-mng");
	EXPECT_EQ(ContentType(png, with), "image/png");
	std::string named = scratch.Child("named.jng");
	ASSERT_TRUE(WriteFileBytes(named, BuildJNG(JNGImage(4, 4)).stream));
	EXPECT_EQ(ContentType(named, with), "image/x-jng");
}

}	// namespace
