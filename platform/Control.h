// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <View.h>

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1
};

// A view the user acts on: a label, a value, and a message it sends to its
// target when it is used.
class BControl : public BView, public BInvoker {
public:
	// Takes ownership of message.
							BControl(BRect frame, const char* name,
								const char* label, BMessage* message,
								uint32 resizingMode, uint32 flags);
	virtual					~BControl();

	virtual	void			SetLabel(const char* label);
	// The label, never NULL.
			const char*		Label() const;

	// Changes the value only: no message is sent.
	virtual	void			SetValue(int32 value);
			int32			Value() const;

	virtual	void			SetEnabled(bool enabled);
			bool			IsEnabled() const;

	virtual	status_t		Invoke(BMessage* message = NULL);

private:
			char*			fLabel;
			int32			fValue;
			bool			fEnabled;
};

#endif
