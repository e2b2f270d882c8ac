// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef OUTPUT_FILE_H
#define OUTPUT_FILE_H

// Where a conversion's output goes. A regular file (or a name where none is
// yet) is written under a temporary name beside it and renamed into place
// only when whole; anything else (a device, a FIFO, a terminal) is written
// into directly, as cp writes into it. Symbolic links are followed: the
// file they lead to is the one replaced, and the links stay.

#include <Directory.h>
#include <File.h>

#include <string>

class OutputFile {
public:
							~OutputFile();

	/*!	Opens the output for path. A file that is there keeps its
		permission bits, and its owner and group where this user may give
		them; one that this user could not open for writing is refused with
		that error, as any program opening it would be. A hard link to the
		old file keeps the old content: the name gets a new file.
	*/
			status_t		Open(const std::string& path);
			BFile&			File() { return fFile; }
	// True when the output is written into directly: nothing to commit.
			bool			IsDirect() const { return fDirect; }
	// Puts a regular file's content in place; until then, and if this is
	// never called, the temporary file is removed and the old file stays.
			status_t		Commit();

private:
			status_t		_OpenTemporary(const std::string& target);

			BFile			fFile;
			bool			fDirect = false;
	// The target's directory, and the names in it of the file being
	// written and of the target.
			BDirectory		fDirectory;
			std::string		fTemporary;
			std::string		fTarget;
};

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files
// of the conversions in progress, then end the program as they would have.
// Call before any conversion thread is started.
void RemovePartialFilesOnInterruption();

#endif
