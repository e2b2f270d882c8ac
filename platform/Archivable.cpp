// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Archivable.h>

BArchivable::BArchivable()
{
}

BArchivable::~BArchivable()
{
}

status_t BArchivable::Archive(BMessage* into, bool) const
{
	return into != NULL ? B_OK : B_BAD_VALUE;
}
