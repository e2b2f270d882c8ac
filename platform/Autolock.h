// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _AUTOLOCK_H
#define _AUTOLOCK_H

#include <Locker.h>

// Holds a BLocker for the life of the scope.
class BAutolock {
public:
	explicit				BAutolock(BLocker* locker)
								: fLocker(locker), fLocked(locker->Lock()) {}
	explicit				BAutolock(BLocker& locker)
								: BAutolock(&locker) {}
							~BAutolock() { if (fLocked) fLocker->Unlock(); }

			bool			IsLocked() const { return fLocked; }

private:
							BAutolock(const BAutolock&) = delete;
			BAutolock&		operator=(const BAutolock&) = delete;

			BLocker*		fLocker;
			bool			fLocked;
};

#endif
