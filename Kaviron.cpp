// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Kaviron.h"
#include "ChunkGuard.h"
#include "MNGConfigView.h"
#include "SettingsFile.h"

#include <Autolock.h>
#include <Bitmap.h>
#include <ByteOrder.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <libmng.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

// The 'mng ' type code (with its blank) that both input records carry.
static const uint32 kMNGFormat = 0x6D6E6720;

char translatorName[] = "Kaviron";
char translatorInfo[] = "libmng Version: " KAVIRON_LIBMNG_RELEASE;
int32 translatorVersion = 108;

translation_format inputFormats[] = {
	{ kMNGFormat, B_TRANSLATOR_BITMAP, 0.5f, 0.6f, "image/x-jng",
		"MNG File format" },
	{ kMNGFormat, B_TRANSLATOR_BITMAP, 0.5f, 0.6f, "video/x-mng",
		"MNG File format" },
	{ 0, 0, 0, 0, "", "" }
};

translation_format outputFormats[] = {
	{ B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.7f,
		"image/x-be-bitmap", "Be Bitmap Format" },
	{ 0, 0, 0, 0, "", "" }
};

// Built in this order when the image loads and destroyed in the reverse
// order when it unloads.
BLocker g_settings_lock("MNG settings lock");
TranslatorSettings g_settings = { false, false };

// Its constructor reads the settings file into g_settings when the image
// loads; its destructor writes the file back when it unloads, if the option
// was toggled. Neither locks: no other thread can be inside the add-on then.
class PrefsLoader {
public:
	PrefsLoader()
	{
		BPath path;
		if (GetSettingsPath(&path) == B_OK)
			LoadSettingsFile(path.Path(), &g_settings);
	}

	~PrefsLoader()
	{
		BPath path;
		// A save that fails loses the change without a word.
		if (g_settings.changed && GetSettingsPath(&path) == B_OK)
			SaveSettingsFile(path.Path(), g_settings);
	}
};

PrefsLoader g_prefs_loader;


namespace {

// An animation becomes the picture reached after this many resumes.
const int kMaxResumes = 100;

// The per-call record the decoder hands back to every callback.
struct MNGUserData {
	BPositionIO* source;
	BBitmap* bitmap;
	uint32 timerDelay;
	TranslatorSettings settings;
};

MNGUserData* UserData(mng_handle handle)
{
	return static_cast<MNGUserData*>(mng_get_userdata(handle));
}


mng_ptr myalloc(mng_size_t size)
{
	return calloc(1, size);
}

void myfree(mng_ptr block, mng_size_t)
{
	free(block);
}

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

// Time stands still: every delay is taken at once.
mng_uint32 mymnggetticks(mng_handle)
{
	return 0;
}

mng_bool mymngsettimer(mng_handle handle, mng_uint32 milliseconds)
{
	UserData(handle)->timerDelay = milliseconds;
	return MNG_TRUE;
}

// MNG_FALSE: the decoder stops at every problem it reports, warnings too.
mng_bool mymngerror(mng_handle, mng_int32 code, mng_int8 severity,
	mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar)
{
	printf("Error... die die die (code %i, severity %i)\n", (int)code,
		(int)severity);
	return MNG_FALSE;
}


// One call's decoding: the record and the decoder handle. On every exit the
// handle is released first, then the canvas, then the record.
class DecodingJob {
public:
	explicit DecodingJob(BPositionIO* source)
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
		// The decoder's chunk storage overruns its own blocks on some
		// streams (ORDR after DHDR); the add-on never looks at stored
		// chunks, so it is turned off.
		if (fHandle != MNG_NULL)
			mng_set_storechunks(fHandle, MNG_FALSE);
	}

	~DecodingJob()
	{
		if (fHandle != MNG_NULL)
			mng_cleanup(&fHandle);
		if (fData != NULL)
			delete fData->bitmap;
		delete fData;
	}

	DecodingJob(const DecodingJob&) = delete;
	DecodingJob& operator=(const DecodingJob&) = delete;

	bool IsOpen() const { return fHandle != MNG_NULL; }
	mng_handle Handle() const { return fHandle; }
	MNGUserData& Data() const { return *fData; }

private:
	MNGUserData* fData;
	mng_handle fHandle;
};

// The callbacks of every job, in this order: open stream, close stream,
// read data, process header. False when one is refused.
bool RegisterStreamCallbacks(mng_handle handle)
{
	return mng_setcb_openstream(handle, mymngopenstream) == MNG_NOERROR
		&& mng_setcb_closestream(handle, mymngclosestream) == MNG_NOERROR
		&& mng_setcb_readdata(handle, mymngreadstream) == MNG_NOERROR
		&& mng_setcb_processheader(handle, mymngprocessheader) == MNG_NOERROR;
}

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
status_t Identify(BPositionIO* inSource, const translation_format*,
	BMessage*, translator_info* outInfo, uint32 outType)
{
	if (outType != 0 && outType != B_TRANSLATOR_BITMAP)
		return B_NO_TRANSLATOR;

	{
		ChunkGuard guard(inSource);
		DecodingJob job(&guard);
		if (!job.IsOpen())
			return B_NO_TRANSLATOR;
		mng_handle handle = job.Handle();
		if (!RegisterStreamCallbacks(handle) || mng_read(handle) != MNG_NOERROR)
			return B_NO_TRANSLATOR;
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
status_t Translate(BPositionIO* inSource, const translator_info*, BMessage*,
	uint32, BPositionIO* outDestination)
{
	ChunkGuard guard(inSource);
	DecodingJob job(&guard);
	if (!job.IsOpen())
		return B_NO_TRANSLATOR;
	mng_handle handle = job.Handle();
	bool registered
		= mng_setcb_getcanvasline(handle, mymnggetcanvasline) == MNG_NOERROR
		&& RegisterStreamCallbacks(handle)
		&& mng_setcb_refresh(handle, mymngrefresh) == MNG_NOERROR
		&& mng_setcb_errorproc(handle, mymngerror) == MNG_NOERROR
		&& mng_setcb_gettickcount(handle, mymnggetticks) == MNG_NOERROR
		&& mng_setcb_settimer(handle, mymngsettimer) == MNG_NOERROR;
	if (!registered)
		return B_NO_TRANSLATOR;

	// Any result but a bad signature goes on: a stream that fails part-way
	// still yields what was painted.
	if (mng_readdisplay(handle) == MNG_INVALIDSIG)
		return B_NO_TRANSLATOR;

	MNGUserData& data = job.Data();
	if (data.bitmap == NULL || data.bitmap->InitCheck() != B_OK)
		return B_NO_TRANSLATOR;

	// Frame delays and progressive-display pauses count alike.
	if (data.timerDelay != 0) {
		for (int resume = 0; resume < kMaxResumes; resume++) {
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
status_t MakeConfig(BMessage* ioExtension, BView** outView, BRect* outExtent)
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
status_t GetConfigMessage(BMessage*)
{
	BAutolock lock(g_settings_lock);
	return B_OK;
}
