// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DECODING_JOB_H
#define DECODING_JOB_H

// The add-on's side of libmng: the per-call record the decoder hands back
// to every callback, the job that owns the record and the decoder handle,
// and the callbacks each kind of call registers.

#include "Settings.h"

#include <Bitmap.h>
#include <DataIO.h>

// libmng's JPEG header uses FILE without including what declares it.
#include <stdio.h>

#include <libmng.h>

// The per-call record the decoder hands back to every callback.
struct MNGUserData {
	BPositionIO* source;	// not owned
	BBitmap* bitmap;		// the canvas, owned once the header made it
	uint32 timerDelay;		// the last wait asked for; 0 when none
	TranslatorSettings settings;	// g_settings as the call began
};

// One call's decoding: the record and the decoder handle. On every exit the
// handle is released first, then the canvas, then the record.
class DecodingJob {
public:
	// Takes the settings snapshot and initialises the decoder with the
	// add-on's memory callbacks; IsOpen() tells whether that worked.
	explicit				DecodingJob(BPositionIO* source);
							~DecodingJob();

							DecodingJob(const DecodingJob&) = delete;
			DecodingJob&	operator=(const DecodingJob&) = delete;

			bool			IsOpen() const { return fHandle != MNG_NULL; }
			mng_handle		Handle() const { return fHandle; }
			MNGUserData&	Data() const { return *fData; }

	// The callbacks of a read without display, in this order: open stream,
	// close stream, read data, process header. False when one is refused.
			bool			RegisterReadCallbacks();

	// The callbacks of a read with display, in this order: canvas line, the
	// four of a read, refresh, error, tick count, set timer. False when one
	// is refused.
			bool			RegisterDisplayCallbacks();

private:
			MNGUserData*	fData;
			mng_handle		fHandle;
};

#endif
