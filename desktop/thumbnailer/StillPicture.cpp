// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// In the thumbnailer's own process for now, as the host's still conversion
// does it: the roster's Identify, then Translate into a destination that
// hands the pixels on as they arrive.

#include "StillPicture.h"

#include "Reports.h"
#include "io/BitmapDestination.h"
#include "io/Input.h"
#include "io/PictureHeader.h"
#include "roster/Roster.h"

#include <TranslatorFormats.h>

#include <errno.h>
#include <sys/stat.h>

bool ReadStillPicture(const std::string& path, const StillUse& use,
	std::string* error)
{
	// A FIFO or a device would be read until it ends, if it ever does.
	struct stat info;
	if (stat(path.c_str(), &info) != 0) {
		*error = StatusText(B_FROM_POSIX_ERROR(errno));
		return false;
	}
	if (!S_ISREG(info.st_mode)) {
		*error = S_ISDIR(info.st_mode) ? StatusText(B_IS_A_DIRECTORY)
			: "not a regular file";
		return false;
	}

	Roster roster;
	std::string addOn = OwnAddOn();
	if (addOn.empty()) {
		*error = "cannot tell where the add-on is";
		return false;
	}
	std::string why;
	if (!roster.LoadOne(addOn, TranslatorImage::kNeedsIdentify
			| TranslatorImage::kNeedsTranslate, &why)) {
		*error = why;
		return false;
	}

	// "-" is a file of that name here, never standard input.
	TakenInputs taken;
	Input input;
	status_t status = input.Open(path == "-" ? "./-" : path, &taken);
	if (status != B_OK) {
		*error = StatusText(status);
		return false;
	}
	why = TooLargeToDecode(ReadPictureHeader(input.Stream()));
	if (!why.empty()) {
		*error = why;
		return false;
	}
	translator_info answer;
	const Roster::Member* member = roster.Identify(input.Stream(),
		B_TRANSLATOR_BITMAP, &answer);
	if (member == NULL || input.Stream()->Seek(0, SEEK_SET) != 0) {
		*error = StatusText(B_NO_TRANSLATOR);
		return false;
	}

	std::string useError;
	BitmapDestination destination(
		[&](const uint8*, const BitmapStream& picture) {
			return use(picture, &useError) ? B_OK : B_ERROR;
		});
	status_t translated = member->image->Translate()(input.Stream(), &answer,
		NULL, B_TRANSLATOR_BITMAP, &destination);
	if (!useError.empty())
		*error = useError;
	else if (destination.Status() == B_BAD_DATA)
		*error = destination.Error();
	else if (destination.Status() != B_OK)
		*error = StatusText(destination.Status());
	else if (translated != B_OK)
		*error = "the translator could not decode it";
	else if (!destination.IsConsumed())
		*error = "the translator gave no whole picture";
	else
		return true;
	return false;
}
