// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngDeflate.h"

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

// Turns a picture's rows into one zlib stream by cutting them into stripes that are compressed
// separately. DeflateRows hands stripe numbers to worker threads, or does the stripes itself when
// it has none. For each stripe, CompressStripe draws filtered rows from a RowFilter and feeds them
// in batches to a StripeCompressor, which adds raw deflate data to the Stripe. The calling thread
// takes the stripes in index order, combines their checksums and passes their bytes to the sink.
// zlib runs without its own wrapper, so the stream's header and checksum are added in DeflateRows.
const size_t kStripeBytes = 1 << 20;
// Deflate's window: the dictionary that primes each stripe after the first.
const size_t kWindow = 32768;
// Filtered bytes handed to zlib at a time.
const size_t kBatchBytes = 64 * 1024;
// Room kept free in the output before each call to deflate (more than the
// six bytes a flush marker needs).
const size_t kOutputRoom = 64 * 1024;

// The arguments are ints because the estimate can fall below 0 or pass 255. Ties go to left, then
// up, as a PNG decoder resolves them, so both comparisons must stay <=. For 100, 120 and 110 the
// estimate is 110 and the distances are 10, 10 and 0, so upLeft is returned.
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
		fCandidates(choice == kFilterAdaptive ? 5 : 1,
			std::vector<uint8>(1 + fLength)),
		fNext(0)
	{
	}

	// Filtering can start at any row because the row above is packed afresh; above row 0 PNG takes
	// zeros.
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
			fCandidates[0][0] = 0;
			memcpy(fCandidates[0].data() + 1, fCurrent.data(), fLength);
			row = fCandidates[0].data();
		} else {
			row = _Adaptive();
		}
		// The row just packed becomes the one above the next. The returned row lies in
		// fCandidates, so the swap leaves it alone, but the next call overwrites it.
		fPrevious.swap(fCurrent);
		return row;
	}

private:
	const uint8* _Adaptive()
	{
		const uint8* current = fCurrent.data();
		const uint8* previous = fPrevious.data();
		size_t step = fStep;
		size_t length = fLength;
		uint8* out[5];
		for (int type = 0; type < 5; type++) {
			out[type] = fCandidates[type].data() + 1;
			out[type][-1] = (uint8)type;
		}
		memcpy(out[0], current, length);
		// The first pixel has no left neighbour: left and upLeft count as 0, which leaves half of
		// up for type 3 and up itself for type 4.
		for (size_t i = 0; i < step && i < length; i++) {
			out[1][i] = current[i];
			out[2][i] = current[i] - previous[i];
			out[3][i] = current[i] - previous[i] / 2;
			out[4][i] = current[i] - previous[i];
		}
		for (size_t i = step; i < length; i++) {
			int left = current[i - step];
			int up = previous[i];
			out[1][i] = current[i] - left;
			out[2][i] = current[i] - up;
			out[3][i] = current[i] - ((left + up) >> 1);
			out[4][i] = current[i] - Paeth(left, up, previous[i - step]);
		}

		// Read as signed, a byte of 255 counts as 1, not 255. The strict comparison below gives a
		// tie to the lower type.
		uint64 best = UINT64_MAX;
		const uint8* bestRow = NULL;
		for (int type = 0; type < 5; type++) {
			uint64 sum = 0;
			for (size_t i = 0; i < length; i++)
				sum += abs((int8)out[type][i]);
			if (sum < best) {
				best = sum;
				bestRow = out[type] - 1;
			}
		}
		return bestRow;
	}

	const PngRowPacker& fPacker;
	PngFilterChoice fChoice;
	size_t fLength;
	size_t fStep;
	std::vector<uint8> fPrevious;
	std::vector<uint8> fCurrent;
	std::vector<std::vector<uint8>> fCandidates;
	int32 fNext;
};

// One stripe's share of the zlib stream.
struct Stripe {
	std::vector<uint8> data;
	// The bytes of data that hold output; until the stripe is complete, what lies beyond is room
	// for deflate.
	size_t used = 0;
	uLong adler = 1;
	uLong length = 0;		// the filtered bytes it compresses
	bool done = false;
	std::string error;		// when it failed
};

// Follows the thresholds zlib uses for the level bits of its own header. They only inform: a
// decoder does not need them.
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
		// Negative window bits ask for raw deflate with a 32 KiB window, with no header or trailer
		// between stripes.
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

	// Takes in all of data before it returns true. Checksum and length count the filtered input,
	// as the zlib trailer requires, and leave out the dictionary.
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
			// Set anew on each turn, since the resize may have moved the buffer.
			fStream.next_out = out.data() + fStripe->used;
			fStream.avail_out = (uInt)(out.size() - fStripe->used);
			int result = deflate(&fStream, flush);
			fStripe->used = out.size() - fStream.avail_out;
			if (result == Z_STREAM_ERROR)
				return false;
			// Output space left over means deflate holds nothing more back for this call; Z_FINISH
			// must also have reached the end of the stream.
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
		// Whole rows are filtered but only the last 32768 bytes kept: with 4001-byte rows, nine
		// rows give 36009 bytes and the first 3241 are dropped.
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
		// A sync flush ends the stripe on a byte boundary without a final block, so the next can
		// follow directly. Only the last stripe may finish the stream.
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

void PutBigEndian32(std::vector<uint8>* out, uint32 value)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out->push_back((uint8)(value >> shift));
}

}	// namespace


// A row length of 4000 gives 1048576 / 4001 = 262 rows; a row longer than a stripe still gets a
// stripe of its own.
int32 StripeRows(size_t rowLength)
{
	return (int32)std::max<size_t>(1, kStripeBytes / (1 + rowLength));
}

bool DeflateRows(const PngRowPacker& packer, const DeflateSettings& settings,
	int threads, const DeflateSink& sink, std::string* error)
{
	int32 height = packer.Height();
	int32 rowsPerStripe = StripeRows(packer.RowLength());
	int32 count = (int32)(((int64)height + rowsPerStripe - 1) / rowsPerStripe);
	std::vector<Stripe> stripes(count);
	// The zlib header opens the first stripe's bytes.
	uint8 header[2] = { 0x78, (uint8)(HeaderLevel(settings) << 6) };
	// The two header bytes, read as one number, must be a multiple of 31. At level 7 they start as
	// 30912, remainder 5, so 26 is added and the second byte becomes 218.
	header[1] += 31 - (header[0] * 256 + header[1]) % 31;
	stripes[0].data.assign(header, header + 2);
	stripes[0].used = 2;

	auto compress = [&](int32 index) {
		int32 first = index * rowsPerStripe;
		int32 end = (int32)std::min<int64>(height, (int64)first + rowsPerStripe);
		return CompressStripe(packer, settings, first, end, index == count - 1,
			&stripes[index]);
	};

	std::mutex lock;
	std::condition_variable finished;
	std::atomic<int32> next(0);
	std::atomic<bool> stop(false);
	auto work = [&]() {
		for (int32 index = next++; index < count && !stop; index = next++) {
			compress(index);
			// Setting done under the lock keeps the waiting thread from missing the notice and
			// makes the stripe's data and error visible to it.
			std::lock_guard<std::mutex> guard(lock);
			stripes[index].done = true;
			finished.notify_all();
		}
	};

	std::vector<std::thread> workers;
	int wanted = std::min(threads, (int)count);
	for (int i = 0; i < wanted && wanted > 1; i++) {
		try {
			workers.emplace_back(work);
		} catch (const std::system_error&) {
			// Fewer threads then; with none the loop below does it all.
			break;
		}
	}

	bool ok = true;
	uLong adler = 1;
	for (int32 index = 0; index < count && ok; index++) {
		Stripe& stripe = stripes[index];
		if (workers.empty()) {
			compress(index);
		} else {
			std::unique_lock<std::mutex> guard(lock);
			finished.wait(guard, [&] { return stripe.done; });
		}
		if (!stripe.error.empty()) {
			*error = stripe.error;
			ok = false;
			break;
		}
		// Joins the checksums as if the rows had been summed in one run, which needs the second
		// part's length and the stripes in order.
		adler = adler32_combine(adler, stripe.adler, stripe.length);
		if (index == count - 1)
			PutBigEndian32(&stripe.data, (uint32)adler);
		ok = sink(stripe.data.data(), stripe.data.size());
		// The swap gives the memory back at once; clear would keep the capacity.
		std::vector<uint8>().swap(stripe.data);
	}
	// Reached on failure too: workers finish the stripe in hand and take no more. They must be
	// joined before the locals they refer to go away.
	stop = true;
	for (std::thread& worker : workers)
		worker.join();
	return ok;
}
