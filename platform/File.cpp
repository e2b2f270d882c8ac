// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <File.h>

#include <Directory.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens a file by path and does its reading, writing, seeking and attribute changes through one
// owned descriptor. Each way of opening that gets past its first checks ends in _Open, which drops
// the earlier file and leaves the outcome in fStatus. The operations return that status while no
// file is open, and turn errno into a status code when a system call fails. Reads and writes share
// one loop that completes partial transfers.
static int OpenFlags(uint32 openMode)
{
	// Bits outside this set are dropped. The rest reach openat unchanged, so the B_ constants must
	// keep the values of the matching O_ flags.
	const uint32 kModes = O_ACCMODE | B_CREATE_FILE | B_FAIL_IF_EXISTS
		| B_ERASE_FILE | B_OPEN_AT_END | O_NONBLOCK;
	// A terminal opened as a file never becomes the controlling one.
	return (int)(openMode & kModes) | O_CLOEXEC | O_NOCTTY;
}

BFile::BFile()
	:
	fDescriptor(-1),
	fMode(0),
	fStatus(B_NO_INIT)
{
}

BFile::BFile(const char* path, uint32 openMode)
	:
	fDescriptor(-1),
	fMode(0),
	fStatus(B_NO_INIT)
{
	SetTo(path, openMode);
}

BFile::BFile(const BDirectory* directory, const char* path, uint32 openMode)
	:
	fDescriptor(-1),
	fMode(0),
	fStatus(B_NO_INIT)
{
	SetTo(directory, path, openMode);
}

BFile::~BFile()
{
	Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	return _Open(AT_FDCWD, path, openMode);
}

status_t BFile::SetTo(const BDirectory* directory, const char* path,
	uint32 openMode)
{
	// directory must not be NULL. When it is not open, the file held so far is closed too, so an
	// error status never goes with an open descriptor.
	if (directory->InitCheck() != B_OK) {
		Unset();
		return fStatus = directory->InitCheck();
	}
	return _Open(directory->fDescriptor, path, openMode);
}

status_t BFile::_Open(int directory, const char* path, uint32 openMode)
{
	// The old file goes first, so after a failed open this object holds no file at all.
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	int descriptor;
	// A signal can interrupt an open that waits, for example on a pipe; that is no failure, so the
	// call is repeated. The process's umask takes bits away from 0666 when a file is made.
	do {
		descriptor = openat(directory, path, OpenFlags(openMode), 0666);
	} while (descriptor < 0 && errno == EINTR);
	if (descriptor < 0)
		return fStatus = status_from_errno(errno);
	struct stat info;
	// Opening a directory for reading succeeds on Linux, so it has to be turned away here, and its
	// descriptor closed before it is forgotten.
	if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
		close(descriptor);
		return fStatus = B_IS_A_DIRECTORY;
	}
	fDescriptor = descriptor;
	fMode = openMode;
	return fStatus = B_OK;
}

void BFile::Unset()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
	fMode = 0;
	fStatus = B_NO_INIT;
}

status_t BFile::InitCheck() const
{
	return fStatus;
}

bool BFile::IsReadable() const
{
	// The access mode is a small number, not a set of independent bits, so it is masked and
	// compared. Read-write differs from both B_WRITE_ONLY and B_READ_ONLY and so passes both
	// tests.
	return fStatus == B_OK && (fMode & O_ACCMODE) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
	return fStatus == B_OK && (fMode & O_ACCMODE) != B_READ_ONLY;
}

bool BFile::IsFile() const
{
	struct stat info;
	return fStatus == B_OK && fstat(fDescriptor, &info) == 0
		&& S_ISREG(info.st_mode);
}

// Repeats a read or write call until size bytes have moved, the data ends
// (a call moves nothing) or an error comes. An error after some bytes
// have moved is left for the next call to report.
template<typename Call>
static ssize_t Transfer(size_t size, Call call)
{
	size_t done = 0;
	while (done < size) {
		// call gets the count moved so far and must continue from there: if 60 of 100 bytes move
		// first, the next call asks for 40 at offset 60.
		ssize_t moved = call(done);
		if (moved < 0 && errno == EINTR)
			continue;
		// An error after those 60 bytes returns 60; on the first call it returns the status code.
		if (moved < 0)
			return done > 0 ? (ssize_t)done : status_from_errno(errno);
		if (moved == 0)
			break;
		done += moved;
	}
	return done;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	return Transfer(size, [&](size_t done) {
		return read(fDescriptor, static_cast<char*>(buffer) + done,
			size - done);
	});
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	return Transfer(size, [&](size_t done) {
		return write(fDescriptor, static_cast<const char*>(buffer) + done,
			size - done);
	});
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	// pread leaves the file position alone, so the offset has to advance with done here, as it
	// does in WriteAt.
	return Transfer(size, [&](size_t done) {
		return pread(fDescriptor, static_cast<char*>(buffer) + done,
			size - done, position + done);
	});
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	return Transfer(size, [&](size_t done) {
		return pwrite(fDescriptor, static_cast<const char*>(buffer) + done,
			size - done, position + done);
	});
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fStatus != B_OK)
		return fStatus;
	off_t result = lseek(fDescriptor, position, seekMode);
	return result < 0 ? status_from_errno(errno) : result;
}

off_t BFile::Position() const
{
	if (fStatus != B_OK)
		return fStatus;
	// Moving by zero from the current place reports the position without changing it.
	off_t result = lseek(fDescriptor, 0, SEEK_CUR);
	return result < 0 ? status_from_errno(errno) : result;
}

status_t BFile::SetSize(off_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	// Growing the file fills the new part with zeros; the file position stays where it was, even
	// past a new, shorter end.
	return ftruncate(fDescriptor, size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (fStatus != B_OK)
		return fStatus;
	struct stat info;
	if (fstat(fDescriptor, &info) != 0)
		return status_from_errno(errno);
	*size = info.st_size;
	return B_OK;
}

status_t BFile::Sync()
{
	if (fStatus != B_OK)
		return fStatus;
	return fsync(fDescriptor) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetOwner(uid_t* owner) const
{
	if (fStatus != B_OK)
		return fStatus;
	struct stat info;
	if (fstat(fDescriptor, &info) != 0)
		return status_from_errno(errno);
	*owner = info.st_uid;
	return B_OK;
}

status_t BFile::SetPermissions(mode_t permissions)
{
	if (fStatus != B_OK)
		return fStatus;
	// The mask drops the file type, so a whole st_mode may be passed: 0100644 becomes 0644.
	// Set-user-ID, set-group-ID and sticky bits are kept.
	return fchmod(fDescriptor, permissions & 07777) == 0 ? B_OK
		: status_from_errno(errno);
}

status_t BFile::SetOwner(uid_t owner)
{
	if (fStatus != B_OK)
		return fStatus;
	// An id of -1 tells fchown to leave that one unchanged, here the group and in SetGroup the
	// owner.
	return fchown(fDescriptor, owner, (gid_t)-1) == 0 ? B_OK
		: status_from_errno(errno);
}

status_t BFile::SetGroup(gid_t group)
{
	if (fStatus != B_OK)
		return fStatus;
	return fchown(fDescriptor, (uid_t)-1, group) == 0 ? B_OK
		: status_from_errno(errno);
}
