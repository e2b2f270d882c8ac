// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Path.h>

#include <StorageDefs.h>

#include <stdlib.h>
#include <string.h>

// Holds an absolute path as one allocated string and a status that move together: fName is set
// exactly when fStatus is B_OK. SetTo and Append check their arguments and let Join build the new
// string, while GetParent cuts the string at its last slash.
BPath::BPath()
	:
	fName(NULL),
	fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize)
	:
	fName(NULL),
	fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BPath& other)
	:
	fName(NULL),
	fStatus(B_NO_INIT)
{
	*this = other;
}

BPath::~BPath()
{
	free(fName);
}

BPath& BPath::operator=(const BPath& other)
{
	if (this != &other) {
		// A source without a name, whether unset or failed, leaves this path at B_NO_INIT; its own
		// error code is not taken over.
		if (other.fName != NULL)
			SetTo(other.fName);
		else
			Unset();
	}
	return *this;
}

status_t BPath::InitCheck() const
{
	return fStatus;
}

// Joins directory and leaf with exactly one slash between them, refusing
// results that no file system call would take.
static status_t Join(const char* directory, const char* leaf, char** result)
{
	size_t directoryLength = strlen(directory);
	// Stops at one character so that the root keeps its slash: "/a//" becomes "/a", "/" stays. The
	// directory must not be empty, as its last character is read below.
	while (directoryLength > 1 && directory[directoryLength - 1] == '/')
		directoryLength--;
	size_t leafLength = leaf != NULL ? strlen(leaf) : 0;
	bool slash = leafLength > 0 && directory[directoryLength - 1] != '/';
	size_t length = directoryLength + (slash ? 1 : 0) + leafLength;
	// An equal length is refused too, because the terminating zero needs the last byte.
	if (length >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	char* name = static_cast<char*>(malloc(length + 1));
	if (name == NULL)
		return B_NO_MEMORY;
	memcpy(name, directory, directoryLength);
	if (slash)
		name[directoryLength] = '/';
	if (leafLength > 0)
		memcpy(name + directoryLength + (slash ? 1 : 0), leaf, leafLength);
	name[length] = '\0';
	*result = name;
	return B_OK;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool)
{
	char* name = NULL;
	status_t status;
	if (path == NULL || path[0] != '/')
		status = B_BAD_VALUE;
	else if (leaf != NULL && leaf[0] == '/')
		status = B_BAD_VALUE;
	else
		status = Join(path, leaf, &name);
	// The old string is freed only after Join has read its arguments, so path or leaf may point
	// into it. On failure name is still NULL, and the old path is gone.
	free(fName);
	fName = name;
	return fStatus = status;
}

void BPath::Unset()
{
	free(fName);
	fName = NULL;
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == NULL || path[0] == '/')
		return B_BAD_VALUE;
	char* name;
	status_t status = Join(fName, path, &name);
	// Unlike SetTo, a failed Append keeps the old path and its B_OK status.
	if (status != B_OK)
		return status;
	free(fName);
	fName = name;
	return B_OK;
}

const char* BPath::Path() const
{
	return fName;
}

const char* BPath::Leaf() const
{
	if (fName == NULL)
		return NULL;
	// A stored path starts with a slash, so strrchr finds one: "/a/b" gives "b", and "/" gives an
	// empty string.
	return strrchr(fName, '/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (fStatus != B_OK)
		return fStatus;
	const char* slash = strrchr(fName, '/');
	// The only slash is the first character: "/" has no parent, while "/a" has "/".
	if (slash == fName) {
		if (fName[1] == '\0')
			return B_ENTRY_NOT_FOUND;
		return parent->SetTo("/");
	}
	// For "/a/b" the last slash is at offset 2, which gives "/a". Working on a copy lets parent be
	// this same object.
	char* directory = strndup(fName, slash - fName);
	if (directory == NULL)
		return B_NO_MEMORY;
	status_t status = parent->SetTo(directory);
	free(directory);
	return status;
}
