// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef THUMBNAILER_STILL_PICTURE_H
#define THUMBNAILER_STILL_PICTURE_H

// The one call the thumbnailer decodes through: the still picture of a
// file, as the Kaviron add-on gives it, in blue-green-red-alpha rows.

#include "png/BitmapStream.h"

#include <functional>
#include <string>

// What is done with the picture while its pixels last: true when it went
// well; false with error set otherwise.
typedef std::function<bool(const BitmapStream& picture, std::string* error)>
	StillUse;

// Reads the file at path and hands its still picture to use: the picture
// the add-on's Translate gives, which for an animation is its canvas as
// painted after the decoder's first call and at most 100 of its waits
// (the last frame of a short animation's first play). The add-on is the
// program's own (OwnAddOn()), loaded and run in a confined decode worker
// (worker/DecodeWorker.h) as the host's conversions run it, a picture too
// large for any decode refused before any. A worker that crashes or meets
// its limits is a failure like any other, in the words of its Failure().
// False, with error set to why (without the file's name), when the file
// cannot be read, is not an MNG or JNG (or a PNG with the add-on's option
// on), or use fails.
bool ReadStillPicture(const std::string& path, const StillUse& use,
	std::string* error);

#endif
