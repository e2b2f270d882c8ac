// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _HANDLER_H
#define _HANDLER_H

#include <Archivable.h>

class BLooper;
class BMessage;

// An object that messages are delivered to. A message it does not handle
// goes on to its next handler, if it has one.
class BHandler : public BArchivable {
public:
							BHandler(const char* name = NULL);
	virtual					~BHandler();

	virtual	void			MessageReceived(BMessage* message);

			BLooper*		Looper() const;
			void			SetName(const char* name);
	// NULL when the handler was made without a name.
			const char*		Name() const;

			void			SetNextHandler(BHandler* handler);
			BHandler*		NextHandler() const;

private:
	friend class BLooper;

							BHandler(const BHandler&) = delete;
			BHandler&		operator=(const BHandler&) = delete;

			char*			fName;
			BLooper*		fLooper;
			BHandler*		fNextHandler;
};

#endif
