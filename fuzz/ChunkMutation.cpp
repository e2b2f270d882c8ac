// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "fuzz/ChunkMutation.h"

#include "fuzz/ChunkFields.h"
#include "fuzz/StructuredSeeds.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// splitmix64: small, fast, and the same on every platform, as the
// standard library's distributions are not.
class Random {
public:
	explicit Random(uint64_t seed) : fState(seed) {}

	uint64_t Next()
	{
		uint64_t z = (fState += 0x9E3779B97F4A7C15ULL);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
		return z ^ (z >> 31);
	}

	// 0 to bound - 1; 0 when bound is 0.
	size_t Below(size_t bound) { return bound == 0 ? 0 : Next() % bound; }
	bool OneIn(size_t chance) { return Below(chance) == 0; }

	template<typename T>
	const T& Pick(const std::vector<T>& values)
	{
		return values[Below(values.size())];
	}

private:
	uint64_t fState;
};

const size_t kSignatureSize = 8;

bool IsSignature(const uint8_t* data)
{
	for (const Bytes& signature : { PNGSignature(), MNGSignature(),
			JNGSignature() }) {
		if (memcmp(data, signature.data(), kSignatureSize) == 0)
			return true;
	}
	return false;
}

uint32_t ReadBigEndian(const Bytes& data, size_t offset, size_t size)
{
	uint32_t value = 0;
	for (size_t i = 0; i < size; i++)
		value = value << 8 | data[offset + i];
	return value;
}

void WriteBigEndian(Bytes& data, size_t offset, size_t size, uint32_t value)
{
	for (size_t i = size; i-- > 0; value >>= 8)
		data[offset + i] = (uint8_t)value;
}

// The chunks every mutation draws from: those of the structured seeds and
// of the project's other image seeds, each distinct one once, by type, so
// that a rare type is picked as often as IDAT; and the seeds themselves,
// for runs of chunks that belong together.
struct Templates {
	std::vector<std::string> types;
	std::map<std::string, std::vector<Bytes>> byType;
	std::vector<ChunkStream> streams;
};

// Chunks libmng reads that no seed can hold valid: JSEP (it separates the
// 8-bit from the 12-bit JPEG, which this libjpeg cannot make), JdAA (JDAA
// under an earlier name), evNT (from MNG's later dynamic proposal), and
// pHYg under the name libmng's constant spells.
void AddExtraTemplates(Templates& templates)
{
	const std::pair<const char*, Bytes> extras[] = {
		{ "JSEP", Bytes() },
		{ "JdAA", Bytes{ 0xFF, 0xD8, 0xFF, 0xD9 } },
		{ "evNT", Bytes{ 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
			0, 0, 'a' } },
		{ "pDAg", Bytes{ 0, 0, 3, 232, 0, 0, 3, 232, 1 } },
	};
	for (const auto& extra : extras)
		templates.byType[extra.first].push_back(extra.second);
}

Templates MakeTemplates()
{
	Templates templates;
	std::vector<NamedInput> seeds = StructuredSeeds();
	for (NamedInput& seed : ImageSeeds())
		seeds.push_back(std::move(seed));
	for (const NamedInput& seed : seeds) {
		ChunkStream stream;
		if (!ParseChunkStream(seed.data.data(), seed.data.size(), &stream))
			continue;
		for (const StreamChunk& chunk : stream.chunks) {
			std::vector<Bytes>& known = templates.byType[chunk.type];
			if (std::find(known.begin(), known.end(), chunk.data)
					== known.end()) {
				known.push_back(chunk.data);
			}
		}
		templates.streams.push_back(std::move(stream));
	}
	AddExtraTemplates(templates);
	for (const auto& entry : templates.byType)
		templates.types.push_back(entry.first);
	return templates;
}

const Templates& SharedTemplates()
{
	static const Templates templates = MakeTemplates();
	return templates;
}

// The chunks that end an image's data.
bool EndsImageData(const std::string& type)
{
	return type == "IEND" || type == "IHDR" || type == "JHDR"
		|| type == "BASI" || type == "DHDR" || type == "MEND";
}

struct ImageShape {
	uint32_t width;
	uint32_t height;
	int channels;
	uint8_t bitDepth;
	bool interlaced;
};

// Adam7's passes: first column and row, then the steps.
const uint32_t kPasses[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 },
	{ 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 },
	{ 0, 1, 1, 2 } };

// The sizes of the scanlines (without their filter bytes) of the shape, in
// stream order; empty when there would be more than limit bytes.
std::vector<size_t> ScanlineSizes(const ImageShape& shape, size_t limit)
{
	std::vector<size_t> rows;
	uint64_t total = 0;
	const uint32_t whole[1][4] = { { 0, 0, 1, 1 } };
	const uint32_t (*passes)[4] = shape.interlaced ? kPasses : whole;
	int passCount = shape.interlaced ? 7 : 1;
	for (int p = 0; p < passCount; p++) {
		const uint32_t* pass = passes[p];
		if (shape.width <= pass[0] || shape.height <= pass[1])
			continue;
		uint64_t columns = (shape.width - pass[0] + pass[2] - 1) / pass[2];
		uint64_t lines = (shape.height - pass[1] + pass[3] - 1) / pass[3];
		uint64_t bytes = (columns * shape.channels * shape.bitDepth + 7) / 8;
		total += lines * (bytes + 1);
		if (total > limit)
			return std::vector<size_t>();
		rows.insert(rows.end(), lines, (size_t)bytes);
	}
	return rows;
}


class Mutator {
public:
	Mutator(unsigned int seed, ByteMutator mutateBytes, size_t maxSize)
		:
		fRandom(seed),
		fMutateBytes(mutateBytes),
		fMaxSize(maxSize),
		fTemplates(SharedTemplates())
	{
	}

	Random& Rng() { return fRandom; }

	// One mutation of the stream; false when the one chosen does not apply
	// to it.
	bool Mutate(ChunkStream& stream)
	{
		typedef bool (Mutator::*Operation)(ChunkStream&);
		static const std::pair<int, Operation> kOperations[] = {
			{ 6, &Mutator::EditField },
			{ 4, &Mutator::InsertTemplate },
			{ 2, &Mutator::InsertSeedRun },
			{ 3, &Mutator::DropChunk },
			{ 2, &Mutator::DuplicateChunk },
			{ 2, &Mutator::MoveChunk },
			{ 1, &Mutator::SwapChunks },
			{ 4, &Mutator::MutateChunkData },
			{ 1, &Mutator::ResizeChunkData },
			{ 1, &Mutator::RetypeChunk },
			{ 2, &Mutator::MutateImageData },
			{ 2, &Mutator::RefitImageData },
			{ 1, &Mutator::ChangeSignature },
			{ 1, &Mutator::DropTail },
		};
		int total = 0;
		for (const auto& operation : kOperations)
			total += operation.first;
		int choice = (int)fRandom.Below(total);
		for (const auto& operation : kOperations) {
			choice -= operation.first;
			if (choice < 0)
				return (this->*operation.second)(stream);
		}
		return false;
	}

	// The bytes through the byte mutator, grown to at most limit.
	Bytes MutateBytes(const Bytes& bytes, size_t limit)
	{
		size_t capacity = std::min(limit, std::max<size_t>(bytes.size() * 2,
			bytes.size() + 64));
		if (capacity == 0 || bytes.size() > capacity)
			return bytes;
		Bytes buffer(capacity);
		std::copy(bytes.begin(), bytes.end(), buffer.begin());
		buffer.resize(fMutateBytes(buffer.data(), bytes.size(), capacity));
		return buffer;
	}

private:
	// Where a new chunk goes: after the header and before the end chunk
	// mostly, anywhere now and then.
	size_t InsertionPoint(const ChunkStream& stream)
	{
		size_t count = stream.chunks.size();
		if (count >= 2 && !fRandom.OneIn(8))
			return 1 + fRandom.Below(count - 1);
		return fRandom.Below(count + 1);
	}

	size_t AnyChunk(const ChunkStream& stream)
	{
		return fRandom.Below(stream.chunks.size());
	}

	// What the stream may grow by and stay within the size allowed.
	size_t Room(const ChunkStream& stream)
	{
		size_t size = kSignatureSize + stream.tail.size();
		for (const StreamChunk& chunk : stream.chunks)
			size += 12 + chunk.data.size();
		return size < fMaxSize ? fMaxSize - size : 0;
	}

	bool EditField(ChunkStream& stream)
	{
		std::vector<size_t> editable;
		for (size_t i = 0; i < stream.chunks.size(); i++) {
			if (!FieldsOf(stream.chunks[i].type).empty())
				editable.push_back(i);
		}
		if (editable.empty())
			return false;
		StreamChunk& chunk = stream.chunks[fRandom.Pick(editable)];
		const ChunkField& field = fRandom.Pick(FieldsOf(chunk.type));
		size_t offset = field.offset;
		if (field.nameAt >= 0) {
			if ((size_t)field.nameAt >= chunk.data.size())
				return false;
			auto end = std::find(chunk.data.begin() + field.nameAt,
				chunk.data.end(), 0);
			if (end == chunk.data.end())
				return false;
			offset += end - chunk.data.begin() + 1;
		}
		if (offset + field.size > chunk.data.size())
			return false;
		uint32_t value;
		switch (fRandom.Below(8)) {
			case 0:
				value = ReadBigEndian(chunk.data, offset, field.size)
					+ (uint32_t)fRandom.Below(33) - 16;
				break;
			case 1:
				value = (uint32_t)fRandom.Next();
				break;
			default:
				value = fRandom.Pick(*field.values);
				break;
		}
		WriteBigEndian(chunk.data, offset, field.size, value);
		return true;
	}

	bool InsertTemplate(ChunkStream& stream)
	{
		StreamChunk chunk;
		chunk.type = fRandom.Pick(fTemplates.types);
		chunk.data = fRandom.Pick(fTemplates.byType.at(chunk.type));
		if (chunk.data.size() + 12 > Room(stream))
			return false;
		stream.chunks.insert(stream.chunks.begin() + InsertionPoint(stream),
			chunk);
		return true;
	}

	// A few chunks in a row from a seed: an object with its image, a delta
	// with its data, a loop with its frames.
	bool InsertSeedRun(ChunkStream& stream)
	{
		const ChunkStream& seed = fRandom.Pick(fTemplates.streams);
		if (seed.chunks.size() < 3)
			return false;
		size_t start = 1 + fRandom.Below(seed.chunks.size() - 2);
		size_t length = 1 + fRandom.Below(std::min<size_t>(6,
			seed.chunks.size() - 1 - start));
		auto first = seed.chunks.begin() + start;
		size_t bytes = 0;
		for (auto chunk = first; chunk != first + length; ++chunk)
			bytes += 12 + chunk->data.size();
		if (bytes > Room(stream))
			return false;
		stream.chunks.insert(stream.chunks.begin() + InsertionPoint(stream),
			first, first + length);
		return true;
	}

	bool DropChunk(ChunkStream& stream)
	{
		if (stream.chunks.size() < 2)
			return false;
		stream.chunks.erase(stream.chunks.begin() + AnyChunk(stream));
		return true;
	}

	bool DuplicateChunk(ChunkStream& stream)
	{
		size_t from = AnyChunk(stream);
		StreamChunk copy = stream.chunks[from];
		if (copy.data.size() + 12 > Room(stream))
			return false;
		size_t to = fRandom.OneIn(2) ? from + 1 : InsertionPoint(stream);
		stream.chunks.insert(stream.chunks.begin() + to, std::move(copy));
		return true;
	}

	bool MoveChunk(ChunkStream& stream)
	{
		if (stream.chunks.size() < 2)
			return false;
		size_t from = AnyChunk(stream);
		StreamChunk chunk = std::move(stream.chunks[from]);
		stream.chunks.erase(stream.chunks.begin() + from);
		stream.chunks.insert(stream.chunks.begin() + InsertionPoint(stream),
			std::move(chunk));
		return true;
	}

	bool SwapChunks(ChunkStream& stream)
	{
		if (stream.chunks.size() < 2)
			return false;
		std::swap(stream.chunks[AnyChunk(stream)],
			stream.chunks[AnyChunk(stream)]);
		return true;
	}

	bool MutateChunkData(ChunkStream& stream)
	{
		StreamChunk& chunk = stream.chunks[AnyChunk(stream)];
		chunk.data = MutateBytes(chunk.data, chunk.data.size() + Room(stream));
		return true;
	}

	// Cut short, or grown by a few bytes of zeros or noise: the lengths a
	// chunk's reader checks.
	bool ResizeChunkData(ChunkStream& stream)
	{
		StreamChunk& chunk = stream.chunks[AnyChunk(stream)];
		if (!chunk.data.empty() && fRandom.OneIn(2)) {
			chunk.data.resize(fRandom.Below(chunk.data.size()));
			return true;
		}
		size_t grow = 1 + fRandom.Below(16);
		if (grow > Room(stream))
			return false;
		bool noise = fRandom.OneIn(2);
		for (size_t i = 0; i < grow; i++)
			chunk.data.push_back(noise ? (uint8_t)fRandom.Next() : 0);
		return true;
	}

	// Another known type for the data, or the same name with one of its
	// property bits (ancillary, private, reserved, safe to copy) flipped.
	bool RetypeChunk(ChunkStream& stream)
	{
		StreamChunk& chunk = stream.chunks[AnyChunk(stream)];
		if (fRandom.OneIn(3))
			chunk.type[fRandom.Below(4)] ^= 0x20;
		else
			chunk.type = fRandom.Pick(fTemplates.types);
		return true;
	}

	// The scanlines of a run of IDAT chunks mutated as bytes and
	// compressed again, so the mutation reaches the filters and the pixel
	// routines instead of stopping at the zlib stream.
	bool MutateImageData(ChunkStream& stream)
	{
		std::vector<size_t> runs;
		for (size_t i = 0; i < stream.chunks.size(); i++) {
			if (stream.chunks[i].type == "IDAT"
					&& (i == 0 || stream.chunks[i - 1].type != "IDAT")) {
				runs.push_back(i);
			}
		}
		if (runs.empty())
			return false;
		size_t first = fRandom.Pick(runs);
		size_t end = first;
		Bytes compressed;
		while (end < stream.chunks.size()
				&& stream.chunks[end].type == "IDAT") {
			PutBytes(compressed, stream.chunks[end].data);
			end++;
		}
		Bytes raw = Decompress(compressed, 1 << 20);
		if (raw.empty())
			return false;
		Bytes changed = Compress(MutateBytes(raw, raw.size() + 4096));
		if (changed.size() > compressed.size() + Room(stream))
			return false;
		stream.chunks.erase(stream.chunks.begin() + first + 1,
			stream.chunks.begin() + end);
		stream.chunks[first].data = std::move(changed);
		return true;
	}

	// The image header's shape, perhaps changed first; false for a header
	// without image data of its own (a JNG's colour, a BASI filled in).
	bool ShapeOf(StreamChunk& header, ImageShape* shape)
	{
		Bytes& data = header.data;
		bool jng = header.type == "JHDR";
		if (data.size() < (jng ? 16u : 13u))
			return false;
		if (fRandom.OneIn(2)) {
			WriteBigEndian(data, 0, 4, fRandom.Pick(SmallDimensions()));
			WriteBigEndian(data, 4, 4, fRandom.Pick(SmallDimensions()));
			if (jng) {
				data[12] = fRandom.Pick(ValidBitDepths());
			} else {
				data[8] = fRandom.Pick(ValidBitDepths());
				data[9] = fRandom.Pick(ValidColourTypes());
			}
			data[jng ? 15 : 12] = fRandom.OneIn(3) ? 1 : 0;
		}
		shape->width = ReadBigEndian(data, 0, 4);
		shape->height = ReadBigEndian(data, 4, 4);
		if (jng) {
			// The alpha in IDAT is a grey image's data.
			if ((data[8] != 12 && data[8] != 14) || data[13] != 0)
				return false;
			shape->channels = 1;
			shape->bitDepth = data[12];
			shape->interlaced = data[15] == 1;
		} else {
			shape->channels = PNGChannels(data[9]);
			shape->bitDepth = data[8];
			shape->interlaced = data[12] == 1;
		}
		return shape->bitDepth != 0;
	}

	// Image data made to fit an image header: of the size its width,
	// height, depth, colour type and interlacing ask for, with filter
	// bytes valid mostly, so a header's fields can change and the pixel
	// routines still run. Replaces the IDAT chunks that followed it.
	bool RefitImageData(ChunkStream& stream)
	{
		std::vector<size_t> headers;
		for (size_t i = 0; i < stream.chunks.size(); i++) {
			const std::string& type = stream.chunks[i].type;
			if (type == "IHDR" || type == "BASI" || type == "JHDR")
				headers.push_back(i);
		}
		if (headers.empty())
			return false;
		size_t header = fRandom.Pick(headers);
		ImageShape shape;
		if (!ShapeOf(stream.chunks[header], &shape))
			return false;
		std::vector<size_t> rows = ScanlineSizes(shape, 1 << 18);
		if (rows.empty())
			return false;

		Bytes raw;
		int fill = (int)fRandom.Below(4);
		for (size_t bytes : rows) {
			uint8_t filter = fRandom.OneIn(4) ? fRandom.Below(5) : 0;
			if (fRandom.OneIn(32))
				filter = (uint8_t)fRandom.Next();
			raw.push_back(filter);
			uint8_t value = (uint8_t)fRandom.Next();
			for (size_t i = 0; i < bytes; i++) {
				switch (fill) {
					case 0: raw.push_back(0); break;
					case 1: raw.push_back(value); break;
					case 2: raw.push_back((uint8_t)(value + i * 7)); break;
					default: raw.push_back((uint8_t)fRandom.Next()); break;
				}
			}
		}
		Bytes compressed = Compress(raw);

		size_t first = header + 1;
		while (first < stream.chunks.size()
				&& stream.chunks[first].type != "IDAT"
				&& !EndsImageData(stream.chunks[first].type)) {
			first++;
		}
		size_t end = first;
		size_t removed = 0;
		while (end < stream.chunks.size()
				&& stream.chunks[end].type == "IDAT") {
			removed += 12 + stream.chunks[end].data.size();
			end++;
		}
		size_t pieces = 1 + fRandom.Below(3);
		if (compressed.size() + 12 * pieces > removed + Room(stream))
			return false;
		std::vector<StreamChunk> data;
		size_t step = (compressed.size() + pieces - 1) / pieces;
		for (size_t start = 0; start < compressed.size(); start += step) {
			size_t stop = std::min(compressed.size(), start + step);
			data.push_back(StreamChunk{ "IDAT", Bytes(compressed.begin()
				+ start, compressed.begin() + stop) });
		}
		stream.chunks.erase(stream.chunks.begin() + first,
			stream.chunks.begin() + end);
		stream.chunks.insert(stream.chunks.begin() + first, data.begin(),
			data.end());
		return true;
	}

	bool ChangeSignature(ChunkStream& stream)
	{
		const Bytes signatures[] = { PNGSignature(), MNGSignature(),
			JNGSignature() };
		Bytes chosen = signatures[fRandom.Below(3)];
		if (chosen == stream.signature)
			return false;
		stream.signature = chosen;
		return true;
	}

	bool DropTail(ChunkStream& stream)
	{
		if (stream.tail.empty())
			return false;
		stream.tail.clear();
		return true;
	}

	Random fRandom;
	ByteMutator fMutateBytes;
	size_t fMaxSize;
	const Templates& fTemplates;
};

// The stream written into out, or 0 when it does not fit or is what out
// holds already (size bytes of it): an unchanged input costs the fuzzer a
// run for nothing.
size_t Emit(const ChunkStream& stream, uint8_t* out, size_t size,
	size_t maxSize)
{
	Bytes bytes = WriteChunkStream(stream);
	if (bytes.empty() || bytes.size() > maxSize
			|| (bytes.size() == size && memcmp(out, bytes.data(), size) == 0)) {
		return 0;
	}
	memcpy(out, bytes.data(), bytes.size());
	return bytes.size();
}

// One chunk in 64 outputs gets a wrong CRC: the decoder goes on past an
// ancillary chunk's and warns at a critical one's.
void MaybeBreakCrc(ChunkStream& stream, Random& random)
{
	if (!stream.chunks.empty() && random.OneIn(64))
		stream.badCrc = (int)random.Below(stream.chunks.size());
}

}	// namespace


bool ParseChunkStream(const uint8_t* data, size_t size, ChunkStream* stream)
{
	if (size < kSignatureSize || !IsSignature(data))
		return false;
	stream->signature.assign(data, data + kSignatureSize);
	stream->chunks.clear();
	size_t offset = kSignatureSize;
	while (size - offset >= 12) {
		const uint8_t* start = data + offset;
		uint64_t length = (uint64_t)start[0] << 24 | start[1] << 16
			| start[2] << 8 | start[3];
		if (length > size - offset - 12)
			break;
		StreamChunk chunk;
		chunk.type.assign(reinterpret_cast<const char*>(start + 4), 4);
		chunk.data.assign(start + 8, start + 8 + length);
		stream->chunks.push_back(std::move(chunk));
		offset += 12 + length;
	}
	stream->tail.assign(data + offset, data + size);
	stream->badCrc = -1;
	return !stream->chunks.empty();
}

Bytes WriteChunkStream(const ChunkStream& stream)
{
	Bytes out = stream.signature;
	for (size_t i = 0; i < stream.chunks.size(); i++) {
		const StreamChunk& chunk = stream.chunks[i];
		Bytes chunkBytes = Chunk(chunk.type.c_str(), chunk.data);
		if ((int)i == stream.badCrc)
			chunkBytes.back() ^= 0x5A;
		PutBytes(out, chunkBytes);
	}
	PutBytes(out, stream.tail);
	return out;
}

size_t MutateChunks(uint8_t* data, size_t size, size_t maxSize,
	unsigned int seed, ByteMutator mutateBytes)
{
	ChunkStream stream;
	if (maxSize == 0 || !ParseChunkStream(data, size, &stream))
		return mutateBytes(data, size, maxSize);
	Mutator mutator(seed, mutateBytes, maxSize);
	// Now and then the whole input as bytes, so lengths, framing and
	// signatures break too.
	if (mutator.Rng().OneIn(24))
		return mutateBytes(data, size, maxSize);
	for (int attempt = 0; attempt < 8; attempt++) {
		ChunkStream changed = stream;
		if (!mutator.Mutate(changed))
			continue;
		MaybeBreakCrc(changed, mutator.Rng());
		size_t written = Emit(changed, data, size, maxSize);
		if (written != 0)
			return written;
	}
	return mutateBytes(data, size, maxSize);
}

size_t CrossOverChunks(const uint8_t* data1, size_t size1,
	const uint8_t* data2, size_t size2, uint8_t* out, size_t maxOutSize,
	unsigned int seed)
{
	Random random(seed);
	ChunkStream first;
	ChunkStream second;
	if (ParseChunkStream(data1, size1, &first)
			&& ParseChunkStream(data2, size2, &second)) {
		const std::vector<StreamChunk>& theirs = second.chunks;
		for (int attempt = 0; attempt < 4; attempt++) {
			ChunkStream mixed = first;
			std::vector<StreamChunk>& ours = mixed.chunks;
			size_t from = random.Below(theirs.size());
			switch (random.Below(3)) {
				case 0:
					// Our head, their tail.
					ours.resize(random.Below(ours.size() + 1));
					ours.insert(ours.end(), theirs.begin() + from,
						theirs.end());
					mixed.tail = second.tail;
					break;
				case 1: {
					size_t length = 1 + random.Below(std::min<size_t>(4,
						theirs.size() - from));
					ours.insert(ours.begin() + random.Below(ours.size() + 1),
						theirs.begin() + from, theirs.begin() + from + length);
					break;
				}
				default:
					ours[random.Below(ours.size())] = theirs[from];
					break;
			}
			if (ours.empty())
				continue;
			MaybeBreakCrc(mixed, random);
			size_t written = Emit(mixed, out, 0, maxOutSize);
			if (written != 0)
				return written;
		}
	}

	// Not both streams: the head of one and the tail of the other.
	size_t head = random.Below(size1 + 1);
	size_t from = random.Below(size2 + 1);
	size_t tail = std::min(size2 - from, maxOutSize - std::min(head,
		maxOutSize));
	head = std::min(head, maxOutSize);
	if (head > 0)
		memcpy(out, data1, head);
	if (tail > 0)
		memcpy(out + head, data2 + from, tail);
	return head + tail;
}
