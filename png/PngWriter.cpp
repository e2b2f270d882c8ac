// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngWriter.h"

#include "PngChunks.h"
#include "PngDeflate.h"

namespace {

// How a level compresses. Every level tries, on each stripe, the filters
// that suit most pictures with libdeflate, and adaptive filtering with
// run lengths alone, which noise calls for. Default tries them on an
// eighth of the stripe at libdeflate's level 4 and compresses at 7; fast
// on a quarter, compressing at 6; best tries every filter, each row's
// filter of the least entropy too, and Huffman codes alone, on a quarter
// at 7 (on all rows at their own level for a stripe of up to 256 KiB),
// and compresses at libdeflate's highest; it also tries zlib's level 9
// on the whole picture as one stream, as optipng does.
DeflateSettings Plan(PngCompression compression)
{
	DeflateSettings settings;
	int level = 7;
	std::vector<PngFilterChoice> filters = { kFilterAdaptive, kFilterUp,
		kFilterNone };
	switch (compression) {
		case kCompressionFast:
			level = 6;
			settings.trialLevel = 4;
			settings.trialEighths = 2;
			settings.headerLevel = 1;
			break;
		case kCompressionDefault:
			settings.trialLevel = 4;
			break;
		case kCompressionBest:
			level = 12;
			settings.headerLevel = 3;
			settings.trialEighths = 2;
			settings.trialLevel = 7;
			settings.exactTrialBytes = 256 * 1024;
			filters.push_back(kFilterPaeth);
			filters.push_back(kFilterSub);
			filters.push_back(kFilterAverage);
			filters.push_back(kFilterEntropy);
			break;
	}
	for (PngFilterChoice filter : filters)
		settings.ways.push_back({ filter, kEngineLibdeflate, level });
	settings.ways.push_back({ kFilterAdaptive, kEngineRunLength, 9 });
	if (compression != kCompressionBest)
		return settings;
	settings.ways.push_back({ kFilterAdaptive, kEngineHuffman, 9 });
	settings.ways.push_back({ kFilterEntropy, kEngineHuffman, 9 });
	// optipng -o2's trials, so that best is never larger where they all
	// run whole, and zlib's matches at memory level 9 too, in longer
	// blocks.
	for (PngFilterChoice filter : { kFilterNone, kFilterAdaptive }) {
		for (DeflateEngine engine : { kEngineZlib, kEngineZlibFiltered,
				kEngineHuffman, kEngineRunLength }) {
			settings.wholeWays.push_back({ filter, engine, 8 });
		}
		settings.wholeWays.push_back({ filter, kEngineZlib, 9 });
	}
	return settings;
}

}	// namespace


bool CompressPngData(const BitmapStream& stream, const PngForm& form,
	const PngSettings& settings, const DeflateSink& sink, std::string* error)
{
	PngRowPacker packer(stream, form);
	return DeflateRows(packer, Plan(settings.compression), PngThreads(settings),
		sink, error);
}

bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus, const PngSettings& settings)
{
	PngForm form = ChoosePngForm(stream, PngThreads(settings));
	PngChunkWriter writer(destination);
	// Each stripe goes out as an IDAT of its own as soon as it is made,
	// but best's file is for keeping: its stripes are held for one IDAT,
	// twelve bytes a stripe fewer, at the cost of their memory.
	bool whole = settings.compression == kCompressionBest;
	std::vector<uint8> held;
	bool written = WritePngHead(stream.width, stream.height, form, &writer)
		&& CompressPngData(stream, form, settings,
			[&](const uint8* data, size_t length) {
				if (!whole)
					return writer.ImageData(data, length);
				held.insert(held.end(), data, data + length);
				return true;
			}, error)
		&& (!whole || writer.ImageData(held.data(), held.size()))
		&& writer.Chunk("IEND", NULL, 0);
	if (written)
		return true;
	*writeStatus = writer.Status();
	if (writer.Status() != B_OK)
		*error = "write failed";
	return false;
}
