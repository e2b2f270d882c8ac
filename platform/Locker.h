// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

#include <atomic>
#include <mutex>
#include <thread>

// A named lock that the thread holding it may take again (each Lock needs
// its Unlock). IsLocked tells whether the calling thread holds it.
class BLocker {
public:
							BLocker();
							BLocker(const char* name);
							~BLocker();

			bool			Lock();
			void			Unlock();
			bool			IsLocked() const;
			const char*		Name() const;

private:
							BLocker(const BLocker&) = delete;
			BLocker&		operator=(const BLocker&) = delete;

			std::recursive_mutex fMutex;
			std::atomic<std::thread::id> fOwner;
			char*			fName;
			int32			fCount;
};

#endif
