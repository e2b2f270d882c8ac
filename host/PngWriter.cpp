// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngWriter.h"

#include "PngDeflate.h"
#include "PngForm.h"
#include "Streams.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What libmng's pixels are: corrected for a display of gamma 2.2, a pure
// power law, which gAMA states as 1/2.2 times 100000.
const uint32 kDisplayGamma = 45455;
// IDAT data beyond this is cut into several chunks (PNG allows 2^31 - 1).
const size_t kMaxChunkData = 1 << 30;

const uint8 kSignature[8] = { 137, 'P', 'N', 'G', '\r', '\n', 26, '\n' };

// PNG stores numbers high byte first; the shifts do so on any host. 45455 becomes 0, 0, 177, 143.
void PutBigEndian32(uint8* out, uint32 value)
{
	out[0] = (uint8)(value >> 24);
	out[1] = (uint8)(value >> 16);
	out[2] = (uint8)(value >> 8);
	out[3] = (uint8)value;
}

// Writes the chunks, remembering the first failed write.
class ChunkWriter {
public:
	explicit ChunkWriter(BDataIO* destination)
		: fDestination(destination), fStatus(B_OK) {}

	status_t Status() const { return fStatus; }

	// After a failed write nothing more is sent, so calls can be chained and Status still gives
	// the first failure.
	bool Put(const uint8* data, size_t length)
	{
		if (fStatus == B_OK)
			fStatus = WriteAll(fDestination, data, length);
		return fStatus == B_OK;
	}

	// The checksum covers the type and the data but not the length. The length must fit PNG's 31
	// bits, which ImageData ensures by cutting its data.
	bool Chunk(const char type[4], const uint8* data, size_t length)
	{
		uint8 head[8];
		PutBigEndian32(head, (uint32)length);
		memcpy(head + 4, type, 4);
		uLong crc = crc32(0, head + 4, 4);
		// crc32 with no data would give its starting value instead.
		if (length > 0)
			crc = crc32(crc, data, (uInt)length);
		uint8 tail[4];
		PutBigEndian32(tail, (uint32)crc);
		return Put(head, 8) && (length == 0 || Put(data, length))
			&& Put(tail, 4);
	}

	bool Chunk(const char type[4], const std::vector<uint8>& data)
	{
		return Chunk(type, data.data(), data.size());
	}

	// The IDAT data, in chunks of at most kMaxChunkData bytes.
	bool ImageData(const uint8* data, size_t length)
	{
		// The body runs at least once, so empty data still gives one empty chunk. 2.5 GiB would
		// give two chunks of 1 GiB and one of half that.
		do {
			size_t piece = length < kMaxChunkData ? length : kMaxChunkData;
			if (!Chunk("IDAT", data, piece))
				return false;
			data += piece;
			length -= piece;
		} while (length > 0);
		return true;
	}

private:
	BDataIO* fDestination;
	status_t fStatus;
};

void Put16(std::vector<uint8>* out, uint16 value)
{
	out->push_back((uint8)(value >> 8));
	out->push_back((uint8)value);
}

void Put32(std::vector<uint8>* out, uint32 value)
{
	uint8 bytes[4];
	PutBigEndian32(bytes, value);
	out->insert(out->end(), bytes, bytes + 4);
}

// The order matters: PNG wants gAMA before PLTE, and tRNS after PLTE but before the image data.
bool WriteHeaderChunks(const BitmapStream& stream, const PngForm& form,
	ChunkWriter* writer)
{
	std::vector<uint8> header;
	Put32(&header, (uint32)stream.width);
	Put32(&header, (uint32)stream.height);
	// The zeros are the compression method, the filter method and no interlacing.
	header.insert(header.end(), { form.bitDepth, form.colourType, 0, 0, 0 });
	std::vector<uint8> gamma;
	Put32(&gamma, kDisplayGamma);
	if (!writer->Put(kSignature, sizeof(kSignature))
		|| !writer->Chunk("IHDR", header) || !writer->Chunk("gAMA", gamma)) {
		return false;
	}

	std::vector<uint8> transparency;
	if (form.colourType == kPngPalette) {
		std::vector<uint8> palette;
		for (CanvasPixel entry : form.palette) {
			// An entry holds alpha in its top byte, then red, green and blue; PLTE takes only the
			// three colours.
			palette.insert(palette.end(), { (uint8)(entry >> 16),
				(uint8)(entry >> 8), (uint8)entry });
		}
		if (!writer->Chunk("PLTE", palette))
			return false;
		// tRNS may stop early, and entries past its end are opaque. This relies on the translucent
		// entries standing first in the palette.
		for (size_t i = 0; i < form.translucentEntries; i++)
			transparency.push_back((uint8)(form.palette[i] >> 24));
	} else if (form.hasKey) {
		// The key is one 16-bit value per sample, whatever the bit depth: six bytes for RGB, two
		// for grey.
		int samples = form.colourType == kPngRGB ? 3 : 1;
		for (int i = 0; i < samples; i++)
			Put16(&transparency, form.key[i]);
	}
	return transparency.empty() || writer->Chunk("tRNS", transparency);
}

// How a level compresses: one way for fast and default; for best several
// tries, of which the smallest is kept.
std::vector<DeflateSettings> Tries(const PngForm& form,
	PngCompression compression)
{
	DeflateSettings settings;
	// Palette indices and packed samples are no numbers to predict.
	bool predictable = form.colourType != kPngPalette && form.bitDepth == 8;
	settings.filter = predictable ? kFilterAdaptive : kFilterNone;
	switch (compression) {
		case kCompressionFast:
			settings.engine = kEngineLibdeflate;
			settings.level = 7;
			return { settings };
		case kCompressionDefault:
			return { settings };
		case kCompressionBest:
			break;
	}
	// Both filters are tried here whatever the form, replacing the choice made above. The order
	// counts, since WritePng keeps the first of equally small results.
	std::vector<DeflateSettings> tries;
	settings.level = 9;
	for (PngFilterChoice filter : { kFilterAdaptive, kFilterNone }) {
		for (int strategy : { Z_FILTERED, Z_DEFAULT_STRATEGY }) {
			settings.filter = filter;
			settings.strategy = strategy;
			tries.push_back(settings);
		}
	}
	return tries;
}

typedef std::vector<std::vector<uint8>> Pieces;

size_t TotalLength(const Pieces& pieces)
{
	size_t total = 0;
	for (const std::vector<uint8>& piece : pieces)
		total += piece.size();
	return total;
}

}	// namespace


// The match is exact, case included; for other text *compression is left as it was.
bool ParsePngCompression(const char* text, PngCompression* compression)
{
	if (strcmp(text, "fast") == 0)
		*compression = kCompressionFast;
	else if (strcmp(text, "default") == 0)
		*compression = kCompressionDefault;
	else if (strcmp(text, "best") == 0)
		*compression = kCompressionBest;
	else
		return false;
	return true;
}

bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus, const PngSettings& settings)
{
	// hardware_concurrency may return 0 when the count is unknown; DeflateRows then starts no
	// workers and compresses on the calling thread.
	int threads = settings.threads > 0 ? settings.threads
		: (int)std::thread::hardware_concurrency();
	PngForm form = ChoosePngForm(stream, threads);
	PngRowPacker packer(stream, form);
	std::vector<DeflateSettings> tries = Tries(form, settings.compression);

	ChunkWriter writer(destination);
	bool written;
	if (tries.size() == 1) {
		// Straight to the destination, each stripe as it is done.
		written = WriteHeaderChunks(stream, form, &writer)
			&& DeflateRows(packer, tries[0], threads,
				[&](const uint8* data, size_t length) {
					return writer.ImageData(data, length);
				}, error);
	} else {
		// The tries at once, the threads shared out among them; the
		// smallest is kept, the first of equals.
		std::vector<Pieces> results(tries.size());
		std::vector<std::string> errors(tries.size());
		// Elements are char because the runners set them at the same time: vector<bool> packs
		// several flags into one byte, and such writes would race.
		std::vector<char> compressed(tries.size(), false);
		// With 16 threads and four tries each try gets 4; with fewer threads than tries the
		// division gives 0, so 1 is the least.
		int share = std::max(1, threads / (int)tries.size());
		auto run = [&](size_t i) {
			compressed[i] = DeflateRows(packer, tries[i], share,
				[&results, i](const uint8* data, size_t length) {
					results[i].emplace_back(data, data + length);
					return true;
				}, &errors[i]);
		};
		std::vector<std::thread> runners;
		for (size_t i = 1; i < tries.size() && threads > 1; i++) {
			try {
				runners.emplace_back(run, i);
			} catch (const std::system_error&) {
				break;
			}
		}
		// The calling thread takes try 0 itself. If only tries 1 and 2 got a runner, the loop
		// below does try 3 here afterwards.
		run(0);
		for (size_t i = runners.size() + 1; i < tries.size(); i++)
			run(i);
		for (std::thread& runner : runners)
			runner.join();

		// One failed try fails the whole picture. Each try is checked before its length is
		// compared, so smallest refers to a try that succeeded.
		size_t smallest = 0;
		for (size_t i = 0; i < tries.size(); i++) {
			if (!compressed[i]) {
				*error = errors[i];
				return false;
			}
			if (TotalLength(results[i]) < TotalLength(results[smallest]))
				smallest = i;
		}
		const Pieces& pieces = results[smallest];
		// Nothing reaches the destination before this point, so a failure in zlib leaves it
		// without a partial picture. The price is that the output of all the tries is held in
		// memory at once.
		written = WriteHeaderChunks(stream, form, &writer);
		for (size_t i = 0; i < pieces.size() && written; i++)
			written = writer.ImageData(pieces[i].data(), pieces[i].size());
	}
	written = written && writer.Chunk("IEND", NULL, 0);
	if (written)
		return true;
	*writeStatus = writer.Status();
	// When a write stops the compression, DeflateRows leaves error alone, so it is filled in here.
	// If zlib failed, the status is still B_OK and its text stands.
	if (writer.Status() != B_OK)
		*error = "write failed";
	return false;
}
