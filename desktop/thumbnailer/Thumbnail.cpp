// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Thumbnail.h"

#include "Scale.h"
#include "StillPicture.h"

#include "Reports.h"
#include "io/OutputFile.h"
#include "png/PngWriter.h"

#include <GraphicsDefs.h>

#include <errno.h>
#include <sys/stat.h>

#include <vector>

namespace {

std::string WritePicture(const std::string& output,
	const BitmapStream& picture)
{
	// A thumbnail tells what a private picture shows: a new one is the
	// owner's alone, as the thumbnail conventions keep theirs.
	struct stat info;
	bool isNew = lstat(output.c_str(), &info) != 0 && errno == ENOENT;
	OutputFile file;
	status_t status = file.Open(output);
	if (status == B_OK && isNew && !file.IsDirect())
		status = file.File().SetPermissions(0600);
	if (status != B_OK)
		return output + ": cannot write it: " + StatusText(status);

	PngSettings settings;
	settings.threads = 1;
	std::string error;
	status_t written = B_OK;
	if (!WritePng(picture, &file.File(), &error, &written, settings)) {
		return output + ": cannot write it: " + (written != B_OK
			? StatusText(written) : error);
	}
	status = file.Commit();
	if (status != B_OK)
		return output + ": cannot write it: " + StatusText(status);
	return "";
}

}	// namespace


std::string WriteThumbnail(const std::string& input, const std::string& output,
	uint32 size)
{
	// Only the small picture outlives the decode.
	Dimensions2D dimensions = {};
	std::vector<uint8> pixels;
	std::string error;
	bool read = ReadStillPicture(input,
		[&](const BitmapStream& picture, std::string*) {
			dimensions = ThumbnailDimensions(picture.width, picture.height,
				size);
			pixels = ScaleDown(picture, dimensions.width, dimensions.height);
			return true;
		}, &error);
	if (!read)
		return input + ": " + error;

	BitmapStream thumbnail = { (int32)dimensions.width,
		(int32)dimensions.height, dimensions.width * 4, B_RGBA32,
		pixels.data() };
	return WritePicture(output, thumbnail);
}
