// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Handler.h>

#include <Looper.h>

#include <stdlib.h>
#include <string.h>

// Holds a message target's name, looper and next handler. An unhandled message passes down the
// chain of next handlers until it ends, so the chain must not form a ring. The name is an owned
// copy; the handlers and looper are not owned.
BHandler::BHandler(const char* name)
	:
	fName(name != NULL ? strdup(name) : NULL),
	fLooper(NULL),
	fNextHandler(NULL)
{
}

BHandler::~BHandler()
{
	// Otherwise the looper would keep a pointer to a destroyed handler.
	if (fLooper != NULL)
		fLooper->RemoveHandler(this);
	free(fName);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != NULL)
		fNextHandler->MessageReceived(message);
}

BLooper* BHandler::Looper() const
{
	return fLooper;
}

void BHandler::SetName(const char* name)
{
	free(fName);
	fName = name != NULL ? strdup(name) : NULL;
}

const char* BHandler::Name() const
{
	return fName;
}

void BHandler::SetNextHandler(BHandler* handler)
{
	fNextHandler = handler;
}

BHandler* BHandler::NextHandler() const
{
	return fNextHandler;
}
