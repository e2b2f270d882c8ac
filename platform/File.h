// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <StorageDefs.h>

#include <sys/stat.h>

class BDirectory;

// A file opened by path. With B_CREATE_FILE | B_FAIL_IF_EXISTS the file is
// made new, and a symbolic link at the path is never followed; with
// O_NONBLOCK the open never waits, and IsFile() tells what was opened.
class BFile : public BPositionIO {
public:
							BFile();
							BFile(const char* path, uint32 openMode);
							BFile(const BDirectory* directory,
								const char* path, uint32 openMode);
	virtual					~BFile();

			status_t		SetTo(const char* path, uint32 openMode);
	// path relative to the open directory.
			status_t		SetTo(const BDirectory* directory,
								const char* path, uint32 openMode);
			void			Unset();
			status_t		InitCheck() const;

			bool			IsReadable() const;
			bool			IsWritable() const;
	// Whether the open file is a regular one (no pipe, device or socket).
			bool			IsFile() const;

	// Read and Write move whole requests unless the file ends, the disk is
	// full or an error happens.
	virtual	ssize_t			Read(void* buffer, size_t size);
	virtual	ssize_t			Write(const void* buffer, size_t size);
	virtual	ssize_t			ReadAt(off_t position, void* buffer, size_t size);
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const;
	virtual	status_t		SetSize(off_t size);
	virtual	status_t		GetSize(off_t* size) const;

	// Pushes the file's data to the disk.
			status_t		Sync();
			status_t		GetOwner(uid_t* owner) const;
	// Of the open file itself, whatever name it has by now.
			status_t		SetPermissions(mode_t permissions);
			status_t		SetOwner(uid_t owner);
			status_t		SetGroup(gid_t group);

private:
			status_t		_Open(int directory, const char* path,
								uint32 openMode);

			int				fDescriptor;
			uint32			fMode;
			status_t		fStatus;
};

#endif
