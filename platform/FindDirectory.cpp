// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <FindDirectory.h>

#include <Path.h>

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

// The program's one choice, read by whichever thread an add-on asks from.
static std::atomic<bool> sSettingsDirectoryMade(true);

static bool IsAbsolute(const char* path)
{
	return path != NULL && path[0] == '/';
}

static status_t HomeDirectory(BPath* path)
{
	const char* home = getenv("HOME");
	if (IsAbsolute(home))
		return path->SetTo(home);

	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	if (size < 1024)
		size = 16384;
	char* buffer = static_cast<char*>(malloc(size));
	if (buffer == NULL)
		return B_NO_MEMORY;
	struct passwd entry;
	struct passwd* found = NULL;
	status_t status = B_ENTRY_NOT_FOUND;
	if (getpwuid_r(getuid(), &entry, buffer, size, &found) == 0
		&& found != NULL && IsAbsolute(found->pw_dir)) {
		status = path->SetTo(found->pw_dir);
	}
	free(buffer);
	return status;
}

static status_t ConfigDirectory(BPath* path)
{
	const char* configHome = getenv("XDG_CONFIG_HOME");
	if (IsAbsolute(configHome))
		return path->SetTo(configHome);
	status_t status = HomeDirectory(path);
	if (status != B_OK)
		return status;
	return path->Append(".config");
}

// Makes the directory at path, and each missing parent, with mode; B_OK
// also when it was there already, an error when something else stands in
// its place.
static status_t MakeDirectories(const char* path, mode_t mode)
{
	std::string partial;
	const char* position = path;
	while (*position != '\0') {
		const char* slash = strchr(position + 1, '/');
		size_t length = slash != NULL ? (size_t)(slash - path) : strlen(path);
		partial.assign(path, length);
		if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
			return status_from_errno(errno);
		if (slash == NULL)
			break;
		position = slash;
	}
	struct stat info;
	if (stat(path, &info) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	return B_OK;
}

status_t find_directory(directory_which which, BPath* path, bool createIt,
	BVolume*)
{
	if (path == NULL)
		return B_BAD_VALUE;

	status_t status;
	switch (which) {
		case B_USER_DIRECTORY:
			status = HomeDirectory(path);
			break;
		case B_USER_CONFIG_DIRECTORY:
		case B_USER_SETTINGS_DIRECTORY:
			status = ConfigDirectory(path);
			break;
		default:
			return B_BAD_VALUE;
	}
	if (status != B_OK) {
		path->Unset();
		return status;
	}

	// Every account has its settings directory on the platform, and code
	// written for it relies on finding one there.
	if (createIt || (which == B_USER_SETTINGS_DIRECTORY
			&& sSettingsDirectoryMade)) {
		status = MakeDirectories(path->Path(), 0700);
		if (status != B_OK)
			path->Unset();
	}
	return status;
}

void set_settings_directory_made(bool made)
{
	sSettingsDirectoryMade = made;
}

status_t find_path(const void* codePointer, path_base_directory baseDirectory,
	const char* subPath, char* pathBuffer, size_t bufferSize)
{
	if (baseDirectory != B_FIND_PATH_IMAGE_PATH || pathBuffer == NULL)
		return B_BAD_VALUE;

	char image[PATH_MAX];
	Dl_info info;
	if (codePointer != B_APP_IMAGE_SYMBOL && dladdr(codePointer, &info) != 0
		&& info.dli_fname != NULL && info.dli_fname[0] == '/') {
		if (realpath(info.dli_fname, image) == NULL)
			return status_from_errno(errno);
	} else {
		// The program's own file; argv[0] need not name it.
		ssize_t length = readlink("/proc/self/exe", image, sizeof(image) - 1);
		if (length < 0)
			return status_from_errno(errno);
		image[length] = '\0';
	}

	int written = subPath != NULL
		? snprintf(pathBuffer, bufferSize, "%s/%s", image, subPath)
		: snprintf(pathBuffer, bufferSize, "%s", image);
	if (written < 0 || (size_t)written >= bufferSize)
		return B_BUFFER_OVERFLOW;
	return B_OK;
}
