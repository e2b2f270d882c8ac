// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Looper.h>

#include <Message.h>

#include <algorithm>

// Keeps a list of handlers in step with the fLooper pointer in each of them: membership is tested
// by the pointer, and the list is searched only to remove an entry. The looper enters itself in
// its own list when built. PostMessage checks the pointer, then passes a copy to DispatchMessage.
BLooper::BLooper(const char* name)
	:
	BHandler(name)
{
	AddHandler(this);
}

BLooper::~BLooper()
{
	// The handlers outlive the looper; they only forget it.
	for (BHandler* handler : fHandlers) {
		handler->fLooper = NULL;
		if (handler->NextHandler() == this)
			handler->SetNextHandler(NULL);
	}
	fHandlers.clear();
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == NULL || handler->fLooper == this)
		return;
	// Leaving the old looper also clears a next handler that pointed to it, so that the check
	// below can put this looper in its place.
	if (handler->fLooper != NULL)
		handler->fLooper->RemoveHandler(handler);
	fHandlers.push_back(handler);
	handler->fLooper = this;
	if (handler != this && handler->NextHandler() == NULL)
		handler->SetNextHandler(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	// The fLooper test ensures that the find below succeeds, since erasing end() would be
	// undefined. The looper itself is refused and stays listed until it is destroyed.
	if (handler == NULL || handler == this || handler->fLooper != this)
		return false;
	fHandlers.erase(std::find(fHandlers.begin(), fHandlers.end(), handler));
	handler->fLooper = NULL;
	if (handler->NextHandler() == this)
		handler->SetNextHandler(NULL);
	return true;
}

int32 BLooper::CountHandlers() const
{
	return (int32)fHandlers.size();
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return NULL;
	return fHandlers[index];
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	(handler != NULL ? handler : this)->MessageReceived(message);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (handler != NULL && handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	// The receiver gets a message of its own, as if it had come by port.
	BMessage copy(*message);
	DispatchMessage(&copy, handler);
	return B_OK;
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler)
{
	BMessage message(command);
	return PostMessage(&message, handler);
}
