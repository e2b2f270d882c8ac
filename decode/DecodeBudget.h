// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef DECODE_BUDGET_H
#define DECODE_BUDGET_H

// The rules for what one decode may take, shared by the add-on's decoding
// job and the host's playback, each of which drives its own libmng.

#include <SupportDefs.h>

// What one decode may take. Both budgets follow the canvas the decode
// paints, as its first header (MHDR, IHDR or JHDR) gives it, counted at 4
// bytes a pixel; before that header only the floors hold.
// bench/BudgetFigures.cpp prints what the corpus needs against these rules.
//
// Memory: what the decode holds at once, libmng's blocks and its canvases
// together, kMemoryFloor plus kMemoryPerCanvasByte bytes for each byte of
// the canvas, at most kMemoryCeiling. A 10000 x 10000 image of 8-bit
// samples holds twice its canvas, the canvas included (16-bit samples three
// times, so these decode up to some 8000 x 8000 pixels); the corpus holds
// at most 2.2 times the canvas, and 4 MB below a canvas of 1 MB.
const uint64 kMemoryFloor = 32 << 20;
const uint64 kMemoryPerCanvasByte = 16;
//
// What all the decodes of a process hold at once (a conversion runs
// Identify beside Translate; a program on the platform may run many):
// 832 MiB, so that a conversion stays within 1 GiB with the JPEG
// library's share (kJpegMemoryLimit, twice: a JNG decodes its colour and
// its alpha at once) and what the host keeps of its own, the encoder's
// buffers and the program itself. One decode may have all of it.
const uint64 kProcessMemoryCeiling = 832ull << 20;
const uint64 kMemoryCeiling = kProcessMemoryCeiling;
//
// libjpeg's memory does not pass through libmng's callbacks: it is bounded
// on its own, at kJpegMemoryLimit a decompressor. Only a progressive JPEG
// keeps its whole image in coefficients, 3 bytes a pixel of colour when
// its chroma is halved both ways and 6 when it is not, so one of up to some
// 4000 x 4000 pixels decodes; a larger one fails, as a baseline JPEG of
// any size never does.
const uint64 kJpegMemoryLimit = 48ull << 20;
//
// Work, in bytes the decoder touches: each canvas row it asks for, each
// block it allocates (and fills), each byte it reads. kWorkFloor plus
// kWorkPerCanvasByte for each byte of the canvas, at most kWorkCeiling,
// which is some 2 seconds of decoding, unless the stream is long enough to
// bring more (kReadWorkPerInputByte). Past it every further allocation is
// refused, which ends the decode at its next image or row buffer, and
// Translate makes no further resume. A 10000 x 10000 image of 8-bit
// samples takes 1.6 GB; no corpus file takes more than a sixth of its
// budget.
const uint64 kWorkFloor = 64 << 20;
const uint64 kWorkPerCanvasByte = 1024;
const uint64 kWorkCeiling = 2ull << 30;

// What a stream carries may also be held and worked on: a long animation
// keeps every image it shows (libmng replays them from memory), so what it
// holds grows with its frames, not with its canvas. Each byte read adds
// kPerInputByte to both budgets: zlib makes at most 1032 bytes of one, and
// libmng keeps samples of fewer than 8 bits in a byte each, so a frame
// stored takes some thousands of times the bytes that carried it, and a
// small file still gets a small budget. 100 frames of 1024 x 768 in 1.9 MB
// hold 238 MB while Identify reads them, 121 bytes for each byte read.
const uint64 kPerInputByte = 4096;

// The budgets of a canvas of canvasBytes (its pixels at 4 bytes) after
// inputBytes of the stream were read, without overflow.
inline uint64 BudgetFor(uint64 floor, uint64 perCanvasByte, uint64 ceiling,
	uint64 canvasBytes, uint64 inputBytes)
{
	uint64 room = ceiling - floor;
	if (canvasBytes >= room / perCanvasByte)
		return ceiling;
	room -= perCanvasByte * canvasBytes;
	if (inputBytes >= room / kPerInputByte)
		return ceiling;
	return ceiling - room + kPerInputByte * inputBytes;
}

// The most libmng may hold at once, by the memory rule above.
inline uint64 MemoryBudgetFor(uint64 canvasBytes, uint64 inputBytes)
{
	return BudgetFor(kMemoryFloor, kMemoryPerCanvasByte, kMemoryCeiling,
		canvasBytes, inputBytes);
}

// Past the work ceiling, a stream that brings its data still has the work
// its reading takes: kReadWorkPerInputByte for each byte read, so that an
// emulator's capture is not refused for its length (100,000 frames of
// 160 x 144 in 14.6 MB take 298 for each byte, 4.3 GB in all, about a
// second), while a stream of up to 4 MB keeps the ceiling.
const uint64 kReadWorkPerInputByte = 512;

// The most work the decode may do, by the work rule above.
inline uint64 WorkBudgetFor(uint64 canvasBytes, uint64 inputBytes)
{
	uint64 budget = BudgetFor(kWorkFloor, kWorkPerCanvasByte, kWorkCeiling,
		canvasBytes, inputBytes);
	if (inputBytes >= UINT64_MAX / kReadWorkPerInputByte)
		return UINT64_MAX;
	uint64 reading = kReadWorkPerInputByte * inputBytes;
	return reading > budget ? reading : budget;
}

#endif
