// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DECODE_ACCOUNT_H
#define DECODE_ACCOUNT_H

// What one decode holds and does, counted where libmng calls back, against
// the budgets of DecodeBudget.h: the add-on's decoding job keeps one in its
// MNGUserData, the host's playback one for each playback. libmng's memory
// callbacks carry no handle, so each product makes the account of the
// decode on a thread that thread's, and its callbacks find it there.
// Beside each decode's budget there is the process's ceiling: what all the
// decodes of the process hold at once, however many threads run them.

#include "DecodeBudget.h"

#include <stddef.h>

// What an account answers memory asked for.
enum DecodeRefusal {
	kDecodeAdmitted,
	kDecodeWorkSpent,	// the work is past its budget
	kDecodeMemoryFull	// it would take what is held past the decode's
						// budget or the process's ceiling
};

// One decode's, used only on the thread that runs it.
struct DecodeAccount {
	// Both budgets follow the canvas and the bytes read, from their floors:
	// the decoding job's.
							DecodeAccount();
	// The memory budget follows them; the work budget stays fixedWorkBudget:
	// the playback's.
	explicit				DecodeAccount(uint64 fixedWorkBudget);
	// Gives back to the process what the decode still holds.
							~DecodeAccount();

							DecodeAccount(const DecodeAccount&) = delete;
			DecodeAccount&	operator=(const DecodeAccount&) = delete;

	// Whether size bytes more may be had now: never once the work is
	// spent, nor past the decode's memory budget or the process's ceiling.
	// Asks only; Reserve and AllocateCountedBlock take.
			DecodeRefusal	Refusal(size_t size) const;
	// True once the work is past its budget.
			bool			WorkSpent() const { return work > workBudget; }
	// Counts amount of work done, in the owner's measure.
			void			Spend(uint64 amount) { work += amount; }

	// bytes more of the stream were read; the budgets grow with them.
			void			CountRead(uint64 bytes);
	// A header's canvas, its pixels at 4 bytes; the budgets follow it.
			void			SetCanvas(uint64 bytes);

	// Memory the decode holds beside libmng's blocks (its canvases), on
	// the decode's budget and the process's ceiling: false, with nothing
	// taken, when it does not fit.
			bool			Reserve(uint64 bytes);
			void			Unreserve(uint64 bytes);

	uint64 held;			// bytes of libmng's blocks held now
	uint64 reserved;		// bytes held beside them
	uint64 memoryBudget;	// the most both may come to
	uint64 work;			// done so far, in the owner's measure
	uint64 workBudget;		// the most it may do
	uint64 canvasBytes;		// of the last header's canvas; 0 before one
	uint64 bytesRead;		// of the stream so far
	bool workBudgetFollows;	// ... the canvas and the bytes read
	// False for a decode measured without its limits: what it takes is
	// counted on the decode only, and never refused.
	bool bounded;
	// Of held and reserved, what was taken on the process's ceiling.
	uint64 onProcess;
};

// What all the decodes of this process hold now, on its ceiling.
uint64 ProcessMemoryHeld();

// A block for libmng, as AllocateSizedBlock gives it, held on account,
// which spends work on it; NULL when it cannot be had, refusal (when
// given) then saying why the account refused it. A NULL account counts it
// nowhere. Called on the thread of the account's decode.
void* AllocateCountedBlock(DecodeAccount* account, size_t size, uint64 work,
	DecodeRefusal* refusal = NULL);

// Frees a block of AllocateCountedBlock (NULL is none) and takes it off
// account, if there is one; never below nothing, since a block may have
// been counted on no account, or on another.
void FreeCountedBlock(DecodeAccount* account, void* block);

#endif
