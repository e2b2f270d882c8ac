// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// libFuzzer's custom mutator and crossover for the image targets: whole
// chunks at a time (ChunkMutation.h), with libFuzzer's own byte mutation
// (and its dictionary) underneath for a chunk's data and for inputs that
// are no chunk stream. Linked into the fuzz_<name> binaries of the image
// targets only; fuzz_<name>_bytes and the replay binaries go without.

#include "fuzz/ChunkMutation.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
	size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size,
	size_t maxSize, unsigned int seed)
{
	return MutateChunks(data, size, maxSize, seed, LLVMFuzzerMutate);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1,
	size_t size1, const uint8_t* data2, size_t size2, uint8_t* out,
	size_t maxOutSize, unsigned int seed)
{
	return CrossOverChunks(data1, size1, data2, size2, out, maxOutSize, seed);
}
