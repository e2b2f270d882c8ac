// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngWriter.h"

#include "PngChunks.h"
#include "PngDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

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

}	// namespace


bool CompressPngData(const BitmapStream& stream, const PngForm& form,
	const PngSettings& settings, const DeflateSink& sink, std::string* error)
{
	int threads = PngThreads(settings);
	PngRowPacker packer(stream, form);
	std::vector<DeflateSettings> tries = Tries(form, settings.compression);
	if (tries.size() == 1) {
		// Straight to the sink, each stripe as it is done.
		return DeflateRows(packer, tries[0], threads, sink, error);
	}

	// The tries on as many runners as there are threads for, each taking
	// the next try left, the threads shared out among them; the smallest
	// is kept, the first of equals.
	std::vector<Pieces> results(tries.size());
	std::vector<std::string> errors(tries.size());
	std::vector<char> compressed(tries.size(), false);
	size_t runnerCount = std::min(tries.size(), (size_t)threads);
	int share = std::max(1, threads / (int)runnerCount);
	std::atomic<size_t> next(0);
	auto run = [&] {
		for (;;) {
			size_t i = next++;
			if (i >= tries.size())
				return;
			compressed[i] = DeflateRows(packer, tries[i], share,
				[&results, i](const uint8* data, size_t length) {
					results[i].emplace_back(data, data + length);
					return true;
				}, &errors[i]);
		}
	};
	std::vector<std::thread> runners;
	for (size_t i = 1; i < runnerCount; i++) {
		try {
			runners.emplace_back(run);
		} catch (const std::system_error&) {
			break;
		}
	}
	run();
	for (std::thread& runner : runners)
		runner.join();

	size_t smallest = 0;
	for (size_t i = 0; i < tries.size(); i++) {
		if (!compressed[i]) {
			*error = errors[i];
			return false;
		}
		if (TotalLength(results[i]) < TotalLength(results[smallest]))
			smallest = i;
	}
	for (const std::vector<uint8>& piece : results[smallest]) {
		if (!sink(piece.data(), piece.size()))
			return false;
	}
	return true;
}

bool WritePng(const BitmapStream& stream, BDataIO* destination,
	std::string* error, status_t* writeStatus, const PngSettings& settings)
{
	PngForm form = ChoosePngForm(stream, PngThreads(settings));
	PngChunkWriter writer(destination);
	bool written = WritePngHead(stream.width, stream.height, form, &writer)
		&& CompressPngData(stream, form, settings,
			[&](const uint8* data, size_t length) {
				return writer.ImageData(data, length);
			}, error)
		&& writer.Chunk("IEND", NULL, 0);
	if (written)
		return true;
	*writeStatus = writer.Status();
	if (writer.Status() != B_OK)
		*error = "write failed";
	return false;
}
