// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;
class BVolume;

typedef enum {
	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY = 3001,
	B_USER_ADDONS_DIRECTORY = 3002,
	B_USER_BOOT_DIRECTORY = 3003,
	B_USER_FONTS_DIRECTORY = 3004,
	B_USER_LIB_DIRECTORY = 3005,
	B_USER_SETTINGS_DIRECTORY = 3006
} directory_which;

// Fills path with the directory asked for. On Linux the user's settings
// directory is $XDG_CONFIG_HOME when that is set and absolute, else
// $HOME/.config, else the home directory the password database gives plus
// /.config; B_ENTRY_NOT_FOUND when none of them is known. The settings
// directory is made when it is missing, as every account has one on the
// platform; the others only when createIt is true. What is made, parents
// included, gets mode 0700. An error when it cannot be made, or when
// something other than a directory stands there. volume is not used.
status_t find_directory(directory_which which, BPath* path,
	bool createIt = false, BVolume* volume = NULL);

// Linux only: whether find_directory makes a missing settings directory
// when it is not asked to (it does until told otherwise). A program that
// loads add-ons only to read with them turns this off first: an add-on
// loading its settings from a home that is not there then finds the
// directory's name, reads no file, and nothing is made. createIt still
// makes it.
void set_settings_directory_made(bool made);

typedef enum {
	B_FIND_PATH_IMAGE_PATH = 1000
} path_base_directory;

// The image that holds codePointer: B_APP_IMAGE_SYMBOL for the program
// itself. With B_FIND_PATH_IMAGE_PATH, pathBuffer receives the image's
// absolute file name, and subPath, when given, is appended to it.
#define B_APP_IMAGE_SYMBOL ((const void*)(uintptr_t)0)

status_t find_path(const void* codePointer, path_base_directory baseDirectory,
	const char* subPath, char* pathBuffer, size_t bufferSize);

#endif
