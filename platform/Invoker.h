// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _INVOKER_H
#define _INVOKER_H

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

// Something that sends a message to a target when it is used. There is no
// message loop on Linux: Invoke delivers a copy of the message to the
// target's MessageReceived before it returns.
class BInvoker {
public:
							BInvoker();
	// Takes ownership of message.
							BInvoker(BMessage* message, BHandler* handler,
								BLooper* looper = NULL);
	virtual					~BInvoker();

	// Takes ownership of message and deletes the one held before.
	virtual	status_t		SetMessage(BMessage* message);
			BMessage*		Message() const;
	// The message's code, 0 without a message.
			uint32			Command() const;

	// The handler receives the messages; with handler NULL, the looper
	// itself does. A handler given with a looper must belong to it
	// (B_MISMATCHED_VALUES otherwise, and the target stays as it was).
	virtual	status_t		SetTarget(BHandler* handler,
								BLooper* looper = NULL);
	// The target handler, or NULL; looper, when given, receives the looper
	// the message would go through.
			BHandler*		Target(BLooper** looper = NULL) const;
			bool			IsTargetLocal() const;

	// Sends a copy of message, or of Message() when it is NULL, to the
	// target: B_BAD_VALUE without a message, B_BAD_HANDLER without a target.
	virtual	status_t		Invoke(BMessage* message = NULL);

private:
							BInvoker(const BInvoker&) = delete;
			BInvoker&		operator=(const BInvoker&) = delete;

			BMessage*		fMessage;
			BHandler*		fHandler;
			BLooper*		fLooper;
};

#endif
