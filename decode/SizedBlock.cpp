// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "SizedBlock.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>

namespace {

// Room for the size that keeps the block behind it aligned for anything.
const size_t kSizedBlockHeader = alignof(std::max_align_t);

}	// namespace


void* AllocateSizedBlock(size_t size)
{
	if (size > SIZE_MAX - kSizedBlockHeader)
		return NULL;
	uint8_t* block = static_cast<uint8_t*>(calloc(1,
		size + kSizedBlockHeader));
	if (block == NULL)
		return NULL;
	memcpy(block, &size, sizeof(size));
	return block + kSizedBlockHeader;
}

size_t FreeSizedBlock(void* pointer)
{
	if (pointer == NULL)
		return 0;
	uint8_t* block = static_cast<uint8_t*>(pointer) - kSizedBlockHeader;
	size_t size;
	memcpy(&size, block, sizeof(size));
	free(block);
	return size;
}
