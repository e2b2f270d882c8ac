// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// In a confined decode worker, as the host's conversions run: the
// worker's Identify beside Translate, the picture back whole. libmng never
// runs in the thumbnailer, so a decoder that a file breaks into is left
// with the worker's confinement, and one that crashes fails the file.

#include "StillPicture.h"

#include "Reports.h"
#include "io/Input.h"
#include "io/PictureHeader.h"
#include "roster/Roster.h"

#include <DecodeWorker.h>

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

	WorkerSetup setup;
	setup.program = DefaultWorkerProgram();
	std::string addOn = OwnAddOn();
	if (addOn.empty()) {
		*error = "cannot tell where the add-on is";
		return false;
	}
	setup.addOns.push_back(addOn);

	// "-" is a file of that name here, never standard input.
	TakenInputs taken;
	Input input;
	status_t status = input.Open(path == "-" ? "./-" : path, &taken);
	if (status != B_OK) {
		*error = StatusText(status);
		return false;
	}
	std::string why = TooLargeToDecode(ReadPictureHeader(input.Stream()));
	if (!why.empty()) {
		*error = why;
		return false;
	}
	int descriptor = input.Descriptor();
	if (descriptor < 0) {
		*error = StatusText(B_FROM_POSIX_ERROR(errno));
		return false;
	}

	setup.cpuSeconds = WorkerCpuSecondsFor(info.st_size);
	DecodeWorker worker;
	StillPicture still;
	if (!worker.Start(setup) || !worker.Still(descriptor, &still)) {
		*error = worker.Failure();
		return false;
	}
	if (!still.accepted) {
		*error = StatusText(B_NO_TRANSLATOR);
		return false;
	}
	if (still.translated != B_OK) {
		*error = "the translator could not decode it";
		return false;
	}
	BitmapStream picture;
	if (!ParseBitmapStream(still.Bytes(), still.Size(), &picture, &why)) {
		*error = why;
		return false;
	}
	return use(picture, error);
}
