// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngDeflate.h"

#include "PngChunks.h"

#include <libdeflate.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

const size_t kStripeBytes = 512 * 1024;
// Stripes compressed but not yet handed on, at most, for each thread: a
// thread that runs ahead keeps what it made until the sink takes it.
const int32 kStripesAhead = 1;

inline uint8 Paeth(int left, int up, int upLeft)
{
	int estimate = left + up - upLeft;
	int toLeft = abs(estimate - left);
	int toUp = abs(estimate - up);
	int toUpLeft = abs(estimate - upLeft);
	if (toLeft <= toUp && toLeft <= toUpLeft)
		return (uint8)left;
	return (uint8)(toUp <= toUpLeft ? up : upLeft);
}

// The filter type kFilterAdaptive gives a row: the one whose bytes, read
// as signed, sum to the least absolute value. Each sum is a loop of its
// own, simple enough for the compiler to vectorise.
int AdaptiveType(const uint8* current, const uint8* previous, size_t length,
	size_t step)
{
	size_t head = std::min(step, length);
	uint32 sums[5] = { 0, 0, 0, 0, 0 };
	for (size_t i = 0; i < length; i++)
		sums[0] += abs((int8)current[i]);
	for (size_t i = 0; i < head; i++) {
		sums[1] += abs((int8)current[i]);
		uint32 up = abs((int8)(uint8)(current[i] - previous[i]));
		sums[2] += up;
		sums[3] += abs((int8)(uint8)(current[i] - (previous[i] >> 1)));
		sums[4] += up;
	}
	for (size_t i = head; i < length; i++)
		sums[1] += abs((int8)(uint8)(current[i] - current[i - step]));
	for (size_t i = head; i < length; i++)
		sums[2] += abs((int8)(uint8)(current[i] - previous[i]));
	for (size_t i = head; i < length; i++) {
		sums[3] += abs((int8)(uint8)(current[i]
			- ((current[i - step] + previous[i]) >> 1)));
	}
	for (size_t i = head; i < length; i++) {
		sums[4] += abs((int8)(uint8)(current[i] - Paeth(current[i - step],
			previous[i], previous[i - step])));
	}
	int best = 0;
	for (int type = 1; type < 5; type++) {
		if (sums[type] < sums[best])
			best = type;
	}
	return best;
}

// Writes the row filtered by PNG filter type 0 to 4.
void FilterRow(int type, const uint8* current, const uint8* previous,
	size_t length, size_t step, uint8* out)
{
	size_t head = std::min(step, length);
	switch (type) {
		case 0:
			memcpy(out, current, length);
			break;
		case 1:
			memcpy(out, current, head);
			for (size_t i = head; i < length; i++)
				out[i] = current[i] - current[i - step];
			break;
		case 2:
			for (size_t i = 0; i < length; i++)
				out[i] = current[i] - previous[i];
			break;
		case 3:
			for (size_t i = 0; i < head; i++)
				out[i] = current[i] - (previous[i] >> 1);
			for (size_t i = head; i < length; i++)
				out[i] = current[i] - ((current[i - step] + previous[i]) >> 1);
			break;
		default:
			for (size_t i = 0; i < head; i++)
				out[i] = current[i] - previous[i];
			for (size_t i = head; i < length; i++) {
				out[i] = current[i] - Paeth(current[i - step], previous[i],
					previous[i - step]);
			}
			break;
	}
}

// The filter type kFilterEntropy gives a row: the one whose bytes have
// the least entropy, that is the greatest sum of n log n over the counts
// n of each byte value. scratch holds a row.
int EntropyType(const uint8* current, const uint8* previous, size_t length,
	size_t step, uint8* scratch)
{
	int best = 0;
	double most = 0;
	for (int type = 0; type < 5; type++) {
		FilterRow(type, current, previous, length, step, scratch);
		uint32 counts[256] = { 0 };
		for (size_t i = 0; i < length; i++)
			counts[scratch[i]]++;
		double sum = 0;
		for (uint32 count : counts) {
			if (count > 1)
				sum += count * log2((double)count);
		}
		if (type == 0 || sum > most) {
			most = sum;
			best = type;
		}
	}
	return best;
}

// One stripe's share of the zlib stream.
struct Stripe {
	std::vector<uint8> data;
	uLong adler = 1;
	uLong length = 0;		// the filtered bytes it compresses
	bool done = false;
	std::string error;		// when it failed
};

// A deflate stream read block by block without making its data: only
// the Huffman codes are decoded, to find where each block ends.
class BlockWalker {
public:
	BlockWalker(const uint8* data, size_t length)
		: fData(data), fLength(length) {}

	// Where the final block starts and where it ends, in bits from the
	// start; false when the data is no whole deflate stream.
	bool Walk(uint64* finalStart, uint64* end)
	{
		for (;;) {
			uint64 start = _Position();
			bool final = _Take(1) != 0;
			bool walked;
			switch (_Take(2)) {
				case 0:
					walked = _Stored();
					break;
				case 1:
					walked = _Fixed();
					break;
				case 2:
					walked = _Dynamic();
					break;
				default:
					return false;
			}
			if (!walked || _Position() > (uint64)fLength * 8)
				return false;
			if (final) {
				*finalStart = start;
				*end = _Position();
				return true;
			}
		}
	}

private:
	// A Huffman code as a table on its next bits, read from the stream's
	// low bits up: each entry the symbol times 16 plus the code's length
	// (0 where no code begins so).
	struct Code {
		std::vector<uint16> table;
		int bits = 0;
	};

	uint64 _Position() const { return (uint64)fNext * 8 - fCount; }

	void _Fill()
	{
		while (fCount <= 56) {
			uint64 byte = fNext < fLength ? fData[fNext] : 0;
			fBuffer |= byte << fCount;
			fCount += 8;
			fNext++;
		}
	}

	uint32 _Take(int count)
	{
		_Fill();
		uint32 value = (uint32)(fBuffer & ((1ull << count) - 1));
		fBuffer >>= count;
		fCount -= count;
		return value;
	}

	// The symbol of the next code; -1 for bits that begin no code.
	int _Symbol(const Code& code)
	{
		_Fill();
		uint16 entry = code.table[fBuffer & ((1u << code.bits) - 1)];
		int length = entry & 15;
		if (length == 0)
			return -1;
		fBuffer >>= length;
		fCount -= length;
		return entry >> 4;
	}

	// The canonical code of the lengths (RFC 1951, 3.2.2); false when
	// they are more than a prefix code can have.
	static bool Build(const uint8* lengths, int count, Code* code)
	{
		int counts[16] = { 0 };
		int longest = 1;
		for (int i = 0; i < count; i++) {
			counts[lengths[i]]++;
			longest = std::max<int>(longest, lengths[i]);
		}
		counts[0] = 0;
		int left = 1;
		for (int length = 1; length < 16; length++) {
			left = 2 * left - counts[length];
			if (left < 0)
				return false;
		}
		int next[16];
		int first = 0;
		for (int length = 1; length < 16; length++) {
			first = (first + counts[length - 1]) << 1;
			next[length] = first;
		}
		code->bits = longest;
		code->table.assign((size_t)1 << longest, 0);
		for (int symbol = 0; symbol < count; symbol++) {
			int length = lengths[symbol];
			if (length == 0)
				continue;
			uint32 value = next[length]++;
			uint32 reversed = 0;
			for (int i = 0; i < length; i++)
				reversed |= ((value >> i) & 1) << (length - 1 - i);
			for (uint32 at = reversed; at < code->table.size();
					at += 1u << length) {
				code->table[at] = (uint16)(symbol << 4 | length);
			}
		}
		return true;
	}

	bool _Stored()
	{
		_Take(fCount % 8);
		uint32 length = _Take(16);
		if ((_Take(16) ^ 0xFFFF) != length)
			return false;
		// Whole bytes now: skip them in the data, not the buffer.
		uint64 at = _Position() + (uint64)length * 8;
		if (at > (uint64)fLength * 8)
			return false;
		fNext = (size_t)(at / 8);
		fBuffer = 0;
		fCount = 0;
		return true;
	}

	bool _Fixed()
	{
		uint8 lengths[288 + 30];
		memset(lengths, 8, 144);
		memset(lengths + 144, 9, 112);
		memset(lengths + 256, 7, 24);
		memset(lengths + 280, 8, 8);
		memset(lengths + 288, 5, 30);
		return _Codes(lengths, 288, 30);
	}

	bool _Dynamic()
	{
		static const uint8 kOrder[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
			11, 4, 12, 3, 13, 2, 14, 1, 15 };
		int literals = _Take(5) + 257;
		int distances = _Take(5) + 1;
		int lengthCodes = _Take(4) + 4;
		uint8 codeLengths[19] = { 0 };
		for (int i = 0; i < lengthCodes; i++)
			codeLengths[kOrder[i]] = (uint8)_Take(3);
		Code lengthCode;
		if (literals > 286 || distances > 30
			|| !Build(codeLengths, 19, &lengthCode)) {
			return false;
		}
		uint8 lengths[286 + 30];
		int count = literals + distances;
		for (int i = 0; i < count;) {
			int symbol = _Symbol(lengthCode);
			if (symbol < 0)
				return false;
			if (symbol < 16) {
				lengths[i++] = (uint8)symbol;
				continue;
			}
			int repeat;
			uint8 value = 0;
			if (symbol == 16) {
				if (i == 0)
					return false;
				value = lengths[i - 1];
				repeat = 3 + _Take(2);
			} else
				repeat = symbol == 17 ? 3 + _Take(3) : 11 + _Take(7);
			if (i + repeat > count)
				return false;
			memset(lengths + i, value, repeat);
			i += repeat;
		}
		return lengths[256] != 0 && _Codes(lengths, literals, distances);
	}

	// The symbols of a block up to its end, by its codes' lengths: the
	// literal and length code's, then the distance code's.
	bool _Codes(const uint8* lengths, int literals, int distances)
	{
		static const uint8 kLengthBits[29] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
			1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
		static const uint8 kDistanceBits[30] = { 0, 0, 0, 0, 1, 1, 2, 2, 3,
			3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13,
			13 };
		Code literal;
		Code distance;
		if (!Build(lengths, literals, &literal)
			|| !Build(lengths + literals, distances, &distance)) {
			return false;
		}
		uint64 limit = (uint64)fLength * 8;
		for (;;) {
			int symbol = _Symbol(literal);
			if (symbol < 0 || _Position() > limit)
				return false;
			if (symbol < 256)
				continue;
			if (symbol == 256)
				return true;
			if (symbol > 285)
				return false;
			_Take(kLengthBits[symbol - 257]);
			int far = _Symbol(distance);
			if (far < 0 || far > 29)
				return false;
			_Take(kDistanceBits[far]);
		}
	}

	const uint8* fData;
	size_t fLength;
	size_t fNext = 0;		// the next byte to take into the buffer
	uint64 fBuffer = 0;		// bits taken but not read, the next lowest
	int fCount = 0;
};

}	// namespace


bool OpenDeflateEnding(std::vector<uint8>* data, size_t from)
{
	uint64 finalStart;
	uint64 end;
	BlockWalker walker(data->data() + from, data->size() - from);
	if (!walker.Walk(&finalStart, &end))
		return false;
	uint8* bytes = data->data() + from;
	bytes[finalStart / 8] &= (uint8)~(1 << (finalStart % 8));
	// Three zero bits (not final, stored), zeros to the byte boundary,
	// then a length of 0 and its complement.
	size_t kept = (size_t)((end + 3 + 7) / 8);
	data->resize(from + kept, 0);
	bytes = data->data() + from;
	if (end % 8 != 0 && end / 8 < kept)
		bytes[end / 8] &= (uint8)((1 << (end % 8)) - 1);
	data->insert(data->end(), { 0x00, 0x00, 0xFF, 0xFF });
	return true;
}


namespace {

// Starts a zlib compressor of the way's engine and memory level;
// windowBits as deflateInit2 takes them (negative for raw deflate). False
// when zlib cannot.
bool ZlibStart(const DeflateWay& way, int windowBits, z_stream* stream)
{
	DeflateEngine engine = way.engine;
	int strategy = Z_DEFAULT_STRATEGY;
	if (engine == kEngineRunLength)
		strategy = Z_RLE;
	else if (engine == kEngineHuffman)
		strategy = Z_HUFFMAN_ONLY;
	else if (engine == kEngineZlibFiltered)
		strategy = Z_FILTERED;
	*stream = z_stream();
	if (deflateInit2(stream, 9, Z_DEFLATED, windowBits, way.level, strategy)
			== Z_OK) {
		return true;
	}
	stream->state = NULL;
	return false;
}

// The compressors one thread reuses from image to image, made when first
// asked for. Each holds 200 KB to 650 KB (9 MB at libdeflate's levels 10
// to 12), touched afresh when made: for the small frames of an animation
// that cost more than compressing them. A thread keeps no more than its
// images needed at once.
class Compressors {
public:
	Compressors() = default;
	Compressors(const Compressors&) = delete;
	Compressors& operator=(const Compressors&) = delete;

	~Compressors()
	{
		for (libdeflate_compressor* compressor : fLibdeflate) {
			if (compressor != NULL)
				libdeflate_free_compressor(compressor);
		}
		for (z_stream (&levels)[2] : fZlib) {
			for (z_stream& stream : levels) {
				if (stream.state != NULL)
					deflateEnd(&stream);
			}
		}
	}

	// NULL without memory.
	libdeflate_compressor* Libdeflate(int level)
	{
		libdeflate_compressor*& compressor = fLibdeflate[level];
		if (compressor == NULL)
			compressor = libdeflate_alloc_compressor(level);
		return compressor;
	}

	// The stream of a zlib engine at the way's memory level (8 or 9),
	// not yet made when its state is NULL.
	z_stream& Zlib(const DeflateWay& way)
	{
		return fZlib[way.engine - kEngineRunLength][way.level - 8];
	}

private:
	libdeflate_compressor* fLibdeflate[13] = {};
	// By engine, then memory level 8 and 9.
	z_stream fZlib[kEngineZlibFiltered - kEngineRunLength + 1][2] = {};
};

thread_local Compressors g_compressors;

// What one thread reuses from stripe to stripe: the stripe's rows packed
// and filtered, and the room for what the compressors make.
class StripeTools {
public:
	StripeTools(const PngRowPacker& packer)
		:
		fPacker(packer),
		fRowLength(packer.RowLength()),
		fStep(PngPixelBytes(packer.Form())),
		fRows(3 * fRowLength)
	{
	}

	// Appends rows from to end, packed and filtered as choice says, each
	// after its filter type.
	void Filter(PngFilterChoice choice, int32 from, int32 end,
		std::vector<uint8>* out)
	{
		uint8* previous = fRows.data();
		uint8* current = previous + fRowLength;
		uint8* scratch = current + fRowLength;
		if (from > 0)
			fPacker.Pack(from - 1, previous);
		else
			memset(previous, 0, fRowLength);
		size_t at = out->size();
		out->resize(at + (size_t)(end - from) * (1 + fRowLength));
		uint8* row = out->data() + at;
		for (int32 y = from; y < end; y++, row += 1 + fRowLength) {
			fPacker.Pack(y, current);
			int type = (int)choice;
			if (choice == kFilterAdaptive)
				type = AdaptiveType(current, previous, fRowLength, fStep);
			else if (choice == kFilterEntropy) {
				type = EntropyType(current, previous, fRowLength, fStep,
					scratch);
			}
			row[0] = (uint8)type;
			FilterRow(type, current, previous, fRowLength, fStep, row + 1);
			std::swap(previous, current);
		}
	}

	size_t RowLength() const { return fRowLength; }
	std::vector<uint8>& Trial() { return fTrial; }
	std::vector<uint8>& Filtered() { return fFiltered; }

	// The bytes the way makes of data as a stream of its own; 0 when the
	// compressor fails.
	size_t TrialLength(const DeflateWay& way, int level, const uint8* data,
		size_t length)
	{
		if (way.engine == kEngineLibdeflate)
			return _Libdeflate(level, data, length);
		return _Zlib(way, data, length, Z_FINISH) ? fMade : 0;
	}

	// Appends the data compressed by the way to out: a stream that ends
	// there when last, else one that the next stripe's data goes on from
	// at a byte boundary. False when the compressor fails (error says so).
	bool Compress(const DeflateWay& way, const uint8* data, size_t length,
		bool last, std::vector<uint8>* out, std::string* error)
	{
		if (way.engine == kEngineLibdeflate) {
			if (_Libdeflate(way.level, data, length) == 0) {
				*error = "libdeflate failed";
				return false;
			}
			size_t at = out->size();
			// The ending and the checksum fit in what is reserved.
			out->reserve(at + fMade + 8);
			out->insert(out->end(), fOutput.get(), fOutput.get() + fMade);
			if (!last && !OpenDeflateEnding(out, at)) {
				*error = "the stripe could not be joined";
				return false;
			}
			return true;
		}
		if (!_Zlib(way, data, length, last ? Z_FINISH : Z_SYNC_FLUSH)) {
			*error = "zlib failed";
			return false;
		}
		out->reserve(out->size() + fMade + 4);
		out->insert(out->end(), fOutput.get(), fOutput.get() + fMade);
		return true;
	}

private:
	size_t _Libdeflate(int level, const uint8* data, size_t length)
	{
		libdeflate_compressor* compressor = g_compressors.Libdeflate(level);
		if (compressor == NULL)
			return 0;
		if (!_Room(libdeflate_deflate_compress_bound(compressor, length)))
			return 0;
		fMade = libdeflate_deflate_compress(compressor, data, length,
			fOutput.get(), fRoom);
		return fMade;
	}

	bool _Zlib(const DeflateWay& way, const uint8* data, size_t length,
		int flush)
	{
		if (way.level < 8 || way.level > 9)
			return false;
		z_stream& stream = g_compressors.Zlib(way);
		if (stream.state == NULL) {
			if (!ZlibStart(way, -15, &stream))
				return false;
		} else if (deflateReset(&stream) != Z_OK) {
			return false;
		}
		// A sync flush marker beyond the bound.
		if (!_Room(deflateBound(&stream, length) + 16))
			return false;
		stream.next_in = const_cast<Bytef*>(data);
		stream.avail_in = (uInt)length;
		stream.next_out = fOutput.get();
		stream.avail_out = (uInt)fRoom;
		int result = deflate(&stream, flush);
		if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK)
				|| stream.avail_in != 0) {
			return false;
		}
		fMade = fRoom - stream.avail_out;
		return true;
	}

	// Room that grows, never shrinks, and is not cleared: only the pages
	// a compressor writes are ever touched.
	bool _Room(size_t length)
	{
		if (fRoom < length) {
			fOutput.reset(new (std::nothrow) uint8[length]);
			fRoom = fOutput != NULL ? length : 0;
		}
		return fRoom >= length;
	}

	const PngRowPacker& fPacker;
	size_t fRowLength;
	size_t fStep;
	// The row before, the row being filtered, a row filtered for a look.
	std::vector<uint8> fRows;
	std::vector<uint8> fTrial;		// a filter's rows being tried
	std::vector<uint8> fFiltered;	// the stripe as the winning way filters it
	std::unique_ptr<uint8[]> fOutput;
	size_t fRoom = 0;
	size_t fMade = 0;				// the bytes of fOutput the last call made
};

// The filter choices of the ways, each once, in their order.
std::vector<PngFilterChoice> FiltersOf(const DeflateSettings& settings)
{
	std::vector<PngFilterChoice> filters;
	for (const DeflateWay& way : settings.ways) {
		if (std::find(filters.begin(), filters.end(), way.filter)
				== filters.end()) {
			filters.push_back(way.filter);
		}
	}
	return filters;
}

int TrialLevel(const DeflateSettings& settings, const DeflateWay& way)
{
	return settings.trialLevel > 0 ? std::min(way.level, settings.trialLevel)
		: way.level;
}

// Compresses rows first to end into the stripe, by the way whose trial
// is smallest (of equals the first).
bool CompressStripe(const DeflateSettings& settings, int32 first, int32 end,
	bool last, Stripe* stripe, StripeTools* tools)
{
	const std::vector<DeflateWay>& ways = settings.ways;
	size_t rowBytes = 1 + tools->RowLength();
	bool exact = (size_t)(end - first) * rowBytes <= settings.exactTrialBytes;
	int32 tried = 0;
	if (ways.size() > 1) {
		tried = exact ? end - first : std::max<int32>(1,
			(int32)((int64)(end - first) * settings.trialEighths / 8));
	}
	// Room for exactly what each holds, reserved before it is filled: a
	// buffer grown row by row would double, on every thread.
	std::vector<uint8>& filtered = tools->Filtered();
	filtered.clear();
	filtered.reserve((size_t)(end - first) * rowBytes);
	size_t winner = 0;
	if (tried > 0) {
		// Each filter's rows in turn, those of the best way so far kept.
		std::vector<uint8>& trial = tools->Trial();
		trial.reserve((size_t)tried * rowBytes);
		size_t smallest = 0;
		for (PngFilterChoice filter : FiltersOf(settings)) {
			trial.clear();
			tools->Filter(filter, first, first + tried, &trial);
			bool better = false;
			for (size_t i = 0; i < ways.size(); i++) {
				if (ways[i].filter != filter)
					continue;
				size_t length = tools->TrialLength(ways[i],
					exact ? ways[i].level : TrialLevel(settings, ways[i]),
					trial.data(), trial.size());
				if (length == 0) {
					stripe->error = "a compressor failed";
					return false;
				}
				if (smallest == 0 || length < smallest
					|| (length == smallest && i < winner)) {
					smallest = length;
					winner = i;
					better = true;
				}
			}
			if (better)
				filtered.assign(trial.begin(), trial.end());
		}
	}
	const DeflateWay& way = ways[winner];
	tools->Filter(way.filter, first + tried, end, &filtered);
	stripe->adler = libdeflate_adler32(1, filtered.data(), filtered.size());
	stripe->length = filtered.size();
	return tools->Compress(way, filtered.data(), filtered.size(), last,
		&stripe->data, &stripe->error);
}

// The stripes of one zlib stream: compressed on up to threads threads,
// each taking the next stripe left, and handed to the sink in order as
// each is done.
class StripedDeflate {
public:
	StripedDeflate(const PngRowPacker& packer, const DeflateSettings& settings)
		:
		fPacker(packer),
		fSettings(settings),
		fRowsPerStripe(StripeRows(packer.RowLength())),
		fCount((int32)(((int64)packer.Height() + fRowsPerStripe - 1)
			/ fRowsPerStripe)),
		fStripes(fCount)
	{
		// The zlib header opens the first stripe's bytes.
		uint8 header[2] = { 0x78, (uint8)(settings.headerLevel << 6) };
		header[1] += 31 - (header[0] * 256 + header[1]) % 31;
		fStripes[0].data.assign(header, header + 2);
	}

	~StripedDeflate()
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fStop = true;
		}
		fTaken.notify_all();
		for (std::thread& worker : fWorkers)
			worker.join();
	}

	void Start(int threads)
	{
		int wanted = std::min(threads, (int)fCount);
		fAhead = kStripesAhead * std::max(wanted, 1);
		for (int i = 0; i < wanted && wanted > 1; i++) {
			try {
				fWorkers.emplace_back([this] { _Work(); });
			} catch (const std::system_error&) {
				// Fewer threads then; with none Deliver does it all.
				break;
			}
		}
	}

	// Hands each stripe to the sink as it is done, the checksum after the
	// last; false when a stripe failed (error says why) or the sink
	// refused one.
	bool Deliver(const DeflateSink& sink, std::string* error)
	{
		uLong adler = 1;
		StripeTools tools(fPacker);
		for (int32 index = 0; index < fCount; index++) {
			Stripe& stripe = fStripes[index];
			if (fWorkers.empty()) {
				_Compress(index, &tools);
			} else {
				std::unique_lock<std::mutex> guard(fLock);
				fFinished.wait(guard, [&] { return stripe.done; });
			}
			if (!stripe.error.empty()) {
				*error = stripe.error;
				return false;
			}
			adler = adler32_combine(adler, stripe.adler, stripe.length);
			if (index == fCount - 1)
				Put32(&stripe.data, (uint32)adler);
			if (!sink(stripe.data.data(), stripe.data.size()))
				return false;
			std::vector<uint8>().swap(stripe.data);
			{
				std::lock_guard<std::mutex> guard(fLock);
				fDelivered = index + 1;
			}
			fTaken.notify_all();
		}
		return true;
	}

private:
	void _Work()
	{
		StripeTools tools(fPacker);
		for (int32 index = fNext++; index < fCount; index = fNext++) {
			{
				std::unique_lock<std::mutex> guard(fLock);
				fTaken.wait(guard, [&] {
					return fStop || index < fDelivered + fAhead; });
				if (fStop)
					return;
			}
			_Compress(index, &tools);
			std::lock_guard<std::mutex> guard(fLock);
			fStripes[index].done = true;
			fFinished.notify_all();
		}
	}

	void _Compress(int32 index, StripeTools* tools)
	{
		int32 first = index * fRowsPerStripe;
		int32 end = (int32)std::min<int64>(fPacker.Height(),
			(int64)first + fRowsPerStripe);
		CompressStripe(fSettings, first, end, index == fCount - 1,
			&fStripes[index], tools);
	}

	const PngRowPacker& fPacker;
	const DeflateSettings& fSettings;
	int32 fRowsPerStripe;
	int32 fCount;
	std::vector<Stripe> fStripes;
	std::mutex fLock;
	std::condition_variable fFinished;
	std::condition_variable fTaken;
	std::atomic<int32> fNext{ 0 };
	int32 fDelivered = 0;
	int32 fAhead = kStripesAhead;
	bool fStop = false;
	std::vector<std::thread> fWorkers;
};

// The data compressed by the way as one zlib stream, its header and
// checksum included, into out; false when the compressor fails.
bool ZlibStream(const DeflateWay& way, const std::vector<uint8>& data,
	std::vector<uint8>* out)
{
	out->clear();
	if (way.engine == kEngineLibdeflate) {
		libdeflate_compressor* compressor
			= libdeflate_alloc_compressor(way.level);
		if (compressor == NULL)
			return false;
		out->resize(libdeflate_zlib_compress_bound(compressor, data.size()));
		out->resize(libdeflate_zlib_compress(compressor, data.data(),
			data.size(), out->data(), out->size()));
		libdeflate_free_compressor(compressor);
		return !out->empty();
	}
	z_stream stream;
	if (!ZlibStart(way, 15, &stream))
		return false;
	// avail_in and avail_out are 32 bits: a large picture goes in parts.
	const size_t kPart = 1 << 30;
	size_t at = 0;
	int result = Z_OK;
	while (result == Z_OK) {
		size_t input = std::min(kPart, data.size() - at);
		bool end = at + input == data.size();
		size_t made = out->size();
		out->resize(made + deflateBound(&stream, input) + 16);
		stream.next_in = const_cast<Bytef*>(data.data() + at);
		stream.avail_in = (uInt)input;
		stream.next_out = out->data() + made;
		stream.avail_out = (uInt)(out->size() - made);
		result = deflate(&stream, end ? Z_FINISH : Z_FULL_FLUSH);
		out->resize(out->size() - stream.avail_out);
		if (stream.avail_in != 0)
			result = Z_BUF_ERROR;
		else if (end && result == Z_OK)
			result = Z_BUF_ERROR;
		at += input;
	}
	deflateEnd(&stream);
	return result == Z_STREAM_END;
}

// Filtered data of more than this tries each whole way on a sample first.
const size_t kWholeBytes = 4 * kStripeBytes;

// Where a large picture tries the whole ways first: the stripe in its
// middle, which tells more of the picture than its first rows (often a
// plain border), and what the stripes made of it. (A part of the stripe
// against its share of the stripe's bytes tells too little: the
// photo's JPEG passes there, and then takes six times as long.)
struct WholeSample {
	int32 first = 0;
	int32 end = 0;			// 0: no sample, every way goes on
	size_t bytes = 0;
};

// The whole ways of one filter, tried on one thread: the picture is
// filtered once for them all.
struct WholeTrial {
	explicit WholeTrial(PngFilterChoice choice) : filter(choice) {}

	// Keeps the smallest stream of the ways; those that do not beat the
	// stripes on the sample are not tried on the whole.
	void Run(const PngRowPacker& packer, const WholeSample& sample)
	{
		StripeTools tools(packer);
		std::vector<uint8> filtered;
		std::vector<uint8> stream;
		if (sample.end > 0) {
			tools.Filter(filter, sample.first, sample.end, &filtered);
			std::vector<DeflateWay> going;
			for (const DeflateWay& way : ways) {
				if (!ZlibStream(way, filtered, &stream)) {
					failed = true;
					return;
				}
				if (stream.size() < sample.bytes)
					going.push_back(way);
			}
			ways.swap(going);
			if (ways.empty())
				return;
			filtered.clear();
		}
		tools.Filter(filter, 0, packer.Height(), &filtered);
		for (const DeflateWay& way : ways) {
			if (!ZlibStream(way, filtered, &stream)) {
				failed = true;
				return;
			}
			if (smallest.empty() || stream.size() < smallest.size())
				smallest.swap(stream);
		}
	}

	PngFilterChoice filter;
	std::vector<DeflateWay> ways;
	std::vector<uint8> smallest;
	bool failed = false;
};

// The whole ways' smallest stream, if it is smaller than the striped
// one, into striped: the filters tried on up to threads threads at once.
// ends has where each stripe's bytes end. False when a compressor fails.
bool TryWhole(const PngRowPacker& packer, const DeflateSettings& settings,
	int threads, const std::vector<size_t>& ends, std::vector<uint8>* striped)
{
	std::vector<WholeTrial> trials;
	for (const DeflateWay& way : settings.wholeWays) {
		auto same = std::find_if(trials.begin(), trials.end(),
			[&](const WholeTrial& trial) { return trial.filter == way.filter; });
		if (same == trials.end()) {
			trials.emplace_back(way.filter);
			same = trials.end() - 1;
		}
		same->ways.push_back(way);
	}
	WholeSample sample;
	size_t stripes = ends.size();
	if ((size_t)packer.Height() * (1 + packer.RowLength()) > kWholeBytes
			&& stripes > 3) {
		int32 rows = StripeRows(packer.RowLength());
		size_t at = stripes / 2;
		sample.first = (int32)at * rows;
		sample.end = sample.first + rows;
		sample.bytes = ends[at] - ends[at - 1];
	}
	std::vector<std::thread> workers;
	size_t next = 0;
	for (; next + 1 < trials.size() && (int)workers.size() + 1 < threads;
			next++) {
		WholeTrial* trial = &trials[next];
		try {
			workers.emplace_back([&packer, &sample, trial] {
				trial->Run(packer, sample); });
		} catch (const std::system_error&) {
			break;
		}
	}
	for (; next < trials.size(); next++)
		trials[next].Run(packer, sample);
	for (std::thread& worker : workers)
		worker.join();
	for (WholeTrial& trial : trials) {
		if (trial.failed)
			return false;
		if (!trial.smallest.empty()
				&& trial.smallest.size() < striped->size()) {
			striped->swap(trial.smallest);
		}
	}
	return true;
}

}	// namespace


int32 StripeRows(size_t rowLength)
{
	return (int32)std::max<size_t>(1, kStripeBytes / (1 + rowLength));
}

bool DeflateRows(const PngRowPacker& packer, const DeflateSettings& settings,
	int threads, const DeflateSink& sink, std::string* error)
{
	if (settings.ways.empty()) {
		*error = "no way to compress";
		return false;
	}
	StripedDeflate stripes(packer, settings);
	stripes.Start(threads);
	if (settings.wholeWays.empty())
		return stripes.Deliver(sink, error);
	std::vector<uint8> stream;
	std::vector<size_t> ends;
	bool delivered = stripes.Deliver([&](const uint8* data, size_t length) {
		stream.insert(stream.end(), data, data + length);
		ends.push_back(stream.size());
		return true;
	}, error);
	if (!delivered)
		return false;
	if (!TryWhole(packer, settings, threads, ends, &stream)) {
		*error = "a compressor failed";
		return false;
	}
	return sink(stream.data(), stream.size());
}
