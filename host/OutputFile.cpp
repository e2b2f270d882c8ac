// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "OutputFile.h"

#include <Entry.h>

#include <pthread.h>
#include <signal.h>
#include <stdio.h>

#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

// The temporary files of the conversions in progress, so that an
// interruption can take them away.
class PartialFiles {
public:
	void Remember(const std::string& path)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fPaths.insert(path);
	}

	void Forget(const std::string& path)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fPaths.erase(path);
	}

	// Removes them all; no conversion can finish or start a file meanwhile.
	void RemoveAllAndHold()
	{
		fLock.lock();
		for (const std::string& path : fPaths)
			BEntry(path.c_str()).Remove();
	}

private:
	std::mutex fLock;
	std::set<std::string> fPaths;
};

PartialFiles sPartialFiles;

}	// namespace


OutputFile::~OutputFile()
{
	fFile.Unset();
	if (!fTemporary.empty()) {
		BEntry(fTemporary.c_str()).Remove();
		sPartialFiles.Forget(fTemporary);
	}
}

status_t OutputFile::Open(const std::string& path)
{
	// Split as given, not through BPath: a relative name stays relative to
	// the working directory.
	size_t slash = path.rfind('/');
	std::string directory = slash == std::string::npos ? ""
		: path.substr(0, slash + 1);
	std::string leaf = slash == std::string::npos ? path
		: path.substr(slash + 1);
	if (leaf.empty() || leaf == "." || leaf == "..")
		return B_IS_A_DIRECTORY;

	status_t status = B_ERROR;
	thread_local std::mt19937 random(std::random_device{}());
	for (int attempt = 0; attempt < 100; attempt++) {
		char temporaryLeaf[B_FILE_NAME_LENGTH + 32];
		snprintf(temporaryLeaf, sizeof(temporaryLeaf), ".%.200s.%08x.part",
			leaf.c_str(), (unsigned)random());
		std::string temporary = directory + temporaryLeaf;
		// Known before it exists, so an interruption cannot miss it.
		sPartialFiles.Remember(temporary);
		status = fFile.SetTo(temporary.c_str(),
			B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		if (status == B_OK) {
			fTemporary = temporary;
			fPath = path;
			return B_OK;
		}
		sPartialFiles.Forget(temporary);
		if (status != B_FILE_EXISTS)
			return status;
	}
	return status;
}

status_t OutputFile::Commit()
{
	fFile.Unset();
	status_t status = BEntry(fTemporary.c_str()).Rename(fPath.c_str(), true);
	if (status == B_OK) {
		sPartialFiles.Forget(fTemporary);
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
