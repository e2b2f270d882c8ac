// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DECODING_JOB_H
#define DECODING_JOB_H

// The add-on's side of libmng: the per-call record the decoder hands back
// to every callback, the job that owns the record and the decoder handle,
// and the callbacks each kind of call registers.

#include "DecodeAccount.h"
#include "MNGLibrary.h"
#include "Settings.h"

#include <Bitmap.h>
#include <DataIO.h>

// The per-call record the decoder hands back to every callback.
struct MNGUserData {
	BPositionIO* source;	// not owned
	BBitmap* bitmap;		// the canvas, owned once the header made it
	uint32 timerDelay;		// the last wait asked for; 0 when none
	TranslatorSettings settings;	// g_settings as the call began
	// What libmng holds, and the bytes it touched, against budgets that
	// follow the canvas and the bytes read.
	DecodeAccount account;
};

// One call's decoding: the record and the decoder handle. On every exit the
// handle is released first, then the canvas, then the record. A job runs
// on the thread that made it, and one at a time on each thread: libmng's
// memory callbacks carry no handle, so they find the job of their thread.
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

	// True once the decode has done all the work it may.
			bool			WorkSpent() const
								{ return fData->account.WorkSpent(); }

private:
			MNGUserData*	fData;
			mng_handle		fHandle;
			MNGUserData*	fOuterData;
};

// For tests and benchmarks that link the add-on's objects: the jobs of the
// calling thread report to it, and it can refuse one allocation. Like
// everything but the kit's names it is hidden, never exported by the
// add-on.
struct DecodingProbe {
	// The allocation to refuse, counted from 1 across the jobs: the record,
	// each of libmng's blocks, the canvas; 0 refuses none.
	uint32 refuseAllocation;
	uint32 allocations;		// asked for so far
	bool unbounded;			// neither budget is enforced: to measure
	// Of the last job closed:
	uint64 canvasBytes;		// its canvas's pixels at 4 bytes, 0 for none
	uint64 peakHeld;		// the most libmng held at once
	uint64 heldAfterCleanup;	// what libmng had not given back
	uint64 work;
	bool memoryRefused;		// an allocation was refused by the budget
	bool workRefused;		// ... or because the work was spent
};

// Makes probe the calling thread's (NULL for none); it must outlive the
// jobs it watches.
void SetDecodingProbe(DecodingProbe* probe);

#endif
