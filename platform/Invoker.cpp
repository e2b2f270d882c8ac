// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

// Pairs a message with a target and, when invoked, hands the target a copy of the message by a
// direct call. The stored message is owned and deleted here; the handler and looper are not, and
// must outlive their use as target.
BInvoker::BInvoker()
	:
	fMessage(NULL),
	fHandler(NULL),
	fLooper(NULL)
{
}

BInvoker::BInvoker(BMessage* message, BHandler* handler, BLooper* looper)
	:
	fMessage(message),
	fHandler(NULL),
	fLooper(NULL)
{
	SetTarget(handler, looper);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the same message again must not delete it.
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
	return B_OK;
}

BMessage* BInvoker::Message() const
{
	return fMessage;
}

uint32 BInvoker::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(BHandler* handler, BLooper* looper)
{
	if (handler != NULL && looper != NULL && handler->Looper() != looper)
		return B_MISMATCHED_VALUES;
	fHandler = handler;
	// With a handler set, its looper is asked for at each use, so a later change of looper is
	// followed.
	fLooper = handler != NULL ? NULL : looper;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	if (looper != NULL)
		*looper = fHandler != NULL ? fHandler->Looper() : fLooper;
	return fHandler;
}

bool BInvoker::IsTargetLocal() const
{
	// Every looper lives in this process.
	return fHandler != NULL || fLooper != NULL;
}

status_t BInvoker::Invoke(BMessage* message)
{
	// A message passed in replaces the stored one for this call only and stays the caller's.
	if (message == NULL)
		message = fMessage;
	if (message == NULL)
		return B_BAD_VALUE;

	BHandler* handler = fHandler != NULL ? fHandler : fLooper;
	if (handler == NULL)
		return B_BAD_HANDLER;

	// The target gets a copy, as it would through a port.
	BMessage copy(*message);
	// The copy ends with this call, so a target must not keep a pointer to it.
	BLooper* looper = handler->Looper();
	if (looper != NULL)
		looper->DispatchMessage(&copy, handler);
	else
		handler->MessageReceived(&copy);
	return B_OK;
}
