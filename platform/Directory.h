// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <SupportDefs.h>

// An open directory: entries and files made relative to it stay in it when
// its path is taken by another directory meanwhile.
class BEntry;

class BDirectory {
public:
							BDirectory();
							BDirectory(const char* path);
							~BDirectory();

			status_t		SetTo(const char* path);
			void			Unset();
			status_t		InitCheck() const;

	// The directory's entries in turn ("." and ".." left out), in the
	// order the system keeps them: B_OK with entry set to the next,
	// relative to this directory, or B_ENTRY_NOT_FOUND after the last.
	// An entry made or removed meanwhile may or may not be seen. Rewind
	// starts again from the first.
			status_t		GetNextEntry(BEntry* entry);
			status_t		Rewind();

private:
							BDirectory(const BDirectory&) = delete;
			BDirectory&		operator=(const BDirectory&) = delete;

	friend	class			BEntry;
	friend	class			BFile;

			int				fDescriptor;
			status_t		fStatus;
	// The listing GetNextEntry walks, over a descriptor of its own.
			void*			fListing;
};

// Makes the directory and any missing parents, each with the given mode;
// B_OK when it exists afterwards.
status_t create_directory(const char* path, mode_t mode);

#endif
