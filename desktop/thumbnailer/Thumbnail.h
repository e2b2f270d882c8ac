// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef THUMBNAILER_THUMBNAIL_H
#define THUMBNAILER_THUMBNAIL_H

// A file's thumbnail, from its still picture to the PNG on disk.

#include <SupportDefs.h>

#include <string>

// Writes the thumbnail of the file at input to output: its still picture
// (StillPicture.h) scaled down so that its longer edge is at most size
// (Scale.h), as a PNG. The PNG is written beside output and renamed into
// place when whole; output is not touched when anything fails, and a new
// one is readable by its owner alone. Empty, or one line naming the file
// and saying what failed.
std::string WriteThumbnail(const std::string& input, const std::string& output,
	uint32 size);

#endif
