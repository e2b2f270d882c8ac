// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Decoded.h"

#include "png/AnimationFrame.h"

#include <DecodeWorker.h>
#include <Playback.h>

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

const char kMngSignature[8] = { '\x8a', 'M', 'N', 'G', '\r', '\n', '\x1a',
	'\n' };
const char kJngSignature[8] = { '\x8b', 'J', 'N', 'G', '\r', '\n', '\x1a',
	'\n' };

namespace {

// The frames a program holds at once: a viewer keeps every frame of an
// animation, and a long capture has hundreds of thousands. Past this the
// animation is what was played so far.
const uint64_t kHeldFrameBytes = 512ull << 20;

bool Exists(const std::string& path)
{
	return access(path.c_str(), F_OK) == 0;
}

// The worker of the module's own tree: beside it in a build tree, else
// PREFIX/libexec, where PREFIX is the loaders folder's prefix.
std::string WorkerProgram()
{
	Dl_info info;
	if (dladdr(reinterpret_cast<void*>(&DecodeFile), &info) == 0
			|| info.dli_fname == NULL)
		return std::string();
	char resolved[PATH_MAX];
	if (realpath(info.dli_fname, resolved) == NULL)
		return std::string();
	std::string folder(resolved);
	folder.erase(folder.rfind('/'));
	if (Exists(folder + "/CMakeCache.txt")
			&& Exists(folder + "/kaviron-worker"))
		return folder + "/kaviron-worker";
	const std::string loaders = "/" KAVIRON_LOADER_DIR;
	if (folder.size() <= loaders.size()
			|| folder.compare(folder.size() - loaders.size(), loaders.size(),
				loaders) != 0)
		return std::string();
	return folder.substr(0, folder.size() - loaders.size())
		+ "/libexec/kaviron-worker";
}

bool Fail(GError** error, GdkPixbufError code, const std::string& why)
{
	g_set_error(error, GDK_PIXBUF_ERROR, code,
		"Kaviron could not read the MNG or JNG file: %s", why.c_str());
	return false;
}

// The frame's canvas as a pixbuf; NULL when there is no memory for one.
GdkPixbuf* PixbufOf(const Frame& frame)
{
	GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8,
		frame.width, frame.height);
	if (pixbuf == NULL)
		return NULL;
	guchar* to = gdk_pixbuf_get_pixels(pixbuf);
	int stride = gdk_pixbuf_get_rowstride(pixbuf);
	for (uint32_t y = 0; y < frame.height; y++) {
		const uint8_t* from = frame.bits + (size_t)y * frame.bytesPerRow;
		guchar* row = to + (size_t)y * stride;
		for (uint32_t x = 0; x < frame.width; x++) {
			row[4 * x] = from[4 * x + 2];
			row[4 * x + 1] = from[4 * x + 1];
			row[4 * x + 2] = from[4 * x];
			row[4 * x + 3] = from[4 * x + 3];
		}
	}
	return pixbuf;
}

}	// namespace


Decoded::~Decoded()
{
	for (DecodedFrame& frame : frames)
		g_object_unref(frame.pixbuf);
}

Decoded* DecodeFile(const uint8_t* bytes, size_t size, GError** error)
{
	bool jng = size >= 8 && memcmp(bytes, kJngSignature, 8) == 0;
	if (!jng && (size < 8 || memcmp(bytes, kMngSignature, 8) != 0)) {
		Fail(error, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
			"it starts with neither signature");
		return NULL;
	}

	WorkerSetup setup;
	setup.program = WorkerProgram();
	if (setup.program.empty()) {
		Fail(error, GDK_PIXBUF_ERROR_FAILED,
			"cannot tell where its decode worker is installed");
		return NULL;
	}
	setup.cpuSeconds = WorkerCpuSecondsFor(size);
	// A desktop program's terminal, if it has one, is not the place.
	setup.notices = -1;
	int input = WorkerInputOf(bytes, size);
	if (input < 0) {
		Fail(error, GDK_PIXBUF_ERROR_FAILED,
			std::string("cannot hand it to the decode worker: ")
				+ strerror(errno));
		return NULL;
	}

	std::unique_ptr<Decoded> decoded(new Decoded);
	DurationRounder milliseconds(1000);
	uint64_t held = 0;
	bool noMemory = false;
	FrameSink sink = [&](const Frame& frame) {
		uint64_t frameBytes = 4ull * frame.width * frame.height;
		if (held + frameBytes > kHeldFrameBytes && !decoded->frames.empty())
			return false;
		GdkPixbuf* pixbuf = PixbufOf(frame);
		if (pixbuf == NULL) {
			noMemory = true;
			return false;
		}
		held += frameBytes;
		uint64_t delay = milliseconds.Next({ frame.ticks,
			frame.ticksPerSecond });
		decoded->frames.push_back({ pixbuf,
			(int)std::min<uint64_t>(delay, INT_MAX) });
		return true;
	};
	DecodeWorker worker;
	PlaybackResult result;
	bool played = worker.Start(setup)
		&& worker.Play(input, sink, PlaybackOptions(), &result);
	close(input);
	if (!played) {
		Fail(error, GDK_PIXBUF_ERROR_FAILED, worker.Failure());
		return NULL;
	}
	if (noMemory) {
		Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
			"no memory for its frames");
		return NULL;
	}
	if (decoded->frames.empty()) {
		Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, result.error.empty()
			? std::string("it has no picture") : result.error);
		return NULL;
	}
	decoded->width = gdk_pixbuf_get_width(decoded->frames[0].pixbuf);
	decoded->height = gdk_pixbuf_get_height(decoded->frames[0].pixbuf);
	decoded->plays = result.plays;
	decoded->still = jng || decoded->frames.size() == 1;
	return decoded.release();
}
