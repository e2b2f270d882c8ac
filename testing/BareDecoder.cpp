// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "testing/BareDecoder.h"

#include <stdlib.h>
#include <string.h>

#include <utility>

namespace {

// Feeds a memory buffer to libmng through callbacks and gathers what the decoder reports. A
// BareJob local to BareDisplay or BareRead is the handle's user data, so the callbacks find the
// read position and the outcome through it. BareDisplay adds the canvas, timer and error
// callbacks, runs mng_readdisplay once, then resumes while SetTimer has left a delay pending.
// BareRead leaves outcome NULL and installs none of those, since CanvasLine, SetTimer and
// ReportError use outcome unchecked.
struct BareJob {
	const uint8_t* data;
	size_t size;
	size_t position;
	uint32_t timerDelay;
	BareDecode* outcome;	// NULL when reading without display
};

BareJob* Job(mng_handle handle)
{
	return static_cast<BareJob*>(mng_get_userdata(handle));
}

mng_ptr Allocate(mng_size_t size)
{
	// libmng expects zeroed blocks from this callback, which malloc would not give.
	return calloc(1, size);
}

void Release(mng_ptr block, mng_size_t)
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
	// A short read still succeeds: with 10 bytes left and 16 asked for, 10 are copied; the next
	// call copies none and returns MNG_FALSE.
	size_t available = job->size - job->position;
	size_t count = size < available ? size : available;
	memcpy(buffer, job->data + job->position, count);
	job->position += count;
	*bytesRead = (mng_uint32)count;
	return count != 0 ? MNG_TRUE : MNG_FALSE;
}

mng_bool ProcessHeader(mng_handle handle, mng_uint32 width,
	mng_uint32 height)
{
	BareDecode* outcome = Job(handle)->outcome;
	if (outcome == NULL)
		return MNG_TRUE;
	// CanvasLine's row offset and the swap in RGBA() both count on four bytes a pixel, blue first.
	if (mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8) != MNG_NOERROR)
		return MNG_FALSE;
	outcome->headerSeen = true;
	outcome->imageType = mng_get_imagetype(handle);
	return outcome->canvas.Allocate(width, height) ? MNG_TRUE : MNG_FALSE;
}

mng_ptr CanvasLine(mng_handle handle, mng_uint32 line)
{
	const BareCanvas& canvas = Job(handle)->outcome->canvas;
	// Widened before multiplying: row 20000 of a canvas 60000 pixels wide starts at byte
	// 4800000000, more than 32 bits hold.
	return canvas.Pixels() + (size_t)line * canvas.Width() * 4;
}

mng_bool Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32)
{
	return MNG_TRUE;
}

mng_uint32 TickCount(mng_handle)
{
	// A clock that stands still keeps real elapsed time out of the decode.
	return 0;
}

mng_bool SetTimer(mng_handle handle, mng_uint32 milliseconds)
{
	BareJob* job = Job(handle);
	// Marks a wait as pending for the loop in BareDisplay; a delay of 0 is recorded too, but ends
	// that loop.
	job->timerDelay = milliseconds;
	job->outcome->delays.push_back(milliseconds);
	return MNG_TRUE;
}

mng_bool ReportError(mng_handle handle, mng_int32 code, mng_int8 severity,
	mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar text)
{
	std::string& error = Job(handle)->outcome->error;
	if (error.empty()) {
		error = "libmng error " + std::to_string(code) + " (severity "
			+ std::to_string(severity) + "): " + (text != NULL ? text : "");
	}
	return MNG_FALSE;
}

// A decoder over the job's data with the callbacks every read needs; NULL
// when libmng cannot make one.
mng_handle Open(BareJob* job, bool storeChunks)
{
	mng_handle handle = mng_initialize(job, Allocate, Release, MNG_NULL);
	if (handle == MNG_NULL)
		return MNG_NULL;
	mng_set_storechunks(handle, storeChunks ? MNG_TRUE : MNG_FALSE);
	mng_setcb_openstream(handle, OpenStream);
	mng_setcb_closestream(handle, CloseStream);
	mng_setcb_readdata(handle, ReadData);
	mng_setcb_processheader(handle, ProcessHeader);
	return handle;
}

}	// namespace


BareCanvas::~BareCanvas()
{
	free(fPixels);
}

BareCanvas::BareCanvas(BareCanvas&& other) noexcept
	:
	fWidth(std::exchange(other.fWidth, 0)),
	fHeight(std::exchange(other.fHeight, 0)),
	fPixels(std::exchange(other.fPixels, nullptr))
{
}

BareCanvas& BareCanvas::operator=(BareCanvas&& other) noexcept
{
	// Without this check, moving a canvas onto itself would free its own pixels.
	if (this != &other) {
		free(fPixels);
		fWidth = std::exchange(other.fWidth, 0);
		fHeight = std::exchange(other.fHeight, 0);
		fPixels = std::exchange(other.fPixels, nullptr);
	}
	return *this;
}

bool BareCanvas::Allocate(uint32_t width, uint32_t height)
{
	free(fPixels);
	fPixels = static_cast<uint8_t*>(calloc((size_t)width * height, 4));
	// After a failed allocation the size drops to 0 x 0, so Size() never promises bytes behind a
	// null pointer.
	fWidth = fPixels != nullptr ? width : 0;
	fHeight = fPixels != nullptr ? height : 0;
	return fPixels != nullptr;
}

Bytes BareCanvas::RGBA() const
{
	Bytes pixels(fPixels, fPixels + Size());
	for (size_t i = 0; i + 3 < pixels.size(); i += 4)
		std::swap(pixels[i], pixels[i + 2]);
	return pixels;
}


BareDecode BareDisplay(const uint8_t* data, size_t size,
	const BareOptions& options)
{
	BareDecode outcome;
	BareJob job = { data, size, 0, 0, &outcome };
	mng_handle handle = Open(&job, options.storeChunks);
	if (handle == MNG_NULL) {
		outcome.result = MNG_OUTOFMEMORY;
		outcome.error = "mng_initialize failed";
		return outcome;
	}
	mng_setcb_getcanvasline(handle, CanvasLine);
	mng_setcb_refresh(handle, Refresh);
	mng_setcb_gettickcount(handle, TickCount);
	mng_setcb_settimer(handle, SetTimer);
	mng_setcb_errorproc(handle, ReportError);
	mng_set_doprogressive(handle, options.progressive ? MNG_TRUE : MNG_FALSE);

	outcome.result = mng_readdisplay(handle);
	if (outcome.result != MNG_INVALIDSIG && outcome.Painted()) {
		// With maxResumes at 0 the canvas stays as mng_readdisplay left it, and onWait is not
		// called.
		while (job.timerDelay != 0 && outcome.resumes < options.maxResumes) {
			if (options.onWait && !options.onWait(outcome.canvas,
					job.timerDelay)) {
				break;
			}
			// Cleared before resuming, so that only a new SetTimer call keeps the loop going; a
			// stale delay would repeat it up to maxResumes.
			job.timerDelay = 0;
			outcome.resumes++;
			mng_display_resume(handle);
		}
	}
	mng_cleanup(&handle);
	return outcome;
}

BareDecode BareDisplay(const Bytes& stream, const BareOptions& options)
{
	return BareDisplay(stream.data(), stream.size(), options);
}

mng_retcode BareRead(const uint8_t* data, size_t size, bool storeChunks)
{
	BareJob job = { data, size, 0, 0, NULL };
	mng_handle handle = Open(&job, storeChunks);
	if (handle == MNG_NULL)
		return MNG_OUTOFMEMORY;
	mng_retcode result = mng_read(handle);
	mng_cleanup(&handle);
	return result;
}

mng_retcode BareRead(const Bytes& stream, bool storeChunks)
{
	return BareRead(stream.data(), stream.size(), storeChunks);
}
