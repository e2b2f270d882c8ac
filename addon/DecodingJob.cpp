// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DecodingJob.h"

#include <Autolock.h>

#include <stdlib.h>

#include <new>

namespace {

MNGUserData* UserData(mng_handle handle)
{
	return static_cast<MNGUserData*>(mng_get_userdata(handle));
}


// The decoder's memory.

mng_ptr myalloc(mng_size_t size)
{
	return calloc(1, size);
}

void myfree(mng_ptr block, mng_size_t)
{
	free(block);
}


// The input: the caller's stream, already open and owned by the caller.

mng_bool mymngopenstream(mng_handle)
{
	return MNG_TRUE;
}

mng_bool mymngclosestream(mng_handle)
{
	return MNG_TRUE;
}

// Read's result goes to the decoder unchanged: 0 ends the data, and a
// negative count can never match what the decoder asked for, so the decode
// ends there (inside a chunk with an unexpected-end error; at a chunk's
// start libmng takes a stale length and stops without a report).
mng_bool mymngreadstream(mng_handle handle, mng_ptr buffer, mng_uint32 size,
	mng_uint32p bytesRead)
{
	ssize_t result = UserData(handle)->source->Read(buffer, size);
	*bytesRead = (mng_uint32)result;
	return result != 0 ? MNG_TRUE : MNG_FALSE;
}


// The canvas: made when the first header is read, painted row by row.

mng_bool mymngprocessheader(mng_handle handle, mng_uint32 width,
	mng_uint32 height)
{
	MNGUserData* data = UserData(handle);
	switch (mng_get_imagetype(handle)) {
		case mng_it_png:
			if (!data->settings.handlePNG)
				return MNG_FALSE;
			printf("MNG transing a PNG\n");
			break;
		case mng_it_mng:
		case mng_it_jng:
			break;
		default:
			return MNG_FALSE;
	}

	mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8);
	// width - 1 in unsigned arithmetic: a zero width wraps to a size the
	// bitmap refuses.
	BBitmap* bitmap = new (std::nothrow) BBitmap(
		BRect(0, 0, (float)(width - 1), (float)(height - 1)), B_RGBA32,
		false, false);
	// libmng never checks the row pointers it is given: a canvas without
	// memory must stop the stream here, before the first row is painted.
	if (bitmap == NULL || bitmap->InitCheck() != B_OK) {
		delete bitmap;
		return MNG_FALSE;
	}
	delete data->bitmap;
	data->bitmap = bitmap;
	return MNG_TRUE;
}

mng_ptr mymnggetcanvasline(mng_handle handle, mng_uint32 line)
{
	BBitmap* bitmap = UserData(handle)->bitmap;
	return static_cast<uint8*>(bitmap->Bits())
		+ (size_t)line * (bitmap->BytesPerRow() & ~3);
}

// The canvas is only read once decoding ends.
mng_bool mymngrefresh(mng_handle, mng_uint32, mng_uint32, mng_uint32,
	mng_uint32)
{
	return MNG_TRUE;
}


// Time, and the waits between frames. Time stands still: every delay is
// taken at once.
mng_uint32 mymnggetticks(mng_handle)
{
	return 0;
}

mng_bool mymngsettimer(mng_handle handle, mng_uint32 milliseconds)
{
	UserData(handle)->timerDelay = milliseconds;
	return MNG_TRUE;
}


// Problems. MNG_FALSE: the decoder stops at every problem it reports,
// warnings too.
mng_bool mymngerror(mng_handle, mng_int32 code, mng_int8 severity,
	mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar)
{
	printf("Error... die die die (code %i, severity %i)\n", (int)code,
		(int)severity);
	return MNG_FALSE;
}

}	// namespace


DecodingJob::DecodingJob(BPositionIO* source)
	:
	fData(new (std::nothrow) MNGUserData{ source, NULL, 0, {} }),
	fHandle(MNG_NULL)
{
	if (fData == NULL)
		return;
	{
		BAutolock lock(g_settings_lock);
		fData->settings = g_settings;
	}
	fHandle = mng_initialize(fData, myalloc, myfree, MNG_NULL);
	// The decoder's chunk storage overruns its own blocks on some streams
	// (ORDR after DHDR); the add-on never looks at stored chunks, so it is
	// turned off.
	if (fHandle != MNG_NULL)
		mng_set_storechunks(fHandle, MNG_FALSE);
}

DecodingJob::~DecodingJob()
{
	if (fHandle != MNG_NULL)
		mng_cleanup(&fHandle);
	if (fData != NULL)
		delete fData->bitmap;
	delete fData;
}

bool DecodingJob::RegisterReadCallbacks()
{
	return mng_setcb_openstream(fHandle, mymngopenstream) == MNG_NOERROR
		&& mng_setcb_closestream(fHandle, mymngclosestream) == MNG_NOERROR
		&& mng_setcb_readdata(fHandle, mymngreadstream) == MNG_NOERROR
		&& mng_setcb_processheader(fHandle, mymngprocessheader)
			== MNG_NOERROR;
}

bool DecodingJob::RegisterDisplayCallbacks()
{
	return mng_setcb_getcanvasline(fHandle, mymnggetcanvasline) == MNG_NOERROR
		&& RegisterReadCallbacks()
		&& mng_setcb_refresh(fHandle, mymngrefresh) == MNG_NOERROR
		&& mng_setcb_errorproc(fHandle, mymngerror) == MNG_NOERROR
		&& mng_setcb_gettickcount(fHandle, mymnggetticks) == MNG_NOERROR
		&& mng_setcb_settimer(fHandle, mymngsettimer) == MNG_NOERROR;
}
