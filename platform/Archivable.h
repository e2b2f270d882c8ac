// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

#include <SupportDefs.h>

class BMessage;

// The root of the kits' object classes. Messages carry no fields here, so
// an archive holds nothing but the message it is written into.
class BArchivable {
public:
							BArchivable();
	virtual					~BArchivable();

	// B_OK, or B_BAD_VALUE when into is NULL.
	virtual	status_t		Archive(BMessage* into, bool deep = true) const;
};

#endif
