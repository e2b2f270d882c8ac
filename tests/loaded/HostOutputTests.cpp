// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// What the host does to whatever stands at an output's name: a device, a
// FIFO, a socket or a terminal is written into and stays what it is; a
// symbolic link is followed and stays a link; a replaced file keeps its
// permission bits and owner; a file the user could not open for writing is
// refused; a hard link is broken, as editors break it.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "InstalledForEveryone.h"
#include "testing/Streams.h"
#include "HostRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

const char kPNGSignature[] = "\x89PNG\r\n\x1a\n";
const char kBitsMagic[] = "bits";

// A small picture the add-on takes: a 5 x 3 MNG.
std::string WriteInput(const TemporaryDirectory& files)
{
	std::string input = files.Child("in.mng");
	EXPECT_TRUE(WriteFileBytes(input, AnimatedMNG(5, 3, 1, 0)));
	return input;
}

// What a conversion to this format starts with.
std::string Start(const std::string& format)
{
	return format == "png" ? std::string(kPNGSignature, 8) : kBitsMagic;
}

ProgramOutcome Convert(const std::string& input, const std::string& output,
	const std::string& format)
{
	return RunProgram(Translate(), { "--format", format, input, output });
}

mode_t Type(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Reads everything written to a FIFO while the host runs: opened here,
// which waits for the host to open it for writing.
class FIFOReader {
public:
	explicit FIFOReader(const std::string& path)
		:
		fThread([this, path] {
			int descriptor = open(path.c_str(), O_RDONLY);
			if (descriptor < 0)
				return;
			char buffer[4096];
			ssize_t count;
			while ((count = read(descriptor, buffer, sizeof(buffer))) > 0)
				fData.append(buffer, count);
			close(descriptor);
		})
	{
	}

	// The data once the writer has closed its end.
	const std::string& Wait()
	{
		fThread.join();
		return fData;
	}

private:
	std::string fData;
	std::thread fThread;
};


TEST(HostOutput, AFIFOsReaderGetsThePictureAndTheFIFOStays)
{
	for (const char* format : { "png", "bits" }) {
		SCOPED_TRACE(format);
		TemporaryDirectory files;
		std::string input = WriteInput(files);
		std::string fifo = files.Child("out");
		ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

		FIFOReader reader(fifo);
		ProgramOutcome outcome = Convert(input, fifo, format);
		const std::string& data = reader.Wait();

		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		EXPECT_EQ(data.compare(0, Start(format).size(), Start(format)), 0);
		EXPECT_EQ(Type(fifo), (mode_t)S_IFIFO);
		EXPECT_EQ(DirectoryListing(files.Path()), "in.mng out");
	}
}

TEST(HostOutput, ATerminalIsWrittenInto)
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(master, 0);
	ASSERT_EQ(grantpt(master), 0);
	ASSERT_EQ(unlockpt(master), 0);
	std::string terminal = ptsname(master);
	// Raw, so that the bytes come through as written.
	int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
	ASSERT_GE(slave, 0);
	struct termios modes;
	ASSERT_EQ(tcgetattr(slave, &modes), 0);
	cfmakeraw(&modes);
	ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);

	TemporaryDirectory files;
	std::string input = WriteInput(files);
	ProgramOutcome outcome = Convert(input, terminal, "bits");
	EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	EXPECT_EQ(Type(terminal), (mode_t)S_IFCHR);
	close(slave);

	std::string data;
	char buffer[4096];
	ssize_t count;
	while ((count = read(master, buffer, sizeof(buffer))) > 0)
		data.append(buffer, count);
	close(master);
	// 32 bytes of header and 5 x 3 pixels of 4 bytes.
	EXPECT_EQ(data.size(), 32u + 5 * 3 * 4);
	EXPECT_EQ(data.compare(0, 4, kBitsMagic), 0);
}

TEST(HostOutput, ADeviceStaysADevice)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "making a device needs root";
	for (const char* format : { "png", "bits" }) {
		SCOPED_TRACE(format);
		TemporaryDirectory files;
		std::string input = WriteInput(files);
		// The null device's numbers: what is written there is gone.
		std::string device = files.Child("null");
		ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);

		ProgramOutcome outcome = Convert(input, device, format);
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		EXPECT_EQ(Type(device), (mode_t)S_IFCHR);
		EXPECT_EQ(DirectoryListing(files.Path()), "in.mng null");
	}
}

// A full device says why, whether it is named or is standard output.
TEST(HostOutput, AFullDeviceIsReportedAsFull)
{
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "this system has no /dev/full";
	TemporaryDirectory files;
	std::string input = WriteInput(files);
	for (const char* format : { "png", "bits", "apng" }) {
		for (const char* output : { "/dev/full", "-" }) {
			SCOPED_TRACE(std::string(format) + " to " + output);
			ProgramRun run;
			run.arguments = { "-c", "exec \"$0\" --format \"$1\" \"$2\" \"$3\""
				" >/dev/full", Translate(), format, input, output };
			ProgramOutcome outcome = RunProgram("/bin/sh", run);
			EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
			EXPECT_EQ(outcome.errors, "kaviron: " + std::string(output)
				+ ": cannot write: no space left on device\n");
		}
	}
}

TEST(HostOutput, ASocketIsRefusedAndStays)
{
	TemporaryDirectory files;
	std::string input = WriteInput(files);
	std::string path = files.Child("socket");
	int server = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(server, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	ASSERT_LT(path.size(), sizeof(address.sun_path));
	strcpy(address.sun_path, path.c_str());
	ASSERT_EQ(bind(server, (struct sockaddr*)&address, sizeof(address)), 0);

	ProgramOutcome outcome = Convert(input, path, "png");
	close(server);
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(Lines(outcome.errors).size(), 1u) << outcome.errors;
	EXPECT_EQ(outcome.errors, "kaviron: " + path
		+ ": cannot write: no such device or address\n");
	EXPECT_EQ(Type(path), (mode_t)S_IFSOCK);
	EXPECT_EQ(DirectoryListing(files.Path()), "in.mng socket");
}

TEST(HostOutput, SymbolicLinksAreFollowedAndStay)
{
	struct LinkCase {
		const char* what;
		std::vector<std::pair<const char*, const char*>> links;	// name, target
		const char* output;
		const char* file;		// where the picture lands
		bool existing;			// an old file is there first
	};
	const LinkCase kCases[] = {
		{ "a link to a file", { { "out", "target" } }, "out", "target", true },
		{ "a chain of links", { { "out", "middle" }, { "middle", "target" } },
			"out", "target", true },
		{ "a link into another folder", { { "out", "sub/target" } }, "out",
			"sub/target", true },
		{ "a dangling link", { { "out", "target" } }, "out", "target", false },
	};
	for (const LinkCase& test : kCases) {
		SCOPED_TRACE(test.what);
		TemporaryDirectory files;
		std::string input = WriteInput(files);
		ASSERT_EQ(mkdir(files.Child("sub").c_str(), 0755), 0);
		if (test.existing) {
			ASSERT_TRUE(WriteWholeFile(files.Child(test.file), "old"));
		}
		for (const auto& link : test.links) {
			ASSERT_EQ(symlink(link.second, files.Child(link.first).c_str()),
				0);
		}

		ProgramOutcome outcome = Convert(input, files.Child(test.output),
			"png");
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		std::string content;
		ASSERT_TRUE(ReadWholeFile(files.Child(test.file), &content));
		EXPECT_EQ(content.compare(0, 8, kPNGSignature, 8), 0);
		for (const auto& link : test.links)
			EXPECT_EQ(Type(files.Child(link.first)), (mode_t)S_IFLNK);
	}
}

TEST(HostOutput, AReplacedFileKeepsItsPermissionsAndOwner)
{
	for (mode_t mode : { 0600, 0640, 0664, 0755 }) {
		SCOPED_TRACE(mode);
		TemporaryDirectory files;
		std::string input = WriteInput(files);
		std::string output = files.Child("out.png");
		ASSERT_TRUE(WriteWholeFile(output, "old"));
		ASSERT_EQ(chmod(output.c_str(), mode), 0);
		// Only root may give a file away; everyone else keeps their own.
		uid_t owner = geteuid() == 0 ? kOtherUser : geteuid();
		gid_t group = geteuid() == 0 ? kOtherGroup : getegid();
		ASSERT_EQ(chown(output.c_str(), owner, group), 0);

		ProgramOutcome outcome = Convert(input, output, "png");
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		struct stat info;
		ASSERT_EQ(stat(output.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, mode);
		EXPECT_EQ(info.st_uid, owner);
		EXPECT_EQ(info.st_gid, group);
		std::string content;
		ASSERT_TRUE(ReadWholeFile(output, &content));
		EXPECT_EQ(content.compare(0, 8, kPNGSignature, 8), 0);
	}
}

TEST(HostOutput, AFileTheUserCannotWriteIsRefused)
{
	TemporaryDirectory files;
	std::string input = WriteInput(files);
	std::string output = files.Child("out.png");
	ASSERT_TRUE(WriteWholeFile(output, "old"));
	ASSERT_EQ(chmod(output.c_str(), 0444), 0);

	ProgramOutcome outcome;
	if (geteuid() == 0) {
		// Root may write it, and replaces it as its own program would; the
		// refusal is tried as nobody, in a folder nobody may write.
		outcome = Convert(input, output, "png");
		EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
		struct stat info;
		ASSERT_EQ(stat(output.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, 0444u);

		ASSERT_TRUE(WriteWholeFile(output, "old"));
		std::string why;
		std::string host = HostForNobody(&why);
		if (host.empty())
			GTEST_SKIP() << why;
		ASSERT_EQ(chmod(files.Path().c_str(), 0777), 0);
		ASSERT_EQ(chmod(input.c_str(), 0644), 0);
		outcome = RunProgram(kRunUser, AsNobody(host,
			{ "--format", "png", input, output }));
	} else {
		outcome = Convert(input, output, "png");
	}
	EXPECT_TRUE(outcome.ExitedWith(1)) << outcome.Describe();
	EXPECT_EQ(outcome.errors,
		"kaviron: " + output + ": cannot write: permission denied\n");
	EXPECT_EQ(FileContent(output), "old");
	EXPECT_EQ(DirectoryListing(files.Path()), "in.mng out.png");
}

TEST(HostOutput, AHardLinkIsBroken)
{
	TemporaryDirectory files;
	std::string input = WriteInput(files);
	std::string output = files.Child("out.png");
	std::string other = files.Child("other.png");
	ASSERT_TRUE(WriteWholeFile(output, "old"));
	ASSERT_EQ(link(output.c_str(), other.c_str()), 0);

	ProgramOutcome outcome = Convert(input, output, "png");
	EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
	EXPECT_EQ(FileContent(other), "old");
	std::string content;
	ASSERT_TRUE(ReadWholeFile(output, &content));
	EXPECT_EQ(content.compare(0, 8, kPNGSignature, 8), 0);
}

}	// namespace
