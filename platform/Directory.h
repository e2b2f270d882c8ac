// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <SupportDefs.h>

// An open directory: entries and files made relative to it stay in it when
// its path is taken by another directory meanwhile.
class BDirectory {
public:
							BDirectory();
							BDirectory(const char* path);
							~BDirectory();

			status_t		SetTo(const char* path);
			void			Unset();
			status_t		InitCheck() const;

private:
							BDirectory(const BDirectory&) = delete;
			BDirectory&		operator=(const BDirectory&) = delete;

	friend	class			BEntry;
	friend	class			BFile;

			int				fDescriptor;
			status_t		fStatus;
};

// Makes the directory and any missing parents, each with the given mode;
// B_OK when it exists afterwards.
status_t create_directory(const char* path, mode_t mode);

#endif
