// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DecodingJob.h"

#include <Autolock.h>

#include <stdio.h>

#include <new>

namespace {

// The job of this thread: libmng's memory callbacks have no handle.
thread_local MNGUserData* t_current_job = NULL;
thread_local DecodingProbe* t_probe = NULL;

MNGUserData* UserData(mng_handle handle)
{
	return static_cast<MNGUserData*>(mng_get_userdata(handle));
}

DecodeAccount* CurrentAccount()
{
	return t_current_job != NULL ? &t_current_job->account : NULL;
}

// Whether the probe refuses the allocation now asked for.
bool ProbeRefuses()
{
	if (t_probe == NULL)
		return false;
	t_probe->allocations++;
	return t_probe->allocations == t_probe->refuseAllocation;
}

bool Unbounded()
{
	return t_probe != NULL && t_probe->unbounded;
}

// Tells the probe why the budgets refused a block.
void NoteRefusal(DecodeRefusal refusal)
{
	if (t_probe == NULL)
		return;
	if (refusal == kDecodeWorkSpent)
		t_probe->workRefused = true;
	else
		t_probe->memoryRefused = true;
}


// The decoder's memory, counted against the job's budgets. Refusing is
// libmng's "memory exhausted": the decode ends with an error.

mng_ptr myalloc(mng_size_t size)
{
	DecodeAccount* account = CurrentAccount();
	if (ProbeRefuses())
		return NULL;
	DecodeRefusal refusal = kDecodeAdmitted;
	mng_ptr block = AllocateCountedBlock(account, size, size, &refusal);
	if (refusal != kDecodeAdmitted)
		NoteRefusal(refusal);
	if (block != NULL && account != NULL && t_probe != NULL
		&& account->held > t_probe->peakHeld) {
		t_probe->peakHeld = account->held;
	}
	return block;
}

void myfree(mng_ptr pointer, mng_size_t)
{
	FreeCountedBlock(CurrentAccount(), pointer);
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
	MNGUserData* data = UserData(handle);
	ssize_t result = data->source->Read(buffer, size);
	*bytesRead = (mng_uint32)result;
	if (result > 0) {
		data->account.Spend((uint64)result);
		data->account.CountRead((uint64)result);
	}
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
			// The add-on's own words, which people and scripts match:
			// Identify.AcceptsPNGOnlyWhileTheOptionIsOn and the PNG rows
			// of the Translate tests hold them.
			printf("MNG transing a PNG\n");
			break;
		case mng_it_mng:
		case mng_it_jng:
			break;
		default:
			return MNG_FALSE;
	}

	mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8);
	// The canvas is held on the decode's budget too, and one that cannot
	// fit is refused before it is made.
	uint64 canvasBytes = (uint64)width * height * 4;
	data->account.Unreserve(data->account.canvasBytes);
	data->account.SetCanvas(canvasBytes);
	if (!data->account.Reserve(canvasBytes)) {
		data->account.SetCanvas(0);
		NoteRefusal(kDecodeMemoryFull);
		return MNG_FALSE;
	}
	// width - 1 in unsigned arithmetic: a zero width wraps to a size the
	// bitmap refuses.
	BBitmap* bitmap = NULL;
	if (!ProbeRefuses()) {
		bitmap = new (std::nothrow) BBitmap(
			BRect(0, 0, (float)(width - 1), (float)(height - 1)), B_RGBA32,
			false, false);
	}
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
	MNGUserData* data = UserData(handle);
	BBitmap* bitmap = data->bitmap;
	size_t rowBytes = bitmap->BytesPerRow() & ~3;
	data->account.Spend(rowBytes);
	return static_cast<uint8*>(bitmap->Bits()) + (size_t)line * rowBytes;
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
// warnings too. The line is the add-on's own, which people and scripts
// match: Translate.AStreamThatFailsPartWayKeepsWhatWasPainted holds it
// word for word, and every Translate test that meets an error its form.
mng_bool mymngerror(mng_handle, mng_int32 code, mng_int8 severity,
	mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar)
{
	printf("Error... die die die (code %i, severity %i)\n", (int)code,
		(int)severity);
	return MNG_FALSE;
}

}	// namespace


void SetDecodingProbe(DecodingProbe* probe)
{
	t_probe = probe;
}


DecodingJob::DecodingJob(BPositionIO* source)
	:
	fData(NULL),
	fHandle(MNG_NULL),
	fOuterData(t_current_job)
{
	if (!ProbeRefuses()) {
		fData = new (std::nothrow) MNGUserData{ source, NULL, 0, {},
			DecodeAccount() };
	}
	if (fData == NULL)
		return;
	fData->account.bounded = !Unbounded();
	{
		BAutolock lock(g_settings_lock);
		fData->settings = g_settings;
	}
	t_current_job = fData;
	fHandle = mng_initialize(fData, myalloc, myfree, MNG_NULL);
	// The decoder's chunk storage overruns its own blocks on some streams
	// (ORDR after DHDR); the add-on never looks at stored chunks, so it is
	// turned off.
	// Progressive display pauses after each data chunk of a tall image, and
	// every pause would cost one of Translate's 100 resumes: a still in
	// many chunks lost its bottom rows. Without it the waits are the
	// animation's own, between its frames.
	// libjpeg's memory is bounded on its own (DecodeBudget.h).
	if (fHandle != MNG_NULL) {
		mng_set_storechunks(fHandle, MNG_FALSE);
		mng_set_doprogressive(fHandle, MNG_FALSE);
		mng_set_jpeg_maxmemory(fHandle, (mng_uint32)kJpegMemoryLimit);
	}
}

DecodingJob::~DecodingJob()
{
	if (fHandle != MNG_NULL)
		mng_cleanup(&fHandle);
	if (fData != NULL) {
		if (t_probe != NULL) {
			const BBitmap* canvas = fData->bitmap;
			t_probe->canvasBytes = canvas != NULL
				? (uint64)canvas->BitsLength() : 0;
			t_probe->heldAfterCleanup = fData->account.held;
			t_probe->work = fData->account.work;
		}
		delete fData->bitmap;
	}
	delete fData;
	t_current_job = fOuterData;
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
