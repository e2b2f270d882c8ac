// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DirectDecoder.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// Drives libmng over a stream held in memory and gathers what it paints, waits for and reports.
// DecodeDirectly and ReadDirectly each keep one Decoding on the stack and pass its address to
// OpenDecoder as libmng's user data, from which the callbacks get it back through DecodingOf. It
// must therefore outlive the handle, which mng_cleanup ends before either function returns.
// Reading advances position, the header sizes the canvas, and timerDelay tells DecodeDirectly
// whether to resume.
struct Decoding {
	const Bytes* stream;
	size_t position;
	Bytes canvas;			// BGRA
	uint32_t timerDelay;
	DirectDecode* outcome;
};

Decoding* DecodingOf(mng_handle handle)
{
	return static_cast<Decoding*>(mng_get_userdata(handle));
}

mng_ptr Allocate(mng_size_t size)
{
	// libmng expects its memory zeroed, so malloc would not do here.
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
	Decoding* decoding = DecodingOf(handle);
	// Cut to what is left: with 30 bytes remaining, a request for 100 copies 30, and the next one
	// copies none and returns MNG_FALSE.
	size_t count = std::min<size_t>(size,
		decoding->stream->size() - decoding->position);
	memcpy(buffer, decoding->stream->data() + decoding->position, count);
	decoding->position += count;
	*bytesRead = count;
	return count != 0 ? MNG_TRUE : MNG_FALSE;
}

mng_bool ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height)
{
	Decoding* decoding = DecodingOf(handle);
	DirectDecode* outcome = decoding->outcome;
	// ReadDirectly gives no outcome and sets no canvas callback, so there is nothing to fill in.
	if (outcome == NULL)
		return MNG_TRUE;
	if (mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8) != MNG_NOERROR)
		return MNG_FALSE;
	outcome->headerSeen = true;
	outcome->width = width;
	outcome->height = height;
	outcome->imageType = mng_get_imagetype(handle);
	// CanvasLine hands out pointers into this buffer, so it gets its full size here, before any
	// line is asked for.
	decoding->canvas.assign((size_t)width * height * 4, 0);
	return MNG_TRUE;
}

mng_ptr CanvasLine(mng_handle handle, mng_uint32 line)
{
	Decoding* decoding = DecodingOf(handle);
	return decoding->canvas.data()
		+ (size_t)line * decoding->outcome->width * 4;
}

mng_bool Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32)
{
	return MNG_TRUE;
}

mng_uint32 TickCount(mng_handle)
{
	// The clock stands still, so the waits recorded do not depend on the machine's speed.
	return 0;
}

mng_bool SetTimer(mng_handle handle, mng_uint32 milliseconds)
{
	Decoding* decoding = DecodingOf(handle);
	decoding->timerDelay = milliseconds;
	decoding->outcome->delays.push_back(milliseconds);
	return MNG_TRUE;
}

mng_bool ReportError(mng_handle handle, mng_int32 code, mng_int8 severity,
	mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar text)
{
	std::string& error = DecodingOf(handle)->outcome->error;
	if (error.empty()) {
		error = "libmng error " + std::to_string(code) + " (severity "
			+ std::to_string(severity) + "): " + (text != NULL ? text : "");
	}
	return MNG_FALSE;
}

// A decoder over decoding's stream, with chunk storage as asked and the
// callbacks that reading needs; NULL when libmng cannot make one.
mng_handle OpenDecoder(Decoding* decoding, bool storeChunks)
{
	mng_handle handle = mng_initialize(decoding, Allocate, Release, MNG_NULL);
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

DirectDecode DecodeDirectly(const Bytes& stream, int maxResumes,
	bool storeChunks)
{
	DirectDecode outcome;
	Decoding decoding = { &stream, 0, Bytes(), 0, &outcome };
	mng_handle handle = OpenDecoder(&decoding, storeChunks);
	if (handle == MNG_NULL) {
		outcome.error = "mng_initialize failed";
		return outcome;
	}
	mng_setcb_getcanvasline(handle, CanvasLine);
	mng_setcb_refresh(handle, Refresh);
	mng_setcb_gettickcount(handle, TickCount);
	mng_setcb_settimer(handle, SetTimer);
	mng_setcb_errorproc(handle, ReportError);

	outcome.result = mng_readdisplay(handle);
	while (decoding.timerDelay != 0 && outcome.resumes < maxResumes) {
		// Cleared first, so that the loop goes on only if this resume asks for another wait. With
		// maxResumes 2, an animation that waits once per call gives two resumes and three delays.
		decoding.timerDelay = 0;
		outcome.resumes++;
		mng_display_resume(handle);
	}
	mng_cleanup(&handle);

	outcome.pixels = decoding.canvas;
	// BGRA to RGBA: bytes 10 20 30 255 become 30 20 10 255. Without a header the canvas is empty
	// and nothing is swapped.
	for (size_t i = 0; i + 3 < outcome.pixels.size(); i += 4)
		std::swap(outcome.pixels[i], outcome.pixels[i + 2]);
	return outcome;
}

mng_retcode ReadDirectly(const Bytes& stream, bool storeChunks)
{
	Decoding decoding = { &stream, 0, Bytes(), 0, NULL };
	mng_handle handle = OpenDecoder(&decoding, storeChunks);
	if (handle == MNG_NULL)
		return MNG_OUTOFMEMORY;
	mng_retcode result = mng_read(handle);
	mng_cleanup(&handle);
	return result;
}
