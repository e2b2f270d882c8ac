// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The settings file: each line's outcome, whole files as the loader reads
// them (with the exact complaints on standard error), the line reader
// against the C library's fgets, and the saver's replacement of the file.

#include "SettingsFile.h"

#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The exact bytes of a saved file for each state of the option. The loader cases read them as
// input and the saver tests expect them as output, so a change to the saved format has to be made
// here as well.
const char kSavedOn[] = "#Kaviron settings version 1.08\nhandlePNG = 1\n";
const char kSavedOff[] = "#Kaviron settings version 1.08\nhandlePNG = 0\n";

// Joins message and text into what the loader would print for the line. A NULL message means no
// complaint and gives an empty string, which is what the table rows with "" expect; a std::string
// cannot be built from NULL, so the test has to come first.
std::string Complaint(const SettingsLineOutcome& outcome)
{
	if (outcome.message == NULL)
		return std::string();
	return std::string(outcome.message) + outcome.text;
}


// One input line and its expected outcome. The value counts only in rows of kind
// kSettingsLineValue; the 0 in the other rows is a filler that is not compared.
struct LineCase {
	const char* line;
	SettingsLineKind kind;
	int64 value;
	const char* complaint;
};

// An illegal value is reported with what follows the first '=', line end included: "handlePNG
// ==1\r\n" complains about "=1\r\n". An unknown name or line is reported whole, leading blanks
// included. Numbers too large for 64 bits stop at INT64_MAX, and at -INT64_MAX on the negative
// side, which is one above INT64_MIN.
const LineCase kLineCases[] = {
	{ "", kSettingsLineIgnored, 0, "" },
	{ " \t\r\v\f\n", kSettingsLineIgnored, 0, "" },
	{ "  \t# handlePNG = yes\n", kSettingsLineIgnored, 0, "" },
	{ "#Kaviron settings version 1.08\n", kSettingsLineIgnored, 0, "" },

	{ "handlePNG = 1\n", kSettingsLineValue, 1, "" },
	{ "handlePNG=0\n", kSettingsLineValue, 0, "" },
	{ " \thandlePNG \t= \t1 \t\r\n", kSettingsLineValue, 1, "" },
	{ "handlePNG = 0x10\n", kSettingsLineValue, 16, "" },
	{ "handlePNG = 0X1f\n", kSettingsLineValue, 31, "" },
	{ "handlePNG =  -0x1F\n", kSettingsLineValue, -31, "" },
	{ "handlePNG = 017\n", kSettingsLineValue, 15, "" },
	{ "handlePNG = -1\n", kSettingsLineValue, -1, "" },
	{ "handlePNG = +7\n", kSettingsLineValue, 7, "" },
	{ "handlePNG = -0\n", kSettingsLineValue, 0, "" },
	// "%hi" stops at the first character that is no digit of the base.
	{ "handlePNG = 08\n", kSettingsLineValue, 0, "" },
	{ "handlePNG = 1e5\n", kSettingsLineValue, 1, "" },
	{ "handlePNG = 0b1\n", kSettingsLineValue, 0, "" },
	// glibc reads "0x" with no hexadecimal digit after it as zero.
	{ "handlePNG = 0x\n", kSettingsLineValue, 0, "" },
	{ "handlePNG = 0xg\n", kSettingsLineValue, 0, "" },
	{ "handlePNG = -0x\n", kSettingsLineValue, 0, "" },
	{ "handlePNG =\v\f\r 12\n", kSettingsLineValue, 12, "" },
	{ "handlePNG: on = 1 (yes)\n", kSettingsLineValue, 1, "" },
	{ "handlePNG = 1 = 0\n", kSettingsLineValue, 1, "" },
	{ "handlePNG = 32767\n", kSettingsLineValue, 32767, "" },
	{ "handlePNG = -32768\n", kSettingsLineValue, -32768, "" },
	// Outside 16 bits the number is kept whole, so a multiple of 65536 is
	// on, where a cut to 16 bits would have made it zero.
	{ "handlePNG = 65536\n", kSettingsLineValue, 65536, "" },
	{ "handlePNG = 0x10000\n", kSettingsLineValue, 65536, "" },
	{ "handlePNG = -32769\n", kSettingsLineValue, -32769, "" },
	{ "handlePNG = 99999999999999999999\n", kSettingsLineValue, INT64_MAX,
		"" },
	{ "handlePNG = -99999999999999999999\n", kSettingsLineValue, -INT64_MAX,
		"" },

	{ "handlePNG = yes\n", kSettingsLineIllegalValue, 0,
		"illegal setting in Kaviron settings:  yes\n" },
	{ "handlePNG = +\n", kSettingsLineIllegalValue, 0,
		"illegal setting in Kaviron settings:  +\n" },
	{ "handlePNG = - 1\n", kSettingsLineIllegalValue, 0,
		"illegal setting in Kaviron settings:  - 1\n" },
	{ "handlePNG =\n", kSettingsLineIllegalValue, 0,
		"illegal setting in Kaviron settings: \n" },
	{ "handlePNG = x", kSettingsLineIllegalValue, 0,
		"illegal setting in Kaviron settings:  x" },
	{ "handlePNG ==1\r\n", kSettingsLineIllegalValue, 0,
		"illegal setting in Kaviron settings: =1\r\n" },

	// No '=' at all: passed over without a word.
	{ "handlePNG 1\n", kSettingsLineNoEquals, 0, "" },
	{ "handlePNG", kSettingsLineNoEquals, 0, "" },

	{ "handlepng = 1\n", kSettingsLineUnknownName, 0,
		"unknown Kaviron setting: handlepng = 1\n" },
	{ "  handlePNG_2 = 1\n", kSettingsLineUnknownName, 0,
		"unknown Kaviron setting:   handlePNG_2 = 1\n" },
	{ "handlePNGhandlePNGhandlePNGhandlePNG = 1\n", kSettingsLineUnknownName,
		0, "unknown Kaviron setting: "
			"handlePNGhandlePNGhandlePNGhandlePNG = 1\n" },
	{ "bogus", kSettingsLineUnknownName, 0, "unknown Kaviron setting: bogus" },

	{ "= 1\n", kSettingsLineUnknown, 0,
		"unknown Kaviron settings line: = 1\n" },
	{ "\t-handlePNG = 1\r\n", kSettingsLineUnknown, 0,
		"unknown Kaviron settings line: \t-handlePNG = 1\r\n" },
	{ "\xC3\xA9t\xC3\xA9 = 1\n", kSettingsLineUnknown, 0,
		"unknown Kaviron settings line: \xC3\xA9t\xC3\xA9 = 1\n" },
};

TEST(SettingsLine, GivesTheOutcomeOfEachLine)
{
	for (const LineCase& entry : kLineCases) {
		SCOPED_TRACE(testing::Message() << "line \"" << entry.line << "\"");
		SettingsLineOutcome outcome = ParseSettingsLine(entry.line);
		EXPECT_EQ(outcome.kind, entry.kind);
		// Other kinds promise nothing about the value, so it is left unchecked for them.
		if (entry.kind == kSettingsLineValue) {
			EXPECT_EQ(outcome.value, entry.value);
		}
		EXPECT_EQ(Complaint(outcome), entry.complaint);
	}
}


// One whole file, the option's state after loading it, and everything the load prints on standard
// error, byte for byte and in order.
struct FileCase {
	const char* name;
	std::string content;	// "(none)": no file at all
	bool handlePNG;
	std::string errors;
};

// A marker compared by content, so no case can use this text as a real file.
const std::string kNoFile = "(none)";

// The cases with NUL bytes need the s suffix on their literals: it keeps the full length, where a
// plain literal turned into a std::string would end at the first NUL and the rest would never
// reach the file.
std::vector<FileCase> FileCases()
{
	// 1102 characters in all. The first piece takes 1023 of them, the '#' and 1022 x's; the second
	// is the remaining 78 x's and the line end, which reads as an unknown name.
	std::string longComment = "#" + std::string(1100, 'x') + "\n";
	return {
		{ "no file", kNoFile, false, "" },
		{ "an empty file", "", false, "" },
		{ "the option on", kSavedOn, true, "" },
		{ "the option off", kSavedOff, false, "" },
		{ "blanks and tabs everywhere",
			"\n \t\n  #comment\n \t handlePNG \t = \t 1 \t \n\t\n", true, "" },
		{ "no blanks", "handlePNG=1\n", true, "" },
		{ "hexadecimal", "handlePNG = 0x10\n", true, "" },
		{ "octal stops at 8", "handlePNG = 1\nhandlePNG = 08\n", false, "" },
		{ "octal", "handlePNG = 010\n", true, "" },
		{ "a negative value", "handlePNG = -1\n", true, "" },
		{ "CRLF line ends",
			"#Kaviron settings version 1.08\r\nhandlepng = 0\r\n"
				"handlePNG = 1\r\nhandlePNG = yes\r\n", true,
			"unknown Kaviron setting: handlepng = 0\r\n"
				"illegal setting in Kaviron settings:  yes\r\n" },
		{ "the wrong case of the name", "handlepng = 1\n", false,
			"unknown Kaviron setting: handlepng = 1\n" },
		{ "a value that is not a number", "handlePNG = yes\n", false,
			"illegal setting in Kaviron settings:  yes\n" },
		{ "a bad value keeps the last good one",
			"handlePNG = 1\nhandlePNG = on\n", true,
			"illegal setting in Kaviron settings:  on\n" },
		{ "a line starting with '='", "= 1\nhandlePNG = 1\n", true,
			"unknown Kaviron settings line: = 1\n" },
		{ "text around the number",
			"handlePNG (PNG too) = 1 # on\n", true, "" },
		{ "several handlePNG lines, the last wins",
			"handlePNG = 1\nhandlePNG = 0\nhandlePNG = 1\nhandlePNG = 0\n",
			false, "" },
		{ "a last line without a line end", "handlePNG = 1\nbogus", true,
			"unknown Kaviron setting: bogus" },
		{ "a last value without a line end", "handlePNG = yes", false,
			"illegal setting in Kaviron settings:  yes" },
		// The first piece is 1023 blanks; the second holds the setting.
		{ "a setting after 1023 blanks",
			std::string(1023, ' ') + "handlePNG = 1\n", true, "" },
		// The comment's second piece no longer starts with '#'.
		{ "a comment longer than 1023 characters", longComment, false,
			"unknown Kaviron setting: " + longComment.substr(1023) },
		{ "a NUL byte at the start of a line ends the reading",
			"handlePNG = 1\n\0handlePNG = 0\nhandlePNG = 0\n"s, true, "" },
		{ "a NUL byte inside a line ends what is seen of it",
			"bogus\0hidden\nhandlePNG = 1\0 0\n"s, true,
			"unknown Kaviron setting: bogus" },
		{ "a handlePNG line with no '='", "handlePNG = 1\nhandlePNG 0\n",
			true, "" },
		{ "values outside 16 bits are on",
			"handlePNG = 0\nhandlePNG = 65536\n", true, "" },
	};
}

TEST(SettingsFile, LoadsEachFileAsWritten)
{
	for (const FileCase& entry : FileCases()) {
		SCOPED_TRACE(entry.name);
		// A new directory for each case, so that "no file" finds nothing left by the case before
		// it.
		TemporaryDirectory directory;
		ASSERT_FALSE(directory.Path().empty());
		std::string path = directory.Child(kSettingsFileName);
		if (entry.content != kNoFile) {
			ASSERT_TRUE(WriteWholeFile(path, entry.content));
		}

		// Whatever the record held before, the file's reading replaces it.
		TranslatorSettings settings = { !entry.handlePNG, true };
		// The capture encloses the load alone and is collected before any check, so the text
		// compared below is the loader's own.
		testing::internal::CaptureStderr();
		LoadSettingsFile(path.c_str(), &settings);
		std::string errors = testing::internal::GetCapturedStderr();

		EXPECT_EQ(settings.handlePNG, entry.handlePNG);
		EXPECT_FALSE(settings.changed);
		EXPECT_EQ(errors, entry.errors);
	}
}

// Starts with both fields true, so the result shows that the load set the defaults and did not
// just leave the record alone. Unlike a bad line, a directory draws no complaint.
TEST(SettingsFile, DirectoryAtThePathLeavesTheDefaults)
{
	TemporaryDirectory directory;
	std::string path = directory.Child(kSettingsFileName);
	ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
	TranslatorSettings settings = { true, true };
	testing::internal::CaptureStderr();
	LoadSettingsFile(path.c_str(), &settings);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_FALSE(settings.handlePNG);
	EXPECT_FALSE(settings.changed);
}


// A socket bound at path, which stays until it is removed; -1 on failure.
int BindSocket(const std::string& path)
{
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// The >= leaves room for the NUL that strcpy adds: a path of exactly sizeof(sun_path)
	// characters is already too long.
	if (path.size() >= sizeof(address.sun_path))
		return -1;
	strcpy(address.sun_path, path.c_str());
	int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
	// When socket() itself fails, bind is skipped and its -1 is returned below.
	if (descriptor >= 0 && bind(descriptor,
			reinterpret_cast<struct sockaddr*>(&address),
			sizeof(address)) != 0) {
		close(descriptor);
		return -1;
	}
	// The caller closes the descriptor. Closing it does not remove the entry at path; that takes
	// an unlink.
	return descriptor;
}

// What stands at the settings path in place of a file: none of it is read,
// and none may hold up the load, which runs in a child with a time limit.
TEST(SettingsFile, OnlyARegularFileIsRead)
{
	TemporaryDirectory directory;
	std::string path = directory.Child(kSettingsFileName);
	std::string pipe = directory.Child("pipe");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	// A pipe with a writer, holding a setting the loader must not take.
	int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
	// On Linux O_RDWR opens a pipe without waiting for another end, while a non-blocking open for
	// writing alone would fail with no reader there.
	ASSERT_GE(writer, 0);
	// 14 is the length of the line with its line end. The bytes stay in the pipe for as long as
	// this descriptor is open, ready for a loader that would wrongly read them.
	ASSERT_EQ(write(writer, "handlePNG = 1\n", 14), 14);
	// Filled in by the socket case and closed at the end. Within this test the name hides the
	// socket() function, which is called through BindSocket instead.
	int socket = -1;

	const struct {
		const char* name;
		// Each lambda has a type of its own; std::function lets them share one array. They return
		// false on failure, with errno reported by the caller.
		std::function<bool()> make;
	} kCases[] = {
		{ "a pipe nobody writes", [&] {
				return mkfifo(path.c_str(), 0600) == 0;
			} },
		{ "a pipe a writer holds open", [&] {
				// A hard link, so the path is the pipe itself, whereas the next case reaches it
				// through a symbolic link.
				return link(pipe.c_str(), path.c_str()) == 0;
			} },
		{ "a link to a pipe", [&] {
				return symlink(pipe.c_str(), path.c_str()) == 0;
			} },
		{ "a socket", [&] {
				socket = BindSocket(path);
				return socket >= 0;
			} },
		{ "a link to a device", [&] {
				// This device never comes to an end, so reading until end of file would not
				// return.
				return symlink("/dev/zero", path.c_str()) == 0;
			} },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		// Clears the entry of the previous case, since none of the makers can create one where a
		// name exists. In the first round there is nothing to remove, and the result is ignored.
		unlink(path.c_str());
		ASSERT_TRUE(entry.make()) << strerror(errno);
		ProgramOutcome child = RunInChild([&] {
			TranslatorSettings settings = { true, true };
			LoadSettingsFile(path.c_str(), &settings);
			// The record starts as true, true, so exit code 0 means that both fields were reset,
			// as for a file that is not there.
			return settings.handlePNG || settings.changed ? 1 : 0;
		}, std::chrono::seconds(5));
		// A load that hangs, for instance in opening the pipe nobody writes, runs into the five
		// seconds and fails here without blocking the whole test program.
		EXPECT_TRUE(child.ExitedWith(0)) << child.Describe();
		EXPECT_EQ(child.errors, "");
	}
	close(writer);
	close(socket);
}

// The pieces fgets gives with a 1024-byte buffer, read until the buffer's
// first byte is still NUL after a read.
std::vector<std::string> PiecesByFgets(const std::string& path)
{
	std::vector<std::string> pieces;
	FILE* file = fopen(path.c_str(), "rb");
	if (file == NULL)
		return pieces;
	char line[kSettingsLineSize];
	while (true) {
		// fgets leaves the buffer alone at end of file, and a line may itself begin with NUL.
		// Clearing the first byte makes both look the same to the test below.
		line[0] = '\0';
		if (fgets(line, sizeof(line), file) == NULL || line[0] == '\0')
			break;
		// Copies up to the first NUL only, so "bogus\0hidden\n" is kept as "bogus". PiecesByReader
		// cuts its pieces in the same way, which keeps the two lists comparable.
		pieces.push_back(line);
	}
	fclose(file);
	return pieces;
}

// Collects pieces until ReadLine returns false. The buffer starts uninitialised, so the check
// after the loop also requires the reader to leave an empty string there when the input gives no
// line at all.
std::vector<std::string> PiecesByReader(BDataIO* input)
{
	std::vector<std::string> pieces;
	SettingsLineReader reader(input);
	char line[kSettingsLineSize];
	while (reader.ReadLine(line))
		pieces.push_back(line);
	EXPECT_EQ(line[0], '\0');
	return pieces;
}

TEST(SettingsLineReader, CutsLinesAsFgetsDoes)
{
	// A fixed seed gives the same contents in every run, so a failure can be repeated.
	std::mt19937 random(1024);
	// A plain array of six characters without a terminator: the '\0' is one of the choices, and
	// sizeof gives the right count.
	const char kAlphabet[] = { 'a', ' ', '\n', '\r', '\0', '#' };
	TemporaryDirectory directory;
	std::string path = directory.Child("lines");

	// Lengths around the 1023 characters a piece can hold. 1022 and a line end fill one piece
	// exactly; 1023 and a line end leave "\n" as a second piece; 1024 leave "a\n". 2046 makes two
	// full pieces without a line end, and 5000 makes four full ones and a rest of 908 with its
	// line end.
	std::vector<std::string> contents = {
		"", "\n", "a", std::string(1022, 'a') + "\n",
		std::string(1023, 'a') + "\n", std::string(1024, 'a') + "\n",
		std::string(2046, 'a'), std::string(5000, 'b') + "\nlast",
	};
	for (int i = 0; i < 200; i++) {
		// Mostly long lines, and a NUL now and then, late in the file.
		std::string content;
		size_t length = random() % 12000;
		while (content.size() < length) {
			// From 0 to 1499 characters: some runs are longer than a piece, and an empty one puts
			// two of the special characters side by side.
			size_t run = random() % 1500;
			content += std::string(run, 'a' + random() % 26);
			char c = kAlphabet[random() % sizeof(kAlphabet)];
			// A NUL at the start of a piece ends the reading, so an early one would leave most of
			// the content uncompared. Until there are more than 6000 bytes a drawn NUL is dropped
			// and the loop goes on.
			if (c != '\0' || content.size() > 6000)
				content += c;
		}
		contents.push_back(content);
	}

	for (const std::string& content : contents) {
		ASSERT_TRUE(WriteWholeFile(path, content));
		std::vector<std::string> expected = PiecesByFgets(path);
		BMemoryIO input(content.data(), content.size());
		// Stops at the first content that differs, as later ones would only add long output.
		ASSERT_EQ(PiecesByReader(&input), expected)
			<< "content of " << content.size() << " bytes";
	}
}

// Gives its data in one read, then fails.
class FailingInput : public BDataIO {
public:
	explicit FailingInput(const std::string& data) : fData(data) {}

	ssize_t Read(void* buffer, size_t size) override
	{
		// Returns an error where an ordinary input would return 0 for end of file; this difference
		// is what the test below depends on.
		if (fData.empty())
			return B_IO_ERROR;
		size_t count = std::min(size, fData.size());
		memcpy(buffer, fData.data(), count);
		// Drops what was handed out, so a caller asking for less than the whole gets the rest in
		// its next reads before the error.
		fData.erase(0, count);
		return count;
	}

private:
	std::string fData;
};

TEST(SettingsLineReader, StopsAtAReadError)
{
	// The piece the error cuts short is dropped, and nothing follows.
	FailingInput input("handlePNG = 1\nhandlePNG = 0");
	// At a plain end of file the unfinished "handlePNG = 0" would count as a last line. After an
	// error it may be only part of a line, so it must not be given.
	std::vector<std::string> expected = { "handlePNG = 1\n" };
	EXPECT_EQ(PiecesByReader(&input), expected);
}


// Sets an environment variable for the scope and puts the old one back.
class ScopedVariable {
public:
	// A NULL value unsets the variable. The old value is copied before the change, because setenv
	// may invalidate the pointer that getenv returned.
	ScopedVariable(const char* name, const char* value)
		:
		fName(name),
		fHad(getenv(name) != NULL),
		fOld(fHad ? getenv(name) : "")
	{
		if (value != NULL)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	~ScopedVariable()
	{
		// A variable that was unset is unset again, not left as an empty string, which getenv
		// would report as present.
		if (fHad)
			setenv(fName.c_str(), fOld.c_str(), 1);
		else
			unsetenv(fName.c_str());
	}

private:
	std::string fName;
	// Has to stay declared before fOld: members are initialised in the order of declaration, and
	// fOld's initialiser reads this one.
	bool fHad;
	std::string fOld;
};

TEST(SettingsFile, LivesInTheUserSettingsDirectory)
{
	{
		ScopedVariable config("XDG_CONFIG_HOME", "/somewhere/config");
		BPath path;
		ASSERT_EQ(GetSettingsPath(&path), B_OK);
		EXPECT_STREQ(path.Path(), "/somewhere/config/Kaviron_settings");
	}
	{
		// With XDG_CONFIG_HOME unset, the path is built from HOME and ".config". Both variables
		// get their old values back at the end of the block.
		ScopedVariable config("XDG_CONFIG_HOME", NULL);
		ScopedVariable home("HOME", "/home/someone");
		BPath path;
		ASSERT_EQ(GetSettingsPath(&path), B_OK);
		EXPECT_STREQ(path.Path(), "/home/someone/.config/Kaviron_settings");
	}
}


// Gives each test a new, empty directory and the settings path inside it. Many tests compare the
// directory's whole listing, so a temporary file left by the saver shows up as an extra name.
class SettingsSaveTest : public testing::Test {
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp keeps the test body from running, so no test goes on with an
		// empty directory path.
		ASSERT_FALSE(fDirectory.Path().empty());
		fPath = fDirectory.Child(kSettingsFileName);
	}

	bool IsSymbolicLink(const std::string& path) const
	{
		struct stat info;
		// lstat looks at the link itself; stat would follow it and report its target.
		return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
	}

	TemporaryDirectory fDirectory;
	std::string fPath;
};

TEST_F(SettingsSaveTest, WritesTheTwoLines)
{
	ASSERT_EQ(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	EXPECT_EQ(FileContent(fPath), kSavedOn);
	ASSERT_EQ(SaveSettingsFile(fPath.c_str(), { false, true }), B_OK);
	EXPECT_EQ(FileContent(fPath), kSavedOff);
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), kSettingsFileName);

	// Reads back the file just saved as off. Starting from true shows that the value came from the
	// file or the defaults, and the empty standard error that the loader accepts both saved lines.
	TranslatorSettings settings = { true, true };
	testing::internal::CaptureStderr();
	LoadSettingsFile(fPath.c_str(), &settings);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_FALSE(settings.handlePNG);
}

TEST_F(SettingsSaveTest, WritesTheVersionWithAPointInEveryLocale)
{
	// A program that loads the add-on may have set a locale whose decimal
	// sign is a comma. Such a locale is compiled here from the system's
	// locale sources, when it has them.
	TemporaryDirectory locales;
	// The output name contains a slash, so localedef writes the locale into that directory and not
	// into the system's archive. LOCPATH then points to its parent, and "de" is the name to load.
	std::string build = "localedef -i de_DE -f UTF-8 " + locales.Child("de")
		+ " >/dev/null 2>&1";
	// A missing localedef command also ends up here, as the shell then returns a nonzero status.
	if (system(build.c_str()) != 0)
		GTEST_SKIP() << "no locale with a decimal comma can be made here";

	// LOCPATH and the locale apply to the whole process, so they are set in a child and later
	// tests keep their own.
	ProgramOutcome child = RunInChild([&] {
		setenv("LOCPATH", locales.Path().c_str(), 1);
		char number[16];
		if (setlocale(LC_ALL, "de") == NULL)
			return 2;
		snprintf(number, sizeof(number), "%.2f", 1.08);
		// Shows that the comma is really in force before the save. Without this the test could
		// pass in a locale that prints a point anyway.
		if (strcmp(number, "1,08") != 0)
			return 3;
		SaveSettingsFile(fPath.c_str(), { true, true });
		return 0;
	});
	ASSERT_TRUE(child.started) << child.Describe();
	ASSERT_TRUE(child.ExitedWith(0)) << child.Describe();
	// The save's own result is not looked at in the child; a save that failed would leave no such
	// content here.
	EXPECT_EQ(FileContent(fPath), kSavedOn);
}

TEST_F(SettingsSaveTest, ReplacesALongerOldFileWhole)
{
	// 5001 bytes against the 45 of the new content: writing over the old file without cutting it
	// would leave a tail of '#'.
	ASSERT_TRUE(WriteWholeFile(fPath, std::string(5000, '#') + "\n"));
	ASSERT_EQ(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	EXPECT_EQ(FileContent(fPath), kSavedOn);
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), kSettingsFileName);
}

TEST_F(SettingsSaveTest, ReplacesALinkWithoutFollowingIt)
{
	std::string victim = fDirectory.Child("victim");
	ASSERT_TRUE(WriteWholeFile(victim, "precious\n"));
	ASSERT_EQ(symlink(victim.c_str(), fPath.c_str()), 0);

	ASSERT_EQ(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	EXPECT_EQ(FileContent(victim), "precious\n");
	// The link has given way to a regular file. Writing through it would have changed the victim
	// and kept the link.
	EXPECT_FALSE(IsSymbolicLink(fPath));
	EXPECT_EQ(FileContent(fPath), kSavedOn);
	EXPECT_EQ(DirectoryListing(fDirectory.Path()),
		std::string(kSettingsFileName) + " victim");
}

TEST_F(SettingsSaveTest, DanglingLinkIsNotFollowed)
{
	std::string victim = fDirectory.Child("created-through-the-link");
	ASSERT_EQ(symlink(victim.c_str(), fPath.c_str()), 0);
	ASSERT_EQ(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	// access follows links, so a failure here means that the link's missing target was not
	// created.
	EXPECT_NE(access(victim.c_str(), F_OK), 0);
	EXPECT_EQ(FileContent(fPath), kSavedOn);
}

TEST_F(SettingsSaveTest, LeavesAnotherUsersEntryAlone)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can give a file to another user";

	std::string victim = fDirectory.Child("victim");
	std::string link = fDirectory.Child("link");
	ASSERT_TRUE(WriteWholeFile(victim, "precious\n"));
	ASSERT_TRUE(WriteWholeFile(fPath, "handlePNG = 0\n"));
	ASSERT_EQ(chown(fPath.c_str(), kOtherUser, kOtherGroup), 0);
	ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
	// lchown changes the owner of the link itself; chown would follow it and give away the victim.
	ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherGroup), 0);

	// A file of another user's, and a link of another user's.
	EXPECT_NE(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	EXPECT_EQ(FileContent(fPath), "handlePNG = 0\n");
	// This save goes to the link's own path, not to the usual settings name.
	EXPECT_NE(SaveSettingsFile(link.c_str(), { true, true }), B_OK);
	EXPECT_TRUE(IsSymbolicLink(link));
	EXPECT_EQ(FileContent(victim), "precious\n");
	EXPECT_EQ(DirectoryListing(fDirectory.Path()),
		std::string(kSettingsFileName) + " link victim");
}

TEST_F(SettingsSaveTest, UnwritableDirectoryKeepsTheOldFile)
{
	ASSERT_TRUE(WriteWholeFile(fPath, "handlePNG = 0\n"));
	bool root = geteuid() == 0;
	if (root) {
		// Both the directory and the file go to the user the child becomes, so that the owner's
		// refusal tested above does not decide this case, only the directory's mode.
		ASSERT_EQ(chown(fDirectory.Path().c_str(), kOtherUser, kOtherGroup),
			0);
		ASSERT_EQ(chown(fPath.c_str(), kOtherUser, kOtherGroup), 0);
	}
	// Without write permission on the directory no entry can be created or renamed in it, though
	// the old file itself is still writable by its owner.
	ASSERT_EQ(chmod(fDirectory.Path().c_str(), 0555), 0);

	// Root writes anywhere: the save runs as the directory's owner instead.
	ProgramOutcome child = RunInChild([&] {
		if (root && !BecomeUser(kOtherUser, kOtherGroup))
			return 2;
		return SaveSettingsFile(fPath.c_str(), { true, true }) == B_OK ? 0 : 1;
	});
	ASSERT_TRUE(child.started) << child.Describe();
	ASSERT_NE(child.ExitCode(), -1) << child.Describe();
	// Only 1 passes: the save ran as the intended user and reported a failure.
	EXPECT_EQ(child.ExitCode(), 1) << "0: saved, 2: could not change user";

	EXPECT_EQ(FileContent(fPath), "handlePNG = 0\n");
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), kSettingsFileName);
}

TEST_F(SettingsSaveTest, LeavesAPipeOrASocketAlone)
{
	// Nobody's settings file, whoever made it there.
	ASSERT_EQ(mkfifo(fPath.c_str(), 0600), 0);
	EXPECT_NE(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	struct stat info;
	// lstat again, to see that the entry is still the pipe and was not replaced by a regular file.
	ASSERT_EQ(lstat(fPath.c_str(), &info), 0);
	EXPECT_TRUE(S_ISFIFO(info.st_mode));

	// The pipe has to go first, since bind fails on a name that exists.
	ASSERT_EQ(unlink(fPath.c_str()), 0);
	int socket = BindSocket(fPath);
	ASSERT_GE(socket, 0);
	EXPECT_NE(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	ASSERT_EQ(lstat(fPath.c_str(), &info), 0);
	EXPECT_TRUE(S_ISSOCK(info.st_mode));
	// The socket's entry outlives its descriptor, so the listing still has to show the one name.
	close(socket);
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), kSettingsFileName);
}

TEST_F(SettingsSaveTest, LeavesAReadOnlyFileAsItIs)
{
	// Made read-only by its owner, who writes the new one: even as root.
	ASSERT_TRUE(WriteWholeFile(fPath, "handlePNG = 0\n"));
	// A rename over the file needs write permission on the directory only, so this mode would not
	// stop it. The refusal has to come from the saver looking at the mode.
	ASSERT_EQ(chmod(fPath.c_str(), 0444), 0);
	struct stat before;
	ASSERT_EQ(stat(fPath.c_str(), &before), 0);

	EXPECT_EQ(SaveSettingsFile(fPath.c_str(), { true, true }),
		B_PERMISSION_DENIED);
	struct stat after;
	ASSERT_EQ(stat(fPath.c_str(), &after), 0);
	// The same inode shows that the file was never replaced, not even by one with equal content
	// and mode.
	EXPECT_EQ(after.st_ino, before.st_ino);
	// The mask leaves out the file type bits that st_mode also holds.
	EXPECT_EQ(after.st_mode & 07777, 0444u);
	EXPECT_EQ(FileContent(fPath), "handlePNG = 0\n");
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), kSettingsFileName);

	// Writable again, it is replaced as any other.
	ASSERT_EQ(chmod(fPath.c_str(), 0644), 0);
	EXPECT_EQ(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	EXPECT_EQ(FileContent(fPath), kSavedOn);
}

TEST_F(SettingsSaveTest, FailedRenameRemovesTheTemporaryFile)
{
	// A directory at the path cannot be replaced by a file.
	ASSERT_EQ(mkdir(fPath.c_str(), 0700), 0);
	ASSERT_TRUE(WriteWholeFile(fPath + "/inside", "kept\n"));
	EXPECT_NE(SaveSettingsFile(fPath.c_str(), { true, true }), B_OK);
	// The directory is still the only entry, so whatever the save had written beside it was
	// removed after the failure.
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), kSettingsFileName);
	EXPECT_EQ(FileContent(fPath + "/inside"), "kept\n");
}

TEST_F(SettingsSaveTest, MissingDirectoryWritesNothing)
{
	// The parent directory does not exist. The empty listing below shows that the save creates
	// neither that directory nor a file next to it.
	std::string path = fDirectory.Child("missing/") + kSettingsFileName;
	EXPECT_NE(SaveSettingsFile(path.c_str(), { true, true }), B_OK);
	EXPECT_EQ(DirectoryListing(fDirectory.Path()), "");
}

}	// namespace
