// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef OUTPUT_FILE_H
#define OUTPUT_FILE_H

// Where a conversion's output goes: written under a temporary name beside
// its final one and put in place only when whole.

#include <File.h>

#include <string>

// A file written under a temporary name in its final directory and renamed
// into place only by Commit; otherwise the temporary file is removed.
class OutputFile {
public:
							~OutputFile();

			status_t		Open(const std::string& path);
			BFile&			File() { return fFile; }
			status_t		Commit();

private:
			BFile			fFile;
			std::string		fTemporary;
			std::string		fPath;
};

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files
// of the conversions in progress, then end the program as they would have.
// Call before any conversion thread is started.
void RemovePartialFilesOnInterruption();

#endif
