// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef SETTINGS_FILE_H
#define SETTINGS_FILE_H

// The settings file: its lines, how they are read and how the file is
// written back. Nothing here takes g_settings_lock; PrefsLoader calls it
// while no other thread can be inside the add-on.

#include "Settings.h"

#include <DataIO.h>
#include <Path.h>

// The leaf name of the file in the user's settings directory.
extern const char kSettingsFileName[];

// The size of the buffer a line is read into: a line longer than
// kSettingsLineSize - 1 bytes is read, and handled, in pieces.
const size_t kSettingsLineSize = 1024;

// The fixed starts of the complaints about a line; each is followed by a
// piece of the line as read, which brings its own line end, if any.
extern const char kUnknownLineMessage[];		// + the whole line
extern const char kUnknownSettingMessage[];		// + the whole line
extern const char kIllegalValueMessage[];		// + the text after '='

enum SettingsLineKind {
	kSettingsLineIgnored,		// white space only, or a comment
	kSettingsLineUnknown,		// no name at its start
	kSettingsLineUnknownName,	// a name other than handlePNG
	kSettingsLineValue,			// handlePNG with a number: value holds it
	kSettingsLineIllegalValue,	// handlePNG with no number after the '='
	kSettingsLineNoEquals		// handlePNG with no '=' on the line at all
};

struct SettingsLineOutcome {
	SettingsLineKind kind;
	// For kSettingsLineValue: the number as written, clamped to 64 bits.
	int64 value;
	// The complaint to print, as message followed by text; both NULL when
	// the line draws none. text points into the line that was parsed.
	const char* message;
	const char* text;
};

/*!	Parses one line as the line reader gives it (a NUL-terminated piece of
	at most kSettingsLineSize - 1 bytes, with its line end if it has one).
	Pure: the same line always gives the same outcome.
*/
SettingsLineOutcome ParseSettingsLine(const char* line);

// Reads a stream the way fgets reads it into a buffer of kSettingsLineSize
// bytes: a piece ends after a line feed, after kSettingsLineSize - 1 bytes
// or at the end of the data, and NUL bytes are kept as they are.
class SettingsLineReader {
public:
	explicit				SettingsLineReader(BDataIO* input);

	/*!	Fills line (kSettingsLineSize bytes) with the next piece and a NUL.
		Returns false, with line[0] NUL, once nothing more is to be read:
		at the end of the data, on a read error (a piece cut short by the
		error is dropped), or when the piece starts with a NUL byte.
	*/
			bool			ReadLine(char* line);

private:
			bool			_Fill();

			BDataIO*		fInput;
			char			fBuffer[4096];
			size_t			fStart;
			size_t			fEnd;
			bool			fFailed;
};

// The file's path: kSettingsFileName in the user's settings directory, or
// in "/tmp" when that directory is unknown. B_OK, or the path is unusable.
status_t GetSettingsPath(BPath* path);

/*!	Sets both fields of settings to false, then reads the file at path into
	them, printing each complaint on standard error. A file that cannot be
	opened, and anything but a regular file (a pipe, a device, a socket),
	leaves the defaults; the load never waits on what is at path. changed
	is never set.
*/
void LoadSettingsFile(const char* path, TranslatorSettings* settings);

/*!	Writes the two lines of the file for settings to path, replacing it
	whole: through a new temporary file in the same directory, pushed to
	the disk, then renamed over path, so path holds either its old content
	or the new one, never a part. A symbolic link is never followed. Left as
	they are: an entry at path owned by another user than the one writing
	(B_NOT_ALLOWED), one that is neither a file nor a link (B_NOT_ALLOWED),
	and a file its owner made read-only (B_PERMISSION_DENIED). On any
	failure path is untouched and no temporary file stays. Returns B_OK,
	or the failing step's status code.
*/
status_t SaveSettingsFile(const char* path,
	const TranslatorSettings& settings);

#endif
