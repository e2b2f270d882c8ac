// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FUZZ_CHUNK_MUTATION_H
#define FUZZ_CHUNK_MUTATION_H

// Mutation of PNG, MNG and JNG streams a whole chunk at a time, for the
// libFuzzer targets' custom mutator (ChunkMutator.cpp): an input is taken
// as a signature and chunks (length, type, data, CRC), changed as chunks
// (inserted from templates, dropped, duplicated, moved, spliced, their
// fields set to the values at the decoder's edges, their data mutated as
// bytes, their image data made to fit their header) and written back with
// right lengths and CRCs, but for one chunk's CRC left wrong now and then.
// An input that is not such a stream is mutated as bytes. Given the same
// seed (and a byte mutator that is deterministic too) a mutation is the
// same every time.

#include "testing/Streams.h"

#include <string>
#include <vector>

// libFuzzer's LLVMFuzzerMutate in a fuzzer, anything with its contract in
// a test: mutates the size bytes at data in place into at most maxSize
// (more than 0) and returns the new size.
typedef size_t (*ByteMutator)(uint8_t* data, size_t size, size_t maxSize);

struct StreamChunk {
	std::string type;	// 4 characters
	Bytes data;
};

struct ChunkStream {
	Bytes signature;				// 8 bytes
	std::vector<StreamChunk> chunks;
	Bytes tail;						// what follows the last whole chunk
	// The chunk whose CRC is written wrong; -1 for none.
	int badCrc = -1;
};

// The stream in data, false unless it starts with a PNG, MNG or JNG
// signature and holds at least one whole chunk.
bool ParseChunkStream(const uint8_t* data, size_t size, ChunkStream* stream);
// The stream's bytes: each chunk with its length and its CRC.
Bytes WriteChunkStream(const ChunkStream& stream);

// The custom mutator's and the custom crossover's contracts: the result
// in data (or out), at most maxSize bytes, and its size.
size_t MutateChunks(uint8_t* data, size_t size, size_t maxSize,
	unsigned int seed, ByteMutator mutateBytes);
size_t CrossOverChunks(const uint8_t* data1, size_t size1,
	const uint8_t* data2, size_t size2, uint8_t* out, size_t maxOutSize,
	unsigned int seed);

#endif
