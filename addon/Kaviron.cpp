// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// The add-on's entry points: what the Translation Kit calls.

#include "ChunkGuard.h"
#include "DecodingJob.h"
#include "MNGConfigView.h"
#include "Settings.h"

#include <Autolock.h>
#include <ByteOrder.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <math.h>
#include <string.h>

#include <new>

namespace {

// An animation becomes the picture reached after this many resumes.
const int kMaxResumes = 100;

// Writes all of size bytes, or says it could not.
bool WriteAll(BPositionIO* destination, const void* buffer, size_t size)
{
	return destination->Write(buffer, size) == (ssize_t)size;
}

}	// namespace


/*!	Tells whether inSource is an MNG or JNG stream (or a PNG one, when the
	option is on) by letting the decoder read it up to its closing chunk;
	nothing is painted and the stream is read forward only. A stream counts
	when the read ends without error and its header was accepted.
	Any number of threads may call it at once.
	Returns B_OK with outInfo filled as the first input format, or
	B_NO_TRANSLATOR with outInfo untouched.
*/
_EXPORT status_t Identify(BPositionIO* inSource, const translation_format*,
	BMessage*, translator_info* outInfo, uint32 outType)
{
	if (outType != 0 && outType != B_TRANSLATOR_BITMAP)
		return B_NO_TRANSLATOR;

	{
		ChunkGuard guard(inSource);
		DecodingJob job(&guard);
		if (!job.IsOpen() || !job.RegisterReadCallbacks()
			|| mng_read(job.Handle()) != MNG_NOERROR) {
			return B_NO_TRANSLATOR;
		}
		// A PNG without IHDR reads to its end without the header callback
		// ever judging it: only a stream whose header was accepted counts.
		if (job.Data().bitmap == NULL)
			return B_NO_TRANSLATOR;
	}

	const translation_format& format = inputFormats[0];
	outInfo->type = format.type;
	outInfo->group = format.group;
	outInfo->quality = format.quality;
	outInfo->capability = format.capability;
	// The texts with their NUL; the bytes after them stay as they were.
	strcpy(outInfo->name, format.name);
	strcpy(outInfo->MIME, format.MIME);
	return B_OK;
}


/*!	Decodes inSource and writes the bitmap stream to outDestination at its
	position: the 32-byte big-endian header, then the canvas's pixels
	(blue, green, red, alpha) as painted after the decoder's first call and
	at most 100 resumes, taken without waiting. outType is not consulted.
	Any number of threads may call it at once.
	Returns B_OK, also for a stream that fails after its header was
	accepted; B_NO_TRANSLATOR with nothing written when the stream is
	refused before there is a canvas, or when a write to outDestination
	fails.
*/
_EXPORT status_t Translate(BPositionIO* inSource, const translator_info*,
	BMessage*, uint32, BPositionIO* outDestination)
{
	ChunkGuard guard(inSource);
	DecodingJob job(&guard);
	if (!job.IsOpen() || !job.RegisterDisplayCallbacks())
		return B_NO_TRANSLATOR;
	mng_handle handle = job.Handle();

	// Any result but a bad signature goes on: a stream that fails part-way
	// still yields what was painted.
	if (mng_readdisplay(handle) == MNG_INVALIDSIG)
		return B_NO_TRANSLATOR;

	MNGUserData& data = job.Data();
	if (data.bitmap == NULL || data.bitmap->InitCheck() != B_OK)
		return B_NO_TRANSLATOR;

	// Frame delays and progressive-display pauses count alike. A decode
	// that has done all the work it may is not resumed.
	if (data.timerDelay != 0) {
		for (int resume = 0; resume < kMaxResumes && !job.WorkSpent();
				resume++) {
			data.timerDelay = 0;
			mng_display_resume(handle);
			if (data.timerDelay == 0)
				break;
		}
	}

	const BBitmap* canvas = data.bitmap;
	BRect bounds = canvas->Bounds();
	int32 width = (int32)ceil(bounds.right - bounds.left);
	int32 height = (int32)ceil(bounds.bottom - bounds.top);
	uint32 rowBytes = canvas->BytesPerRow();

	TranslatorBitmap header;
	header.magic = B_HOST_TO_BENDIAN_INT32(B_TRANSLATOR_BITMAP);
	header.bounds.left = B_HOST_TO_BENDIAN_FLOAT(0.0f);
	header.bounds.top = B_HOST_TO_BENDIAN_FLOAT(0.0f);
	header.bounds.right = B_HOST_TO_BENDIAN_FLOAT((float)width);
	header.bounds.bottom = B_HOST_TO_BENDIAN_FLOAT((float)height);
	header.rowBytes = B_HOST_TO_BENDIAN_INT32(rowBytes);
	header.colors = (color_space)B_HOST_TO_BENDIAN_INT32(B_RGB32);
	// The canvas holds at most INT32_MAX bytes, so this cannot wrap.
	header.dataSize = B_HOST_TO_BENDIAN_INT32(
		(uint32)((uint64)(height + 1) * rowBytes));

	if (!WriteAll(outDestination, &header, sizeof(header))
		|| !WriteAll(outDestination, canvas->Bits(), canvas->BitsLength())) {
		return B_NO_TRANSLATOR;
	}
	return B_OK;
}

// Builds the settings panel; any thread. The caller owns the view and
// deletes it before the add-on is unloaded. The extent is always the
// panel's bounds, (0, 0, 200, 200). B_OK, or B_NO_TRANSLATOR without
// memory for the view.
_EXPORT status_t MakeConfig(BMessage* ioExtension, BView** outView,
	BRect* outExtent)
{
	MNGConfigView* view = new (std::nothrow) MNGConfigView(ioExtension);
	if (view == NULL)
		return B_NO_TRANSLATOR;
	*outView = view;
	*outExtent = view->Bounds();
	return B_OK;
}

// Any thread. There is nothing to report: ioExtension is left as it is,
// and the answer is always B_OK. The lock is taken so that the call waits
// for a toggle in progress.
_EXPORT status_t GetConfigMessage(BMessage*)
{
	BAutolock lock(g_settings_lock);
	return B_OK;
}
