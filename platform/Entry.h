// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _ENTRY_H
#define _ENTRY_H

#include <SupportDefs.h>

// Which file a name leads to: equal for two names of the same file.
struct node_ref {
			dev_t			device;
			ino_t			node;

			bool			operator==(const node_ref& other) const
								{ return device == other.device
									&& node == other.node; }
			bool			operator!=(const node_ref& other) const
								{ return !(*this == other); }
			bool			operator<(const node_ref& other) const
								{ return device != other.device
									? device < other.device
									: node < other.node; }
};

class BDirectory;

// A name in a directory, given by its path, or by a path relative to an
// open directory; the file it names need not exist. Unless traverse is
// asked for, a symbolic link as the last component is the entry itself: no
// operation follows it. With traverse, the entry is the one the links lead
// to (for a path only).
class BEntry {
public:
							BEntry();
							BEntry(const char* path, bool traverse = false);
							BEntry(const BDirectory* directory,
								const char* path);
							~BEntry();

			status_t		SetTo(const char* path, bool traverse = false);
			status_t		SetTo(const BDirectory* directory,
								const char* path);
			void			Unset();
	// B_OK once a path is set, whether or not anything exists there.
			status_t		InitCheck() const;

			bool			Exists() const;
	// What the entry itself is: a regular file, a symbolic link (neither
	// when there is nothing, or something else, at the path).
			bool			IsFile() const;
			bool			IsSymLink() const;
	// The owner and the permission bits of the entry itself (of the link,
	// for a symbolic link).
			status_t		GetOwner(uid_t* owner) const;
			status_t		GetPermissions(mode_t* permissions) const;
			status_t		GetNodeRef(node_ref* ref) const;
	// The last component of its path, into a buffer of
	// B_FILE_NAME_LENGTH bytes.
			status_t		GetName(char* buffer) const;
	// Unlinks the entry; a directory is not removed.
			status_t		Remove();
	// Moves the entry to path in one step, replacing what is there only
	// when clobber is true (a symbolic link there is replaced, not
	// followed). A relative path is taken from the entry's directory when
	// it was given one, else from the working directory. On success the
	// entry names path.
			status_t		Rename(const char* path, bool clobber = false);

private:
							BEntry(const BEntry&) = delete;
			BEntry&			operator=(const BEntry&) = delete;

	// Of the entry itself.
			status_t		_GetStat(struct stat* info) const;

			int				fDirectory;		// AT_FDCWD, or its own copy
			char*			fPath;
			status_t		fStatus;
};

#endif
