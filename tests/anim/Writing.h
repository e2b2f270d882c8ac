// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ANIM_TESTS_WRITING_H
#define ANIM_TESTS_WRITING_H

// A test animation through each writer, the way the host drives them.

#include "Animations.h"

#include "anim/GifWriter.h"
#include "anim/WebpWriter.h"

#include <DataIO.h>

struct Written {
	Bytes file;
	bool done = false;
	std::string error;
	status_t writeStatus = B_OK;
	uint32_t framesWritten = 0;		// GIF's
	std::vector<uint32_t> reduced;
};

// A destination that takes limit bytes, then fails with status.
class LimitedOutput : public BDataIO {
public:
							LimitedOutput(size_t limit, status_t status);

	virtual	ssize_t			Write(const void* buffer, size_t size);

private:
			size_t			fLimit;
			status_t		fStatus;
			size_t			fTaken;
};

// A destination without a position that passes every write on.
class CopyingOutput : public BDataIO {
public:
	explicit				CopyingOutput(BDataIO* destination)
								: fDestination(destination) {}

	virtual	ssize_t			Write(const void* buffer, size_t size)
								{ return fDestination->Write(buffer, size); }

private:
			BDataIO*		fDestination;
};

// Into memory, or into destination when given (file then empty).
Written WriteWebp(const Animation& animation,
	const WebpSettings& settings = WebpSettings(), BDataIO* destination = NULL);
// A first pass with a GifColourSurvey where surveyed, then the frames.
Written WriteGif(const Animation& animation, bool surveyed = true,
	BDataIO* destination = NULL, const GifSettings& settings = GifSettings());

#endif
