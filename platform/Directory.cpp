// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Directory.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

status_t create_directory(const char* path, mode_t mode)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string name(path);
	for (size_t slash = name.find('/', 1); ; slash = name.find('/', slash + 1)) {
		std::string part = name.substr(0, slash);
		if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
			return status_from_errno(errno);
		if (slash == std::string::npos)
			break;
	}
	struct stat info;
	if (stat(path, &info) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	return B_OK;
}
