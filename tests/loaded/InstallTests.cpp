// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The installed tree and the Debian package, as a user gets them: installed
// into a scratch root (or the package extracted there), moved away from
// where it was put, and run there on the sample with nothing of the build
// tree within its reach.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A shell command line, its output and errors captured.
ProgramOutcome Shell(const std::string& command)
{
	ProgramRun run;
	run.arguments = { "-c", command };
	run.timeout = std::chrono::seconds(120);
	return RunProgram("/bin/sh", run);
}

// The files an installed tree holds, under its prefix.
const char* const kInstalledFiles[] = {
	"bin/kaviron",
	"bin/Kaviron",
	"libexec/kaviron-worker",
	"bin/kaviron-thumbnailer",
	"lib/kaviron/libbe.so",
	"lib/kaviron/translators/Kaviron.so",
	"share/man/man1/kaviron.1.gz",
	"share/man/man1/Kaviron.1.gz",
	"share/man/man1/kaviron-thumbnailer.1.gz",
	"share/thumbnailers/kaviron.thumbnailer",
	"share/mime/packages/kaviron.xml",
	KAVIRON_LOADER_DIR "/libpixbufloader-kaviron.so",
	"share/bash-completion/completions/kaviron",
	"share/doc/kaviron/copyright",
	"share/doc/kaviron/changelog.gz",
	"share/lintian/overrides/kaviron",
};

// The run paths each installed image must have: relative to itself.
const struct {
	const char* file;
	const char* runPath;	// "" for none
} kRunPaths[] = {
	{ "bin/kaviron", "$ORIGIN/../lib/kaviron" },
	{ "bin/Kaviron", "$ORIGIN/../lib/kaviron" },
	{ "libexec/kaviron-worker", "$ORIGIN/../lib/kaviron" },
	{ "bin/kaviron-thumbnailer", "$ORIGIN/../lib/kaviron" },
	{ "lib/kaviron/translators/Kaviron.so", "$ORIGIN/.." },
	{ "lib/kaviron/libbe.so", "" },
	{ KAVIRON_LOADER_DIR "/libpixbufloader-kaviron.so", "" },
};

// Checks the tree under prefix: its files, their run paths, and that no
// file of it names the checkout or the build tree anywhere (the debug
// information's file names included).
void CheckTree(const std::string& prefix)
{
	for (const char* file : kInstalledFiles) {
		EXPECT_EQ(Shell("test -f "
			+ ShellQuoted(prefix + "/" + file)).ExitCode(), 0) << file;
	}
	ProgramOutcome naming = Shell("grep -rlF -e " + ShellQuoted(
		KAVIRON_SOURCE_DIR) + " -e " + ShellQuoted(KAVIRON_BUILD_DIR) + " "
		+ ShellQuoted(prefix));
	EXPECT_EQ(naming.output, "") << "these files name the build's folders";
	for (const auto& image : kRunPaths) {
		SCOPED_TRACE(image.file);
		ProgramOutcome dynamic = Shell("readelf -d "
			+ ShellQuoted(prefix + "/" + image.file));
		ASSERT_TRUE(dynamic.ExitedWith(0)) << dynamic.Describe();
		EXPECT_EQ(dynamic.output.find(KAVIRON_BUILD_DIR), std::string::npos)
			<< dynamic.output;
		std::string runPaths;
		for (const std::string& line : Lines(dynamic.output)) {
			size_t start = line.find("path: [");
			if (start != std::string::npos)
				runPaths += line.substr(start + 7, line.rfind(']') - start - 7);
		}
		EXPECT_EQ(runPaths, image.runPath);
	}
}

// Runs the host of the tree under prefix on the sample, as a user with a
// home of their own and no $TRANSLATORS; checks the add-on it uses and the
// libraries it loads are the tree's own.
void CheckHostRuns(const std::string& prefix, const TemporaryDirectory& scratch)
{
	std::string host = prefix + "/bin/kaviron";
	std::string home = scratch.Child("home");
	Shell("mkdir -p " + ShellQuoted(home));
	Environment environment = { { "HOME", home.c_str() },
		{ "XDG_CONFIG_HOME", home.c_str() }, { "XDG_DATA_HOME", NULL },
		{ "TRANSLATORS", NULL }, { "LD_LIBRARY_PATH", NULL } };

	std::string picture = scratch.Child("sample.png");
	ProgramOutcome convert = RunProgram(host, { BuildPath("sample.mng"),
		picture }, environment);
	ASSERT_TRUE(convert.ExitedWith(0)) << convert.Describe();
	EXPECT_EQ(convert.errors, "kaviron: wrote " + picture + " (160 x 96)\n");
	std::string png;
	ASSERT_TRUE(ReadWholeFile(picture, &png));
	EXPECT_EQ(png.compare(1, 3, "PNG"), 0);

	ProgramOutcome list = RunProgram(host, { "--list" }, environment);
	ASSERT_TRUE(list.ExitedWith(0)) << list.Describe();
	EXPECT_EQ(list.output.find(prefix
		+ "/lib/kaviron/translators/Kaviron.so\n  Kaviron 1.08: "), 0u)
		<< list.output;

	// What the loader takes, by the run paths alone.
	environment.push_back({ "LD_TRACE_LOADED_OBJECTS", "1" });
	ProgramOutcome loaded = RunProgram(host, {}, environment);
	ASSERT_TRUE(loaded.ExitedWith(0)) << loaded.Describe();
	EXPECT_NE(loaded.output.find("libbe.so => " + prefix
		+ "/bin/../lib/kaviron/libbe.so"), std::string::npos)
		<< loaded.output;
	EXPECT_EQ(loaded.output.find(KAVIRON_BUILD_DIR), std::string::npos)
		<< loaded.output;
	environment.pop_back();

	// The direct launch, without a terminal, shows its box and returns.
	ProgramOutcome about = RunProgram(prefix + "/bin/Kaviron", {},
		environment);
	EXPECT_TRUE(about.ExitedWith(0)) << about.Describe();
	EXPECT_NE(about.output.find("Kaviron"), std::string::npos);
}


TEST(HostInstall, ACopyOfTheInstalledTreeRunsOnItsOwn)
{
	TemporaryDirectory scratch;
	std::string stage = scratch.Child("stage");
	ProgramOutcome install = Shell("DESTDIR=" + ShellQuoted(stage) + " "
		+ ShellQuoted(KAVIRON_CMAKE_COMMAND) + " --install "
		+ ShellQuoted(KAVIRON_BUILD_DIR) + " --prefix /opt/kaviron");
	ASSERT_TRUE(install.ExitedWith(0)) << install.Describe();
	CheckTree(stage + "/opt/kaviron");

	// Moved away from where it was installed: only relative paths hold.
	std::string moved = scratch.Child("moved");
	ASSERT_TRUE(Shell("cp -a " + ShellQuoted(stage + "/opt/kaviron") + " "
		+ ShellQuoted(moved) + " && rm -rf "
		+ ShellQuoted(stage)).ExitedWith(0));
	CheckHostRuns(moved, scratch);

	// The user's folder comes before the tree's own: a file of the same
	// name there hides the installed add-on.
	std::string data = scratch.Child("data");
	std::string user = data + "/kaviron/translators";
	ASSERT_TRUE(Shell("mkdir -p " + ShellQuoted(user) + " && cp "
		+ ShellQuoted(BuildPath("tests/addons/sound.so")) + " "
		+ ShellQuoted(user + "/Kaviron.so")).ExitedWith(0));
	ProgramOutcome list = RunProgram(moved + "/bin/kaviron", { "--list" },
		{ { "XDG_DATA_HOME", data.c_str() }, { "TRANSLATORS", NULL },
			{ "XDG_CONFIG_HOME", scratch.Path().c_str() } });
	ASSERT_TRUE(list.ExitedWith(0)) << list.Describe();
	EXPECT_EQ(list.output, user + "/Kaviron.so\n"
		"  Sample 2.50: A sample translator\n"
		"  reads  'samp' image/x-sample \"Sample format\"\n"
		"  writes 'bits' image/x-be-bitmap \"Be Bitmap Format\"\n"
		"skipped " + moved + "/lib/kaviron/translators/Kaviron.so: hidden by"
		" the Kaviron.so found before it\n");
}

// The tests of the Debian package, each made by CPack in a scratch folder
// of the test's own: skipped when dpkg's tools are not installed.
class HostPackage : public testing::Test {
protected:
	void SetUp() override
	{
		if (Shell("command -v dpkg-deb && command -v dpkg-shlibdeps")
				.ExitCode() != 0) {
			GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is not installed";
		}
		std::string packages = fScratch.Child("packages");
		ProgramOutcome made = Shell(ShellQuoted(KAVIRON_CPACK_COMMAND)
			+ " -G DEB --config " + ShellQuoted(BuildPath("CPackConfig.cmake"))
			+ " -B " + ShellQuoted(packages));
		ASSERT_TRUE(made.ExitedWith(0)) << made.Describe();
		std::string architecture = Shell("dpkg --print-architecture").output;
		architecture.erase(architecture.find_last_not_of("\n") + 1);
		fDeb = packages + "/kaviron_1.08_" + architecture + ".deb";
	}

	TemporaryDirectory fScratch;
	std::string fDeb;
};

TEST_F(HostPackage, TheExtractedPackageRuns)
{
	ProgramOutcome fields = Shell("dpkg-deb -I " + ShellQuoted(fDeb));
	ASSERT_TRUE(fields.ExitedWith(0)) << fields.Describe();
	for (const char* field : { " Package: kaviron\n", " Version: 1.08\n",
			" Maintainer: Trovane <kaviron@trovane.example>\n",
			" Section: graphics\n", " Description: MNG and JNG translator"
			" add-on for a BeOS-style Translation Kit\n" }) {
		EXPECT_NE(fields.output.find(field), std::string::npos) << field
			<< " in:\n" << fields.output;
	}
	// The libraries the files link, each with the version it needs; the
	// private libbe.so is the package's own.
	std::string depends;
	for (const std::string& line : Lines(fields.output)) {
		if (line.compare(0, 10, " Depends: ") == 0)
			depends = line;
	}
	for (const char* library : { "libc6 (>= ", "libdeflate0 (>= ",
			"libjpeg62-turbo (>= ", "zlib1g (>= ", "libstdc++6 (>= " }) {
		EXPECT_NE(depends.find(library), std::string::npos) << library
			<< " in: " << depends;
	}
	EXPECT_EQ(depends.find("kaviron"), std::string::npos) << depends;

	std::string root = fScratch.Child("root");
	ProgramOutcome extracted = Shell("dpkg -x " + ShellQuoted(fDeb) + " "
		+ ShellQuoted(root));
	ASSERT_TRUE(extracted.ExitedWith(0)) << extracted.Describe();
	CheckTree(root + "/usr");
	CheckHostRuns(root + "/usr", fScratch);
}

// What lintian, Debian's package checker, finds: nothing it does not let
// pass (its overrides in packaging/lintian-overrides each say why). No
// maintainer script: nothing installed needs ldconfig, and the MIME
// database is shared-mime-info's trigger's to rebuild.
TEST_F(HostPackage, LintianLetsItPassAndItHasNoScripts)
{
	ProgramOutcome control = Shell("dpkg-deb --ctrl-tarfile "
		+ ShellQuoted(fDeb) + " | tar -t");
	ASSERT_TRUE(control.ExitedWith(0)) << control.Describe();
	EXPECT_EQ(control.output, "./\n./control\n./md5sums\n");

	if (Shell("command -v lintian").ExitCode() != 0)
		GTEST_SKIP() << "lintian is not installed";
	ProgramOutcome lintian = Shell("lintian --allow-root --fail-on"
		" error,warning " + ShellQuoted(fDeb));
	EXPECT_TRUE(lintian.ExitedWith(0)) << lintian.Describe();
	EXPECT_EQ(lintian.output, "");
}

// A root of dpkg's own in scratch: an empty database, no system of its
// own beneath it. Packages go in and out with dpkg --root; what they
// depend on is not there, and nothing they ship needs it to be.
class ScratchDpkgRoot {
public:
	explicit ScratchDpkgRoot(const TemporaryDirectory& scratch)
		:
		fRoot(scratch.Child("dpkg-root"))
	{
		Shell("mkdir -p " + ShellQuoted(fRoot + "/var/lib/dpkg/info") + " "
			+ ShellQuoted(fRoot + "/var/lib/dpkg/updates") + " && touch "
			+ ShellQuoted(fRoot + "/var/lib/dpkg/status") + " "
			+ ShellQuoted(fRoot + "/var/lib/dpkg/available"));
	}

	const std::string& Path() const { return fRoot; }

	// dpkg with these arguments, on this root alone.
	ProgramOutcome Dpkg(const std::string& arguments) const
	{
		return Shell("dpkg --root=" + ShellQuoted(fRoot) + " --log=/dev/null"
			" --force-not-root --force-depends " + arguments);
	}

	// Every path under the root but dpkg's own database, one a line.
	std::string Files() const
	{
		return Shell("cd " + ShellQuoted(fRoot) + " && find . -path"
			" ./var/lib/dpkg -prune -o -print | sort").output;
	}

	// What the database still knows: the packages in its status file and
	// the files dpkg keeps for them.
	std::string Known() const
	{
		return Shell("cd " + ShellQuoted(fRoot + "/var/lib/dpkg") + " && grep"
			" '^Package: ' status; ls info | grep -vx format").output;
	}

private:
	std::string fRoot;
};

// The package goes into a root of its own and out again: purged, it
// leaves no file, no folder it made, and nothing in dpkg's database.
TEST_F(HostPackage, PurgedFromARootItLeavesNothing)
{
	ScratchDpkgRoot root(fScratch);
	std::string before = root.Files();
	ProgramOutcome installed = root.Dpkg("-i " + ShellQuoted(fDeb));
	ASSERT_TRUE(installed.ExitedWith(0)) << installed.Describe();
	CheckTree(root.Path() + "/usr");
	ProgramOutcome listed = root.Dpkg("-l kaviron");
	EXPECT_NE(listed.output.find("\nii  kaviron "), std::string::npos)
		<< listed.Describe();

	ProgramOutcome purged = root.Dpkg("--purge kaviron");
	ASSERT_TRUE(purged.ExitedWith(0)) << purged.Describe();
	EXPECT_EQ(root.Files(), before);
	EXPECT_EQ(root.Known(), "");
}

// Beside Debian's own translate package (a word translator, whose program
// and manual page have the name the host once had): both go into a root
// together, share no file, and are purged without a trace. The other
// package comes from the archive, so without the network the test is
// skipped. Its name is kept in one place, apart from the host's.
TEST_F(HostPackage, InstallsBesideDebiansTranslate)
{
	const std::string theirName = "translate";
	std::string downloads = fScratch.Child("downloads");
	ProgramOutcome fetched = Shell("mkdir -p " + ShellQuoted(downloads)
		+ " && cd " + ShellQuoted(downloads) + " && apt-get download -q "
		+ theirName + " && ls " + theirName + "_*.deb");
	if (!fetched.ExitedWith(0)) {
		GTEST_SKIP() << "Debian's " << theirName << " package could not be"
			" fetched: " << fetched.errors;
	}
	std::string theirs = downloads + "/" + Lines(fetched.output).back();

	ScratchDpkgRoot root(fScratch);
	std::string before = root.Files();
	ProgramOutcome installed = root.Dpkg("-i " + ShellQuoted(fDeb) + " "
		+ ShellQuoted(theirs));
	ASSERT_TRUE(installed.ExitedWith(0)) << installed.Describe();
	for (const std::string& package : { std::string("kaviron"), theirName }) {
		ProgramOutcome listed = root.Dpkg("-l " + package);
		EXPECT_NE(listed.output.find("\nii  " + package + " "),
			std::string::npos) << listed.Describe();
		// Each has the program of its name.
		EXPECT_EQ(root.Dpkg("-S /usr/bin/" + package).output,
			package + ": /usr/bin/" + package + "\n");
	}
	// Each owns its own files: only folders are named by both.
	ProgramOutcome shared = Shell("cd " + ShellQuoted(root.Path())
		+ "/var/lib/dpkg/info && grep -Fx -f kaviron.list " + theirName
		+ ".list | while read -r path; do [ -d " + ShellQuoted(root.Path())
		+ "\"$path\" ] || echo \"$path\"; done");
	EXPECT_EQ(shared.output, "") << shared.Describe();
	CheckHostRuns(root.Path() + "/usr", fScratch);

	ProgramOutcome purged = root.Dpkg("--purge kaviron " + theirName);
	ASSERT_TRUE(purged.ExitedWith(0)) << purged.Describe();
	EXPECT_EQ(root.Files(), before);
	EXPECT_EQ(root.Known(), "");
}

// The copyright file in Debian's machine-readable form: Kaviron's terms,
// and those of libmng, named for every file the lintian overrides say
// carries it.
TEST(PackageCopyright, NamesWhatIsLinkedIn)
{
	std::string copyright;
	ASSERT_TRUE(ReadWholeFile(std::string(KAVIRON_SOURCE_DIR)
		+ "/packaging/copyright", &copyright));
	EXPECT_EQ(copyright.find("Format: https://www.debian.org/doc/"
		"packaging-manuals/copyright-format/1.0/\n"), 0u);
	// Paragraphs apart by one empty line; every licence a file paragraph
	// names is given in full in a paragraph of its own.
	std::vector<std::string> named, given;
	size_t start = 0;
	while (start < copyright.size()) {
		size_t end = copyright.find("\n\n", start);
		std::string paragraph = copyright.substr(start, end == std::string::npos
			? std::string::npos : end - start + 1);
		start = end == std::string::npos ? copyright.size() : end + 2;
		size_t license = paragraph.find("License: ");
		if (license == std::string::npos)
			continue;
		std::string name = paragraph.substr(license + 9,
			paragraph.find('\n', license) - license - 9);
		if (paragraph.compare(0, 7, "Files: ") == 0)
			named.push_back(name);
		else if (license == 0)
			given.push_back(name);
	}
	EXPECT_EQ(named, (std::vector<std::string>{ "Expat", "libmng" }));
	EXPECT_EQ(given,
		(std::vector<std::string>{ "Expat", "libmng", "GPL-3+" }));
	for (const char* text : { "Copyright: 2004-2026 Trovane",
			"Copyright: 2000-2007 Gerard Juyn",
			"2. Altered versions must be plainly marked as such",
			"libimagequant is under the GNU General Public License" }) {
		EXPECT_NE(copyright.find(text), std::string::npos) << text;
	}
	std::string overrides;
	ASSERT_TRUE(ReadWholeFile(std::string(KAVIRON_SOURCE_DIR)
		+ "/packaging/lintian-overrides", &overrides));
	const std::string mark = "embedded-library libmng [";
	int carriers = 0;
	for (size_t at = overrides.find(mark); at != std::string::npos;
			at = overrides.find(mark, at + 1)) {
		size_t from = at + mark.size();
		std::string path = overrides.substr(from,
			overrides.find(']', from) - from);
		EXPECT_NE(copyright.find(" " + path), std::string::npos) << path;
		carriers++;
	}
	EXPECT_GT(carriers, 0);
}

// `make uninstall` takes away what `make install` put, and the folders it
// made; what was there before stays, an empty folder too.
TEST(HostInstall, UninstallTakesAwayWhatInstallPut)
{
	TemporaryDirectory scratch;
	std::string root = scratch.Child("root");
	std::string record = scratch.Child("record.txt");
	std::string script = std::string(KAVIRON_SOURCE_DIR)
		+ "/scripts/install-tree.sh";
	ASSERT_TRUE(Shell("mkdir -p " + ShellQuoted(root + "/usr/local/bin") + " "
		+ ShellQuoted(root + "/usr/local/share/doc/other") + " && echo kept > "
		+ ShellQuoted(root + "/usr/local/share/doc/other/README"))
		.ExitedWith(0));
	auto listing = [&] {
		return Shell("cd " + ShellQuoted(root) + " && find . | sort").output;
	};
	std::string before = listing();

	ProgramOutcome install = Shell(ShellQuoted(script) + " install "
		+ ShellQuoted(KAVIRON_BUILD_DIR) + " " + ShellQuoted(root)
		+ " /usr/local " + ShellQuoted(record));
	ASSERT_TRUE(install.ExitedWith(0)) << install.Describe();
	CheckTree(root + "/usr/local");
	for (const char* made : { "lib/kaviron/translators", "share/man/man1",
			"share/thumbnailers", "share/mime/packages" }) {
		EXPECT_NE(FileContent(record).find("folder " + root + "/usr/local/"
			+ made + "\n"), std::string::npos) << made;
	}
	EXPECT_EQ(FileContent(record).find("folder " + root + "/usr/local/bin\n"),
		std::string::npos);

	ProgramOutcome uninstall = Shell(ShellQuoted(script) + " uninstall "
		+ ShellQuoted(KAVIRON_BUILD_DIR) + " " + ShellQuoted(record));
	ASSERT_TRUE(uninstall.ExitedWith(0)) << uninstall.Describe();
	EXPECT_EQ(listing(), before);
	EXPECT_EQ(FileContent(record), kAbsentFile);
	// A second time there is nothing to take away, and it says so.
	ProgramOutcome again = Shell(ShellQuoted(script) + " uninstall "
		+ ShellQuoted(KAVIRON_BUILD_DIR) + " " + ShellQuoted(record));
	EXPECT_TRUE(again.ExitedWith(1)) << again.Describe();
	EXPECT_EQ(listing(), before);
}

}	// namespace
