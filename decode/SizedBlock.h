// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef SIZED_BLOCK_H
#define SIZED_BLOCK_H

// The blocks libmng is given, by the memory callbacks of the add-on's
// decoding job and of the host's playback: each keeps its size in front of
// it, since libmng hands zlib's blocks back with a size of 1 and what it
// holds is counted.

#include <stddef.h>

// A block of size bytes for the decoder, zeroed, as libmng expects; NULL
// when it cannot be had. Any thread may call it; the block is the caller's
// until FreeSizedBlock.
void* AllocateSizedBlock(size_t size);

// Frees a block of AllocateSizedBlock; the size it was asked with, 0 for
// NULL.
size_t FreeSizedBlock(void* pointer);

#endif
