// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _PATH_H
#define _PATH_H

#include <SupportDefs.h>

// An absolute path name, built from a directory and leaves.
class BPath {
public:
							BPath();
							BPath(const char* path, const char* leaf = NULL,
								bool normalize = false);
							BPath(const BPath& other);
							~BPath();

			BPath&			operator=(const BPath& other);

			status_t		InitCheck() const;
			status_t		SetTo(const char* path, const char* leaf = NULL,
								bool normalize = false);
			void			Unset();
	// Adds a relative path below the current one.
			status_t		Append(const char* path, bool normalize = false);

	// NULL when the path is not set.
			const char*		Path() const;
			const char*		Leaf() const;
			status_t		GetParent(BPath* parent) const;

private:
			char*			fName;
			status_t		fStatus;
};

#endif
