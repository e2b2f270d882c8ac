// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Control.h>

#include <stdlib.h>
#include <string.h>

// Keeps the label, value and enabled state that controls share, joining a view with an invoker.
// The label is the control's own copy, replaced by SetLabel and freed by the destructor.
BControl::BControl(BRect frame, const char* name, const char* label,
	BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	BInvoker(message, NULL),
	fLabel(strdup(label != NULL ? label : "")),
	fValue(B_CONTROL_OFF),
	fEnabled(true)
{
}

BControl::~BControl()
{
	free(fLabel);
}

void BControl::SetLabel(const char* label)
{
	free(fLabel);
	fLabel = strdup(label != NULL ? label : "");
}

const char* BControl::Label() const
{
	// strdup returns NULL when memory runs out; callers still get a string.
	return fLabel != NULL ? fLabel : "";
}

void BControl::SetValue(int32 value)
{
	fValue = value;
}

int32 BControl::Value() const
{
	return fValue;
}

void BControl::SetEnabled(bool enabled)
{
	fEnabled = enabled;
}

bool BControl::IsEnabled() const
{
	return fEnabled;
}

status_t BControl::Invoke(BMessage* message)
{
	return BInvoker::Invoke(message);
}
