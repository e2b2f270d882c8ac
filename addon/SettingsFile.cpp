// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "SettingsFile.h"

#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <StorageDefs.h>
#include <TranslatorAddOn.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>

const char kSettingsFileName[] = "Kaviron_settings";

const char kUnknownLineMessage[] = "unknown Kaviron settings line: ";
const char kUnknownSettingMessage[] = "unknown Kaviron setting: ";
const char kIllegalValueMessage[] = "illegal setting in Kaviron settings: ";

namespace {

const char kHandlePNGName[] = "handlePNG";

// The longest name the scan takes; longer ones are cut to this length.
const size_t kMaxNameLength = 31;

// The C locale's white space, whatever locale the host has set.
bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'
		|| c == '\r';
}

bool IsNameCharacter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
		|| (c >= '0' && c <= '9') || c == '_';
}

// The digit's value in bases up to 16, or 16 when c is no digit.
int DigitValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return 16;
}

/*!	Reads a number the way scanf's "%i" does: white space, an optional sign,
	then decimal, hexadecimal after "0x" or "0X", or octal after a leading
	"0"; "0x" with no hexadecimal digit after it reads as zero, as glibc
	reads it. The value is kept whole rather than cut to 16 bits as "%hi"
	would cut it: 65536 then means on, as its writer meant, instead of
	wrapping round to zero. Values beyond 64 bits are clamped, so they stay
	non-zero. False when no digit can be read.
*/
bool ReadNumber(const char* text, int64* value)
{
	const char* position = text;
	while (IsSpace(*position))
		position++;
	bool negative = false;
	if (*position == '+' || *position == '-')
		negative = *position++ == '-';

	int base = 10;
	bool digits = false;
	if (position[0] == '0') {
		if (position[1] == 'x' || position[1] == 'X') {
			base = 16;
			digits = true;
			position += 2;
		} else
			base = 8;
	}

	const uint64 limit = (uint64)INT64_MAX;
	uint64 magnitude = 0;
	for (int digit; (digit = DigitValue(*position)) < base; position++) {
		digits = true;
		if (magnitude > (limit - digit) / base)
			magnitude = limit;
		else
			magnitude = magnitude * base + digit;
	}
	if (!digits)
		return false;
	*value = negative ? -(int64)magnitude : (int64)magnitude;
	return true;
}

SettingsLineOutcome Outcome(SettingsLineKind kind, const char* message = NULL,
	const char* text = NULL)
{
	return SettingsLineOutcome{ kind, 0, message, text };
}

}	// namespace


SettingsLineOutcome ParseSettingsLine(const char* line)
{
	const char* start = line;
	while (IsSpace(*start))
		start++;
	if (*start == '\0' || *start == '#')
		return Outcome(kSettingsLineIgnored);

	size_t nameLength = 0;
	while (nameLength < kMaxNameLength && IsNameCharacter(start[nameLength]))
		nameLength++;
	if (nameLength == 0)
		return Outcome(kSettingsLineUnknown, kUnknownLineMessage, line);
	if (nameLength != strlen(kHandlePNGName)
		|| memcmp(start, kHandlePNGName, nameLength) != 0) {
		return Outcome(kSettingsLineUnknownName, kUnknownSettingMessage, line);
	}

	// A handlePNG line without any '=' sets nothing and is passed over
	// without a word: there is no value to show, and a complaint with an
	// empty one would carry no line end and run into the next line.
	const char* equals = strchr(start + nameLength, '=');
	if (equals == NULL)
		return Outcome(kSettingsLineNoEquals);

	const char* valueText = equals + 1;
	SettingsLineOutcome outcome = Outcome(kSettingsLineValue);
	if (!ReadNumber(valueText, &outcome.value))
		return Outcome(kSettingsLineIllegalValue, kIllegalValueMessage,
			valueText);
	return outcome;
}


SettingsLineReader::SettingsLineReader(BDataIO* input)
	:
	fInput(input),
	fStart(0),
	fEnd(0),
	fFailed(false)
{
}

bool SettingsLineReader::ReadLine(char* line)
{
	size_t length = 0;
	while (length < kSettingsLineSize - 1) {
		if (fStart == fEnd && !_Fill()) {
			if (fFailed)
				length = 0;
			break;
		}
		char c = fBuffer[fStart++];
		line[length++] = c;
		if (c == '\n')
			break;
	}
	line[length] = '\0';
	return line[0] != '\0';
}

bool SettingsLineReader::_Fill()
{
	if (fFailed)
		return false;
	ssize_t got = fInput->Read(fBuffer, sizeof(fBuffer));
	if (got < 0)
		fFailed = true;
	if (got <= 0)
		return false;
	fStart = 0;
	fEnd = (size_t)got;
	return true;
}


status_t GetSettingsPath(BPath* path)
{
	if (find_directory(B_USER_SETTINGS_DIRECTORY, path) != B_OK) {
		status_t status = path->SetTo("/tmp");
		if (status != B_OK)
			return status;
	}
	return path->Append(kSettingsFileName);
}


void LoadSettingsFile(const char* path, TranslatorSettings* settings)
{
	settings->handlePNG = false;
	settings->changed = false;

	// Opened without waiting, so that a pipe or a device at the path cannot
	// hold up the add-on's load; only a regular file is read.
	BFile file(path, B_READ_ONLY | O_NONBLOCK);
	if (file.InitCheck() != B_OK || !file.IsFile())
		return;

	SettingsLineReader reader(&file);
	char line[kSettingsLineSize];
	while (reader.ReadLine(line)) {
		SettingsLineOutcome outcome = ParseSettingsLine(line);
		if (outcome.message != NULL)
			fprintf(stderr, "%s%s", outcome.message, outcome.text);
		if (outcome.kind == kSettingsLineValue)
			settings->handlePNG = outcome.value != 0;
	}
}


namespace {

// How often a new temporary name is tried when the last one was taken.
const int kTemporaryAttempts = 16;

// A name nobody else is likely to pick at the same moment; it need not be
// secret, since the file is only ever made new (never opened if it
// exists), so a name that is taken only costs another attempt.
uint64 TemporarySuffix(int attempt)
{
	static int counter;
	uint64 mix = (uint64)std::chrono::steady_clock::now().time_since_epoch()
		.count();
	mix ^= (uint64)(uintptr_t)&counter * 0x9E3779B97F4A7C15ULL;
	mix += (uint64)(++counter + attempt) * 0xBF58476D1CE4E5B9ULL;
	mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9ULL;
	mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBULL;
	return mix ^ (mix >> 31);
}

// The new content of a settings file, written beside it under a name of
// its own, and removed again unless it was renamed into place.
class ReplacementFile {
public:
	ReplacementFile()
		:
		fCreated(false)
	{
	}

	~ReplacementFile()
	{
		fFile.Unset();
		if (fCreated)
			fEntry.Remove();
	}

	ReplacementFile(const ReplacementFile&) = delete;
	ReplacementFile& operator=(const ReplacementFile&) = delete;

	// Makes a new, empty file in target's directory.
	status_t Create(const BPath& target)
	{
		BPath directory;
		status_t status = target.GetParent(&directory);
		if (status != B_OK)
			return status;
		for (int attempt = 0; attempt < kTemporaryAttempts; attempt++) {
			char leaf[B_FILE_NAME_LENGTH];
			snprintf(leaf, sizeof(leaf), ".%s-%016llx", target.Leaf(),
				(unsigned long long)TemporarySuffix(attempt));
			BPath path(directory);
			status = path.Append(leaf);
			if (status == B_OK)
				status = fEntry.SetTo(path.Path());
			if (status != B_OK)
				return status;
			// Made new, so a link planted under this name is not followed.
			status = fFile.SetTo(path.Path(),
				B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
			if (status == B_OK) {
				fCreated = true;
				return B_OK;
			}
			if (status != B_FILE_EXISTS)
				return status;
		}
		return B_FILE_EXISTS;
	}

	// Writes all of content and pushes it to the disk.
	status_t Write(const char* content, size_t length)
	{
		ssize_t written = fFile.Write(content, length);
		if (written < 0)
			return (status_t)written;
		if ((size_t)written != length)
			return B_DEVICE_FULL;
		return fFile.Sync();
	}

	// Renames the file over target, unless target is owned by another
	// user than the one who made this file, or is no file or link (a pipe,
	// a device, a socket), or a file its owner made read-only.
	status_t Replace(const char* target)
	{
		uid_t writer;
		status_t status = fFile.GetOwner(&writer);
		if (status != B_OK)
			return status;
		fFile.Unset();

		BEntry existing(target);
		status = existing.InitCheck();
		if (status != B_OK)
			return status;
		if (existing.Exists()) {
			uid_t owner;
			status = existing.GetOwner(&owner);
			if (status != B_OK)
				return status;
			if (owner != writer)
				return B_NOT_ALLOWED;
			if (!existing.IsFile() && !existing.IsSymLink())
				return B_NOT_ALLOWED;
			mode_t permissions;
			status = existing.GetPermissions(&permissions);
			if (status != B_OK)
				return status;
			if (existing.IsFile() && (permissions & S_IWUSR) == 0)
				return B_PERMISSION_DENIED;
		}
		// Where the directory is sticky, this fails for another user's
		// entry put there after the check above.
		status = fEntry.Rename(target, true);
		if (status == B_OK)
			fCreated = false;
		return status;
	}

private:
	BFile fFile;
	BEntry fEntry;
	bool fCreated;
};

}	// namespace


status_t SaveSettingsFile(const char* path,
	const TranslatorSettings& settings)
{
	// The version divided by 100 with two decimals, spelt out by hand: %.2f
	// would follow the locale of the program that loaded the add-on, and
	// write "1,08" where the decimal sign is a comma.
	char content[96];
	int length = snprintf(content, sizeof(content),
		"#Kaviron settings version %d.%02d\nhandlePNG = %hi\n",
		(int)(translatorVersion / 100), (int)(translatorVersion % 100),
		(short)(settings.handlePNG ? 1 : 0));
	if (length < 0 || (size_t)length >= sizeof(content))
		return B_ERROR;

	BPath target(path);
	status_t status = target.InitCheck();
	if (status != B_OK)
		return status;

	ReplacementFile replacement;
	status = replacement.Create(target);
	if (status == B_OK)
		status = replacement.Write(content, (size_t)length);
	if (status == B_OK)
		status = replacement.Replace(target.Path());
	return status;
}
