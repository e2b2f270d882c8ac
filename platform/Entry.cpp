// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Entry.h>

#include <Directory.h>
#include <StorageDefs.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Names a file by a path, taken relative to the working directory or to a directory's descriptor,
// and queries or changes the file system through that pair. Both SetTo calls drop the old state
// with Unset and record the outcome in fStatus, which later calls check before they use the path.
// File details are read afresh on each call, so two answers can differ if the file changes between
// them.
BEntry::BEntry()
	:
	fDirectory(AT_FDCWD),
	fPath(NULL),
	fStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse)
	:
	fDirectory(AT_FDCWD),
	fPath(NULL),
	fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const BDirectory* directory, const char* path)
	:
	fDirectory(AT_FDCWD),
	fPath(NULL),
	fStatus(B_NO_INIT)
{
	SetTo(directory, path);
}

BEntry::~BEntry()
{
	Unset();
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	if (strlen(path) >= B_PATH_NAME_LENGTH)
		return fStatus = B_NAME_TOO_LONG;
	struct stat info;
	// A path that lstat cannot find is kept as given, so an entry can name a file still to be
	// made.
	if (traverse && lstat(path, &info) == 0) {
		// A link that leads nowhere is refused, as is a loop of links.
		fPath = realpath(path, NULL);
		if (fPath == NULL)
			return fStatus = status_from_errno(errno);
	} else
		fPath = strdup(path);
	if (fPath == NULL)
		return fStatus = B_NO_MEMORY;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const BDirectory* directory, const char* path)
{
	Unset();
	if (directory->InitCheck() != B_OK)
		return fStatus = directory->InitCheck();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	if (strlen(path) >= B_PATH_NAME_LENGTH)
		return fStatus = B_NAME_TOO_LONG;
	// The entry holds its own duplicate, so it can outlive the directory object. Asking for 3 or
	// above keeps it clear of the standard streams.
	fDirectory = fcntl(directory->fDescriptor, F_DUPFD_CLOEXEC, 3);
	if (fDirectory < 0) {
		// Unset closes whatever is not AT_FDCWD, so the -1 must not stay.
		fDirectory = AT_FDCWD;
		return fStatus = status_from_errno(errno);
	}
	fPath = strdup(path);
	if (fPath == NULL)
		return fStatus = B_NO_MEMORY;
	return fStatus = B_OK;
}

void BEntry::Unset()
{
	if (fDirectory != AT_FDCWD)
		close(fDirectory);
	fDirectory = AT_FDCWD;
	free(fPath);
	fPath = NULL;
	fStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const
{
	return fStatus;
}

bool BEntry::Exists() const
{
	struct stat info;
	return _GetStat(&info) == B_OK;
}

bool BEntry::IsFile() const
{
	struct stat info;
	return _GetStat(&info) == B_OK && S_ISREG(info.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat info;
	return _GetStat(&info) == B_OK && S_ISLNK(info.st_mode);
}

status_t BEntry::GetOwner(uid_t* owner) const
{
	struct stat info;
	status_t status = _GetStat(&info);
	if (status == B_OK)
		*owner = info.st_uid;
	return status;
}

status_t BEntry::GetPermissions(mode_t* permissions) const
{
	struct stat info;
	status_t status = _GetStat(&info);
	if (status == B_OK)
		*permissions = info.st_mode & 07777;
	return status;
}

status_t BEntry::GetNodeRef(node_ref* ref) const
{
	struct stat info;
	status_t status = _GetStat(&info);
	if (status == B_OK) {
		ref->device = info.st_dev;
		ref->node = info.st_ino;
	}
	return status;
}

status_t BEntry::_GetStat(struct stat* info) const
{
	if (fStatus != B_OK)
		return fStatus;
	// A link is described itself, not its target, which lets IsSymLink succeed and makes Exists
	// true for a dangling link.
	return fstatat(fDirectory, fPath, info, AT_SYMLINK_NOFOLLOW) == 0 ? B_OK
		: status_from_errno(errno);
}

status_t BEntry::GetName(char* buffer) const
{
	if (fStatus != B_OK)
		return fStatus;
	const char* slash = strrchr(fPath, '/');
	// "a/b" gives "b"; a path ending in a slash is taken whole, so "/" names itself.
	const char* leaf = slash != NULL && slash[1] != '\0' ? slash + 1 : fPath;
	// The caller's buffer must hold B_FILE_NAME_LENGTH bytes, the ending zero included.
	if (strlen(leaf) >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	strcpy(buffer, leaf);
	return B_OK;
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return fStatus;
	// With no flags, unlinkat removes files and links but refuses directories.
	return unlinkat(fDirectory, fPath, 0) == 0 ? B_OK
		: status_from_errno(errno);
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	// Copied before renaming, so that running out of memory cannot leave the file renamed and the
	// entry with the old name.
	char* newPath = strdup(path);
	if (newPath == NULL)
		return B_NO_MEMORY;
	// Both names are resolved against fDirectory. RENAME_NOREPLACE makes the kernel refuse an
	// existing target in the same step, with no gap between test and rename.
	int result = clobber
		? renameat(fDirectory, fPath, fDirectory, newPath)
		: renameat2(fDirectory, fPath, fDirectory, newPath, RENAME_NOREPLACE);
	if (result != 0) {
		status_t status = status_from_errno(errno);
		free(newPath);
		return status;
	}
	free(fPath);
	fPath = newPath;
	return B_OK;
}
