// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef FUZZ_CHUNK_FIELDS_H
#define FUZZ_CHUNK_FIELDS_H

// Where the fields of each MNG, PNG and JNG chunk lie, and the values
// worth trying in each: the edges of the decoder's ranges and checks
// (widths at 0, 1, 2^31-1 and libmng's 10000 canvas limit, object ids 0, 1
// and 65535, clipping edges near INT_MAX and INT_MIN, each TERM action,
// delta type, framing mode, clone type, composition, orientation, show
// mode and magnification method, bit depths and colour types valid and
// not). The chunk mutator edits chunks with them.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct ChunkField {
	// From the start of the chunk's data; or, when the field follows a
	// name or keyword that starts at nameAt, from just after the NUL that
	// ends it.
	uint32_t offset;
	uint8_t size;		// 1, 2 or 4 bytes, big-endian
	int32_t nameAt;		// -1: no name before the field
	const std::vector<uint32_t>* values;
};

// The fields of a chunk type; empty for a type without any worth editing.
const std::vector<ChunkField>& FieldsOf(const std::string& type);

// Widths and heights small enough to make image data for.
const std::vector<uint32_t>& SmallDimensions();
// PNG's bit depths and colour types, each valid one, for image data the
// decoder can take.
const std::vector<uint32_t>& ValidBitDepths();
const std::vector<uint32_t>& ValidColourTypes();

#endif
