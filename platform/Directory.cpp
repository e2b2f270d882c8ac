// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Directory.h>

#include <Entry.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Opens a directory, lists its entries and creates directory paths. SetTo holds the directory by
// descriptor; GetNextEntry opens a listing on first use, over a duplicate descriptor, and hands
// each name to BEntry relative to this object. SetTo and the destructor go through Unset, which
// closes both.
BDirectory::BDirectory()
	:
	fDescriptor(-1),
	fStatus(B_NO_INIT),
	fListing(NULL)
{
}

BDirectory::BDirectory(const char* path)
	:
	fDescriptor(-1),
	fStatus(B_NO_INIT),
	fListing(NULL)
{
	SetTo(path);
}

BDirectory::~BDirectory()
{
	Unset();
}

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	fDescriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fDescriptor < 0)
		return fStatus = status_from_errno(errno);
	return fStatus = B_OK;
}

void BDirectory::Unset()
{
	if (fListing != NULL)
		closedir(static_cast<DIR*>(fListing));
	fListing = NULL;
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
	fStatus = B_NO_INIT;
}

status_t BDirectory::InitCheck() const
{
	return fStatus;
}

status_t BDirectory::GetNextEntry(BEntry* entry)
{
	if (fStatus != B_OK)
		return fStatus;
	if (fListing == NULL) {
		int copy = fcntl(fDescriptor, F_DUPFD_CLOEXEC, 0);
		if (copy < 0)
			return status_from_errno(errno);
		// The copy shares the descriptor's position: it starts at the first
		// entry however the directory was read before.
		fListing = fdopendir(copy);
		if (fListing == NULL) {
			status_t status = status_from_errno(errno);
			// fdopendir takes over the descriptor only on success, so it is closed here, after
			// errno was read because close may change it.
			close(copy);
			return status;
		}
		rewinddir(static_cast<DIR*>(fListing));
	}
	for (;;) {
		// readdir returns NULL both at the end and on failure; only errno tells them apart, so it
		// is cleared first.
		errno = 0;
		struct dirent* next = readdir(static_cast<DIR*>(fListing));
		if (next == NULL)
			return errno != 0 ? status_from_errno(errno) : B_ENTRY_NOT_FOUND;
		if (strcmp(next->d_name, ".") == 0 || strcmp(next->d_name, "..") == 0)
			continue;
		return entry->SetTo(this, next->d_name);
	}
}

status_t BDirectory::Rewind()
{
	if (fStatus != B_OK)
		return fStatus;
	if (fListing != NULL)
		rewinddir(static_cast<DIR*>(fListing));
	return B_OK;
}


status_t create_directory(const char* path, mode_t mode)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string name(path);
	// Each prefix is made in turn: "/a/b" gives "/a", then "/a/b". The search starts at 1 so that
	// a leading slash does not yield an empty name.
	for (size_t slash = name.find('/', 1); ; slash = name.find('/', slash + 1)) {
		std::string part = name.substr(0, slash);
		if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
			return status_from_errno(errno);
		if (slash == std::string::npos)
			break;
	}
	// EEXIST was accepted above even if the name belongs to a file, so the final path is checked
	// here.
	struct stat info;
	if (stat(path, &info) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	return B_OK;
}
