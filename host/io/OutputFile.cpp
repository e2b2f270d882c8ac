// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "OutputFile.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <StorageDefs.h>

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace {

// As many links as the system follows in one path.
const int kMaxLinks = 40;

// The temporary files of the conversions in progress, each a name in an
// open directory, so that an interruption can take them away wherever
// that directory has been moved meanwhile.
class PartialFiles {
public:
	typedef std::pair<const BDirectory*, std::string> Name;

	void Remember(const Name& name)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fNames.insert(name);
	}

	void Forget(const Name& name)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fNames.erase(name);
	}

	// Removes them all; no conversion can finish or start a file meanwhile
	// (nor let its directory go, which it does after Forget).
	void RemoveAllAndHold()
	{
		fLock.lock();
		for (const Name& name : fNames)
			BEntry(name.first, name.second.c_str()).Remove();
	}

private:
	std::mutex fLock;
	std::set<Name> fNames;
};

// Static, unlike the rest of the run's state (RunContext): the signal
// watcher of RemovePartialFilesOnInterruption must reach it.
PartialFiles sPartialFiles;

// Where path leads once its symbolic links are followed, when the last of
// them leads to a name where nothing is yet. Each link's relative
// target is taken from the link's own directory.
status_t FollowLinks(const std::string& path, std::string* target)
{
	std::string current = path;
	for (int link = 0; link < kMaxLinks; link++) {
		struct stat info;
		if (lstat(current.c_str(), &info) != 0) {
			if (errno != ENOENT)
				return B_FROM_POSIX_ERROR(errno);
			*target = current;
			return B_OK;
		}
		if (!S_ISLNK(info.st_mode)) {
			*target = current;
			return B_OK;
		}
		char destination[B_PATH_NAME_LENGTH];
		ssize_t length = readlink(current.c_str(), destination,
			sizeof(destination) - 1);
		if (length < 0)
			return B_FROM_POSIX_ERROR(errno);
		destination[length] = '\0';
		size_t slash = current.rfind('/');
		if (destination[0] == '/' || slash == std::string::npos)
			current = destination;
		else
			current = current.substr(0, slash + 1) + destination;
	}
	return B_LINK_LIMIT;
}

}	// namespace


OutputFile::~OutputFile()
{
	fFile.Unset();
	if (!fTemporary.empty()) {
		BEntry(&fDirectory, fTemporary.c_str()).Remove();
		sPartialFiles.Forget({ &fDirectory, fTemporary });
	}
}

status_t OutputFile::Open(const std::string& path)
{
	size_t slash = path.rfind('/');
	std::string leaf = slash == std::string::npos ? path
		: path.substr(slash + 1);
	if (leaf.empty() || leaf == "." || leaf == "..")
		return B_IS_A_DIRECTORY;

	// Through the system's own resolution first: it also knows the links
	// that lead nowhere on disk, as /dev/stdout's does.
	struct stat info;
	std::string target;
	if (stat(path.c_str(), &info) != 0) {
		if (errno != ENOENT)
			return B_FROM_POSIX_ERROR(errno);
		status_t status = FollowLinks(path, &target);
		if (status != B_OK)
			return status;
		return _OpenTemporary(target);
	}
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode)) {
		// Never renamed over: a device stays a device, a FIFO's reader gets
		// the data.
		fDirect = true;
		return fFile.SetTo(path.c_str(), B_WRITE_ONLY);
	}
	char* resolved = realpath(path.c_str(), NULL);
	if (resolved == NULL)
		return B_FROM_POSIX_ERROR(errno);
	target = resolved;
	free(resolved);

	// Refused where opening it for writing is refused, root aside; the
	// probe changes nothing in the file.
	BFile probe(target.c_str(), B_WRITE_ONLY);
	if (probe.InitCheck() != B_OK)
		return probe.InitCheck();
	probe.Unset();

	status_t status = _OpenTemporary(target);
	if (status != B_OK)
		return status;
	// Before anything is written, so the new content is never more widely
	// readable than the old. Owner and group only where this user may give
	// them: a failure leaves the user's own.
	fFile.SetOwner(info.st_uid);
	fFile.SetGroup(info.st_gid);
	fFile.SetPermissions(info.st_mode & 0777);
	return B_OK;
}

// A new file beside target, to be renamed over it: both names are taken
// in the target's directory, opened once, so that the file is put in place
// (or taken away) there even when the directory's path is given to
// another meanwhile.
status_t OutputFile::_OpenTemporary(const std::string& target)
{
	// Split as given, not through BPath: a relative name stays relative to
	// the working directory.
	size_t slash = target.rfind('/');
	std::string directory = slash == std::string::npos ? "."
		: target.substr(0, slash + 1);
	std::string leaf = slash == std::string::npos ? target
		: target.substr(slash + 1);
	status_t status = fDirectory.SetTo(directory.c_str());
	if (status != B_OK)
		return status;

	thread_local std::mt19937 random(std::random_device{}());
	for (int attempt = 0; attempt < 100; attempt++) {
		char temporary[B_FILE_NAME_LENGTH + 32];
		snprintf(temporary, sizeof(temporary), ".%.200s.%08x.part",
			leaf.c_str(), (unsigned)random());
		// Known before it exists, so an interruption cannot miss it.
		sPartialFiles.Remember({ &fDirectory, temporary });
		status = fFile.SetTo(&fDirectory, temporary,
			B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		if (status == B_OK) {
			fTemporary = temporary;
			fTarget = leaf;
			return B_OK;
		}
		sPartialFiles.Forget({ &fDirectory, temporary });
		if (status != B_FILE_EXISTS)
			return status;
	}
	return status;
}

status_t OutputFile::Commit()
{
	fFile.Unset();
	if (fDirect)
		return B_OK;
	status_t status = BEntry(&fDirectory, fTemporary.c_str()).Rename(
		fTarget.c_str(), true);
	if (status == B_OK) {
		sPartialFiles.Forget({ &fDirectory, fTemporary });
		fTemporary.clear();
	}
	return status;
}


void RemovePartialFilesOnInterruption()
{
	// Blocked here, before any worker thread exists, so that every thread
	// inherits the mask and only the watcher below receives them.
	static sigset_t signals;
	sigemptyset(&signals);
	for (int signal : { SIGINT, SIGTERM, SIGHUP })
		sigaddset(&signals, signal);
	pthread_sigmask(SIG_BLOCK, &signals, NULL);

	std::thread([] {
		int caught;
		if (sigwait(&signals, &caught) != 0)
			return;
		sPartialFiles.RemoveAllAndHold();
		// Then the signal ends the process as it would have.
		signal(caught, SIG_DFL);
		pthread_sigmask(SIG_UNBLOCK, &signals, NULL);
		raise(caught);
	}).detach();
}
