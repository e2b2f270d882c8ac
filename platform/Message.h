// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <SupportDefs.h>

// A message: its code only; no fields are carried.
class BMessage {
public:
			uint32			what;

							BMessage() : what(0) {}
	explicit				BMessage(uint32 what) : what(what) {}
							BMessage(const BMessage& other) = default;
	virtual					~BMessage() {}

			BMessage&		operator=(const BMessage& other) = default;
};

#endif
