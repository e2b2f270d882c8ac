// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DECODE_BUDGET_H
#define DECODE_BUDGET_H

// The rules for what one decode may take, shared by the add-on's decoding
// job and the host's playback, each of which drives its own libmng.

#include <SupportDefs.h>

// What one decode may take. Both budgets follow the canvas the decode
// paints, as its first header (MHDR, IHDR or JHDR) gives it, counted at 4
// bytes a pixel; before that header only the floors hold. The canvas
// itself is the add-on's, not the decoder's, and is not counted: libmng
// refuses a canvas above 10000 x 10000 pixels, so it stays under 400 MB
// where it is painted. bench/BudgetFigures.cpp prints what the corpus
// needs against these rules.
//
// Memory: what libmng holds at once, kMemoryFloor plus
// kMemoryPerCanvasByte bytes for each byte of the canvas, at most
// kMemoryCeiling. A 10000 x 10000 image of 8-bit samples needs twice its
// canvas (16-bit samples four times, so these decode up to some 8000 x
// 8000 pixels); the corpus needs at most 2.2 times the canvas, and 4 MB
// below a canvas of 1 MB.
const uint64 kMemoryFloor = 32 << 20;
const uint64 kMemoryPerCanvasByte = 16;
const uint64 kMemoryCeiling = 1ull << 30;
//
// Work, in bytes the decoder touches: each canvas row it asks for, each
// block it allocates (and fills), each byte it reads. kWorkFloor plus
// kWorkPerCanvasByte for each byte of the canvas, at most kWorkCeiling,
// which is some 2 seconds of decoding. Past it every further allocation is
// refused, which ends the decode at its next image or row buffer, and
// Translate makes no further resume. A 10000 x 10000 image of 8-bit
// samples takes 1.6 GB; no corpus file takes more than a sixth of its
// budget.
const uint64 kWorkFloor = 64 << 20;
const uint64 kWorkPerCanvasByte = 1024;
const uint64 kWorkCeiling = 2ull << 30;

// The budgets of a canvas of canvasBytes (its pixels at 4 bytes), without
// overflow.
inline uint64 MemoryBudgetFor(uint64 canvasBytes)
{
	if (canvasBytes >= (kMemoryCeiling - kMemoryFloor) / kMemoryPerCanvasByte)
		return kMemoryCeiling;
	return kMemoryFloor + kMemoryPerCanvasByte * canvasBytes;
}

inline uint64 WorkBudgetFor(uint64 canvasBytes)
{
	if (canvasBytes >= (kWorkCeiling - kWorkFloor) / kWorkPerCanvasByte)
		return kWorkCeiling;
	return kWorkFloor + kWorkPerCanvasByte * canvasBytes;
}

#endif
