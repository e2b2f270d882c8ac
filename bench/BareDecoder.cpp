// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "BareDecoder.h"

#include <libmng.h>

#include <stdlib.h>
#include <string.h>

namespace {

// Bounds the loop in BareDisplay, so that an animation that keeps asking for waits still ends.
const int kMaxResumes = 100;

// What the callbacks share through the handle's user data. It lives on the stack of BareRead or
// BareDisplay, so the handle must not outlast that call.
struct BareJob {
	const uint8_t* data;
	size_t size;
	size_t position;
	uint32_t timerDelay;
	BareCanvas* canvas;
};

BareJob* Job(mng_handle handle)
{
	return static_cast<BareJob*>(mng_get_userdata(handle));
}

// libmng expects zeroed memory from its allocator, hence calloc.
mng_ptr Allocate(mng_size_t size)
{
	return calloc(1, size);
}

void Free(mng_ptr block, mng_size_t)
{
	free(block);
}

mng_bool OpenStream(mng_handle)
{
	return MNG_TRUE;
}

mng_bool CloseStream(mng_handle)
{
	return MNG_TRUE;
}

mng_bool ReadData(mng_handle handle, mng_ptr buffer, mng_uint32 size,
	mng_uint32p bytesRead)
{
	BareJob* job = Job(handle);
	size_t available = job->size - job->position;
	// With 10 bytes left and 16 asked for, 10 are copied and reported; the next call copies none
	// and returns MNG_FALSE.
	size_t count = size < available ? size : available;
	memcpy(buffer, job->data + job->position, count);
	job->position += count;
	*bytesRead = (mng_uint32)count;
	return count != 0 ? MNG_TRUE : MNG_FALSE;
}

mng_bool ProcessHeader(mng_handle handle, mng_uint32 width,
	mng_uint32 height)
{
	mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8);
	BareCanvas* canvas = Job(handle)->canvas;
	// BareRead passes no canvas; accepting the header lets it read on.
	if (canvas == NULL)
		return MNG_TRUE;
	// A repeated header replaces the canvas, so pixels must be NULL or from malloc or calloc on
	// entry.
	free(canvas->pixels);
	canvas->pixels = static_cast<uint8_t*>(
		calloc((size_t)width * height, 4));
	canvas->width = width;
	canvas->height = height;
	return canvas->pixels != NULL ? MNG_TRUE : MNG_FALSE;
}

mng_ptr GetCanvasLine(mng_handle handle, mng_uint32 line)
{
	BareCanvas* canvas = Job(handle)->canvas;
	return canvas->pixels + (size_t)line * canvas->width * 4;
}

mng_bool Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32)
{
	return MNG_TRUE;
}

mng_uint32 GetTicks(mng_handle)
{
	return 0;
}

mng_bool SetTimer(mng_handle handle, mng_uint32 milliseconds)
{
	// Nothing sleeps here: the delay only tells BareDisplay that a resume is wanted.
	Job(handle)->timerDelay = milliseconds;
	return MNG_TRUE;
}

mng_bool Error(mng_handle, mng_int32, mng_int8, mng_chunkid, mng_uint32,
	mng_int32, mng_int32, mng_pchar)
{
	return MNG_FALSE;
}

mng_handle Open(BareJob* job)
{
	mng_handle handle = mng_initialize(job, Allocate, Free, MNG_NULL);
	if (handle == MNG_NULL)
		return MNG_NULL;
	mng_set_storechunks(handle, MNG_FALSE);
	mng_setcb_openstream(handle, OpenStream);
	mng_setcb_closestream(handle, CloseStream);
	mng_setcb_readdata(handle, ReadData);
	mng_setcb_processheader(handle, ProcessHeader);
	return handle;
}

}	// namespace


bool BareRead(const uint8_t* data, size_t size)
{
	BareJob job = { data, size, 0, 0, NULL };
	mng_handle handle = Open(&job);
	if (handle == MNG_NULL)
		return false;
	bool clean = mng_read(handle) == MNG_NOERROR;
	mng_cleanup(&handle);
	return clean;
}


bool BareDisplay(const uint8_t* data, size_t size, BareCanvas* canvas)
{
	BareJob job = { data, size, 0, 0, canvas };
	mng_handle handle = Open(&job);
	if (handle == MNG_NULL)
		return false;
	mng_setcb_getcanvasline(handle, GetCanvasLine);
	mng_setcb_refresh(handle, Refresh);
	mng_setcb_errorproc(handle, Error);
	mng_setcb_gettickcount(handle, GetTicks);
	mng_setcb_settimer(handle, SetTimer);

	// An error after the header still counts as painted; only a bad signature or a missing canvas
	// does not.
	bool painted = mng_readdisplay(handle) != MNG_INVALIDSIG
		&& canvas->pixels != NULL;
	if (painted && job.timerDelay != 0) {
		for (int resume = 0; resume < kMaxResumes; resume++) {
			// Cleared first, so that it stays 0 unless this resume asks for another wait.
			job.timerDelay = 0;
			mng_display_resume(handle);
			if (job.timerDelay == 0)
				break;
		}
	}
	// The pixels are not libmng's, so they outlive the handle.
	mng_cleanup(&handle);
	return painted;
}
