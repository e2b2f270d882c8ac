// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngDeflate.h"

#include "PngChunks.h"

#include <libdeflate.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const size_t kStripeBytes = 256 * 1024;
// Deflate's window: the dictionary that primes each stripe after the first.
const size_t kWindow = 32768;
// Filtered bytes handed to zlib at a time.
const size_t kBatchBytes = 64 * 1024;
// Room kept free in the output before each call to deflate (more than the
// six bytes a flush marker needs).
const size_t kOutputRoom = 64 * 1024;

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

// The rows of a packer, filtered one after another from a starting row.
class RowFilter {
public:
	RowFilter(const PngRowPacker& packer, PngFilterChoice choice)
		:
		fPacker(packer),
		fChoice(choice),
		fLength(packer.RowLength()),
		fStep(PngPixelBytes(packer.Form())),
		fPrevious(fLength),
		fCurrent(fLength),
		fFiltered(1 + fLength),
		fNext(0)
	{
	}

	void Start(int32 y)
	{
		fNext = y;
		if (y > 0)
			fPacker.Pack(y - 1, fPrevious.data());
		else
			std::fill(fPrevious.begin(), fPrevious.end(), 0);
	}

	// The next row, its filter type byte first: 1 + RowLength() bytes.
	const uint8* Next()
	{
		fPacker.Pack(fNext++, fCurrent.data());
		const uint8* row;
		if (fChoice == kFilterNone) {
			fFiltered[0] = 0;
			memcpy(fFiltered.data() + 1, fCurrent.data(), fLength);
			row = fFiltered.data();
		} else {
			row = _Adaptive();
		}
		fPrevious.swap(fCurrent);
		return row;
	}

private:
	// The filter type of the row, by the sum of its bytes taken as signed;
	// each sum is a loop of its own, simple enough for the compiler to
	// vectorise.
	int _ChooseType(const uint8* current, const uint8* previous) const
	{
		size_t step = fStep;
		size_t length = fLength;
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

	const uint8* _Adaptive()
	{
		const uint8* current = fCurrent.data();
		const uint8* previous = fPrevious.data();
		size_t step = fStep;
		size_t length = fLength;
		size_t head = std::min(step, length);
		int type = _ChooseType(current, previous);
		uint8* out = fFiltered.data();
		out[0] = (uint8)type;
		out++;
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
		return out - 1;
	}

	const PngRowPacker& fPacker;
	PngFilterChoice fChoice;
	size_t fLength;
	size_t fStep;
	std::vector<uint8> fPrevious;
	std::vector<uint8> fCurrent;
	std::vector<uint8> fFiltered;	// the filter type, then the row
	int32 fNext;
};

// One stripe's share of the zlib stream.
struct Stripe {
	std::vector<uint8> data;
	size_t used = 0;
	uLong adler = 1;
	uLong length = 0;		// the filtered bytes it compresses
	bool done = false;
	std::string error;		// when it failed
};

uint8 HeaderLevel(const DeflateSettings& settings)
{
	if (settings.level < 2 || settings.strategy >= Z_HUFFMAN_ONLY)
		return 0;
	if (settings.level < 6)
		return 1;
	return settings.level == 6 ? 2 : 3;
}

class StripeCompressor {
public:
	StripeCompressor(const DeflateSettings& settings, Stripe* stripe)
		: fStripe(stripe), fOpen(false)
	{
		memset(&fStream, 0, sizeof(fStream));
		fOpen = deflateInit2(&fStream, settings.level, Z_DEFLATED, -15,
			settings.memLevel, settings.strategy) == Z_OK;
	}

	~StripeCompressor()
	{
		if (fOpen)
			deflateEnd(&fStream);
	}

	bool IsOpen() const { return fOpen; }

	bool SetDictionary(const uint8* data, size_t length)
	{
		return deflateSetDictionary(&fStream, data, (uInt)length) == Z_OK;
	}

	bool Compress(const uint8* data, size_t length, int flush)
	{
		fStripe->adler = adler32(fStripe->adler, data, (uInt)length);
		fStripe->length += length;
		fStream.next_in = const_cast<Bytef*>(data);
		fStream.avail_in = (uInt)length;
		std::vector<uint8>& out = fStripe->data;
		for (;;) {
			if (out.size() - fStripe->used < kOutputRoom)
				out.resize(fStripe->used + std::max(kOutputRoom, length / 2));
			fStream.next_out = out.data() + fStripe->used;
			fStream.avail_out = (uInt)(out.size() - fStripe->used);
			int result = deflate(&fStream, flush);
			fStripe->used = out.size() - fStream.avail_out;
			if (result == Z_STREAM_ERROR)
				return false;
			if (fStream.avail_out != 0
				&& (flush != Z_FINISH || result == Z_STREAM_END)) {
				return true;
			}
		}
	}

private:
	Stripe* fStripe;
	z_stream fStream;
	bool fOpen;
};

bool CompressStripe(const PngRowPacker& packer,
	const DeflateSettings& settings, int32 first, int32 end, bool last,
	Stripe* stripe)
{
	StripeCompressor compressor(settings, stripe);
	if (!compressor.IsOpen()) {
		stripe->error = "zlib could not start";
		return false;
	}
	RowFilter filter(packer, settings.filter);
	size_t rowSize = 1 + packer.RowLength();

	// The rows before the stripe, filtered as they are where they lie,
	// prime the window: the stream then reads on as if never cut.
	int32 primingRows = (int32)std::min<size_t>(first,
		(kWindow + rowSize - 1) / rowSize);
	filter.Start(first - primingRows);
	std::vector<uint8> batch;
	batch.reserve(std::max(kBatchBytes, rowSize) + rowSize);
	for (int32 y = 0; y < primingRows; y++) {
		const uint8* row = filter.Next();
		batch.insert(batch.end(), row, row + rowSize);
	}
	if (!batch.empty()) {
		size_t take = std::min(kWindow, batch.size());
		if (!compressor.SetDictionary(batch.data() + batch.size() - take,
				take)) {
			stripe->error = "zlib refused the dictionary";
			return false;
		}
		batch.clear();
	}

	for (int32 y = first; y < end; y++) {
		const uint8* row = filter.Next();
		batch.insert(batch.end(), row, row + rowSize);
		bool final = y == end - 1;
		if (batch.size() < kBatchBytes && !final)
			continue;
		int flush = !final ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
		if (!compressor.Compress(batch.data(), batch.size(), flush)) {
			stripe->error = "zlib failed";
			return false;
		}
		batch.clear();
	}
	stripe->data.resize(stripe->used);
	return true;
}

// libdeflate ends every stream it makes with a final block. To go on with
// the next stripe, that block's final bit is cleared and an empty stored
// block, zlib's sync flush marker, brings the stream to a byte boundary.
// Where the last block starts is found by inflating the stripe with zlib,
// which stops at each block boundary.
bool OpenEnding(std::vector<uint8>* data)
{
	z_stream stream;
	memset(&stream, 0, sizeof(stream));
	if (inflateInit2(&stream, -15) != Z_OK)
		return false;
	uint8 scratch[16384];
	stream.next_in = data->data();
	stream.avail_in = (uInt)data->size();
	uint64 lastStart = 0;
	uint64 end = 0;
	bool ended = false;
	while (!ended) {
		stream.next_out = scratch;
		stream.avail_out = sizeof(scratch);
		int result = inflate(&stream, Z_BLOCK);
		// data_type: the bits inflate holds but has not used, plus 64 once
		// it has read the final block's header, plus 128 at a boundary.
		uint64 bit = (uint64)(data->size() - stream.avail_in) * 8
			- (stream.data_type & 63);
		bool boundary = (stream.data_type & 128) != 0;
		bool final = (stream.data_type & 64) != 0;
		if (boundary && !final)
			lastStart = bit;
		if (boundary && final) {
			end = bit;
			ended = true;
		}
		if (!ended && (result == Z_STREAM_END || (result != Z_OK
				&& result != Z_BUF_ERROR) || (result == Z_BUF_ERROR
				&& stream.avail_in == 0))) {
			inflateEnd(&stream);
			return false;
		}
	}
	inflateEnd(&stream);

	(*data)[lastStart / 8] &= (uint8)~(1 << (lastStart % 8));
	// Three zero bits (not final, stored), zeros to the byte boundary,
	// then a length of 0 and its complement.
	size_t length = (size_t)((end + 3 + 7) / 8);
	data->resize(length, 0);
	if (end % 8 != 0 && end / 8 < length)
		(*data)[end / 8] &= (uint8)((1 << (end % 8)) - 1);
	data->insert(data->end(), { 0x00, 0x00, 0xFF, 0xFF });
	return true;
}

// The tools one thread reuses from stripe to stripe.
struct StripeTools {
	~StripeTools()
	{
		if (compressor != NULL)
			libdeflate_free_compressor(compressor);
	}

	libdeflate_compressor* compressor = NULL;
	std::vector<uint8> input;
	// libdeflate's output, as large as it may need; the stripe keeps only
	// what it made.
	std::vector<uint8> output;
};

// A stripe compressed by libdeflate on its own, without the rows before
// it (libdeflate takes no dictionary): faster than zlib for the bytes.
bool CompressStripeAlone(const PngRowPacker& packer,
	const DeflateSettings& settings, int32 first, int32 end, bool last,
	Stripe* stripe, StripeTools* tools)
{
	if (tools->compressor == NULL) {
		tools->compressor = libdeflate_alloc_compressor(settings.level);
		if (tools->compressor == NULL) {
			stripe->error = "libdeflate could not start";
			return false;
		}
	}
	size_t rowSize = 1 + packer.RowLength();
	tools->input.resize((size_t)(end - first) * rowSize);
	RowFilter filter(packer, settings.filter);
	filter.Start(first);
	for (int32 y = first; y < end; y++)
		memcpy(tools->input.data() + (size_t)(y - first) * rowSize,
			filter.Next(), rowSize);
	stripe->adler = adler32(stripe->adler, tools->input.data(),
		(uInt)tools->input.size());
	stripe->length = tools->input.size();

	std::vector<uint8>& output = tools->output;
	output.resize(libdeflate_deflate_compress_bound(tools->compressor,
		tools->input.size()));
	size_t made = libdeflate_deflate_compress(tools->compressor,
		tools->input.data(), tools->input.size(), output.data(),
		output.size());
	if (made == 0) {
		stripe->error = "libdeflate failed";
		return false;
	}
	output.resize(made);
	if (!last && !OpenEnding(&output)) {
		stripe->error = "the stripe could not be joined";
		return false;
	}
	stripe->data.resize(stripe->used);
	stripe->data.insert(stripe->data.end(), output.begin(), output.end());
	stripe->used = stripe->data.size();
	return true;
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
		uint8 header[2] = { 0x78, (uint8)(HeaderLevel(settings) << 6) };
		header[1] += 31 - (header[0] * 256 + header[1]) % 31;
		fStripes[0].data.assign(header, header + 2);
		fStripes[0].used = 2;
	}

	~StripedDeflate()
	{
		fStop = true;
		for (std::thread& worker : fWorkers)
			worker.join();
	}

	void Start(int threads)
	{
		int wanted = std::min(threads, (int)fCount);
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
		StripeTools tools;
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
		}
		return true;
	}

private:
	void _Work()
	{
		StripeTools tools;
		for (int32 index = fNext++; index < fCount && !fStop;
				index = fNext++) {
			_Compress(index, &tools);
			std::lock_guard<std::mutex> guard(fLock);
			fStripes[index].done = true;
			fFinished.notify_all();
		}
	}

	bool _Compress(int32 index, StripeTools* tools)
	{
		int32 first = index * fRowsPerStripe;
		int32 end = (int32)std::min<int64>(fPacker.Height(),
			(int64)first + fRowsPerStripe);
		bool last = index == fCount - 1;
		if (fSettings.engine == kEngineLibdeflate) {
			return CompressStripeAlone(fPacker, fSettings, first, end, last,
				&fStripes[index], tools);
		}
		return CompressStripe(fPacker, fSettings, first, end, last,
			&fStripes[index]);
	}

	const PngRowPacker& fPacker;
	const DeflateSettings& fSettings;
	int32 fRowsPerStripe;
	int32 fCount;
	std::vector<Stripe> fStripes;
	std::mutex fLock;
	std::condition_variable fFinished;
	std::atomic<int32> fNext{ 0 };
	std::atomic<bool> fStop{ false };
	std::vector<std::thread> fWorkers;
};

}	// namespace


int32 StripeRows(size_t rowLength)
{
	return (int32)std::max<size_t>(1, kStripeBytes / (1 + rowLength));
}

bool DeflateRows(const PngRowPacker& packer, const DeflateSettings& settings,
	int threads, const DeflateSink& sink, std::string* error)
{
	StripedDeflate stripes(packer, settings);
	stripes.Start(threads);
	return stripes.Deliver(sink, error);
}
