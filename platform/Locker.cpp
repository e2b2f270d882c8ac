// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Locker.h>

#include <stdlib.h>
#include <string.h>

// Pairs a recursive mutex with the id of the thread that holds it, so that IsLocked can answer
// without taking the mutex.
BLocker::BLocker()
	:
	BLocker("some BLocker")
{
}

BLocker::BLocker(const char* name)
	:
	fName(strdup(name != NULL ? name : "")),
	fCount(0)
{
}

BLocker::~BLocker()
{
	free(fName);
}

bool BLocker::Lock()
{
	fMutex.lock();
	fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
	fCount++;
	return true;
}

void BLocker::Unlock()
{
	// Only the outermost Unlock clears the owner, and does so before releasing the mutex, so it
	// cannot overwrite the id the next holder stores.
	if (--fCount == 0)
		fOwner.store(std::thread::id(), std::memory_order_relaxed);
	fMutex.unlock();
}

bool BLocker::IsLocked() const
{
	return fOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

const char* BLocker::Name() const
{
	return fName != NULL ? fName : "";
}
