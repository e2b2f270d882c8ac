// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>

#include <vector>

// A handler that owns a list of handlers and hands messages to them. There
// is no message loop on Linux: a message is dispatched on the caller's
// thread, at once, and has been handled when the call returns.
class BLooper : public BHandler {
public:
							BLooper(const char* name = NULL);
	virtual					~BLooper();

	// A handler belongs to one looper at a time. Its next handler becomes
	// the looper when it has none.
			void			AddHandler(BHandler* handler);
			bool			RemoveHandler(BHandler* handler);
			int32			CountHandlers() const;
			BHandler*		HandlerAt(int32 index) const;

	// Hands message to handler's MessageReceived; to the looper itself when
	// handler is NULL.
	virtual	void			DispatchMessage(BMessage* message,
								BHandler* handler);

	// As DispatchMessage, for a handler of this looper: B_MISMATCHED_VALUES
	// when handler belongs to another one. The message stays the caller's.
			status_t		PostMessage(BMessage* message,
								BHandler* handler = NULL);
			status_t		PostMessage(uint32 command,
								BHandler* handler = NULL);

private:
			std::vector<BHandler*> fHandlers;
};

#endif
