// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// What a decode needs, against the canvas it paints: for every corpus file
// (and any files named), Identify and Translate with the PNG option on and
// both budgets lifted, the most libmng held at once and the work done (the
// bytes the add-on counts), each also as a multiple of the canvas's bytes,
// and the time taken. The budgets' rules in DecodeBudget.h are chosen with
// a wide margin over the largest figures printed here.
//
// usage: kaviron_budget_figures [--all] [FILE...]
//   --all  one line per file, not only the summary

#include "DecodeBudget.h"
#include "DecodingJob.h"
#include "Settings.h"
#include "testing/Corpus.h"

#include <Autolock.h>
#include <DataIO.h>
#include <TranslatorAddOn.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

struct Figures {
	uint64 canvasBytes = 0;
	uint64 peakHeld = 0;
	uint64 work = 0;
	double seconds = 0;
};

Figures Measure(const Bytes& stream, bool translate)
{
	DecodingProbe probe = {};
	probe.unbounded = true;
	SetDecodingProbe(&probe);
	auto start = std::chrono::steady_clock::now();
	BMemoryIO source(stream.data(), stream.size());
	if (translate) {
		BMallocIO destination;
		Translate(&source, NULL, NULL, 0, &destination);
	} else {
		translator_info info;
		Identify(&source, NULL, NULL, &info, 0);
	}
	std::chrono::duration<double> elapsed
		= std::chrono::steady_clock::now() - start;
	SetDecodingProbe(NULL);

	Figures figures;
	figures.canvasBytes = probe.canvasBytes;
	figures.peakHeld = probe.peakHeld;
	figures.work = probe.work;
	figures.seconds = elapsed.count();
	return figures;
}

double Ratio(uint64 value, uint64 canvasBytes)
{
	return canvasBytes == 0 ? 0 : (double)value / (double)canvasBytes;
}

struct Largest {
	double value = 0;
	std::string file;

	void Take(double candidate, const std::string& name)
	{
		if (candidate > value) {
			value = candidate;
			file = name;
		}
	}
};

}	// namespace


int main(int argc, char** argv)
{
	bool all = false;
	std::vector<std::string> files;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--all") == 0)
			all = true;
		else
			files.push_back(argv[i]);
	}
	if (files.empty())
		files = CorpusFiles();
	if (files.empty()) {
		fprintf(stderr, "no corpus at %s and no file named\n",
			KAVIRON_CORPUS_DIR);
		return 1;
	}
	{
		BAutolock lock(g_settings_lock);
		g_settings.handlePNG = true;
	}

	// The figures go to standard output; the decoder's own lines, which
	// would interleave with them, nowhere.
	fflush(stdout);
	FILE* out = fdopen(dup(STDOUT_FILENO), "w");
	if (out == NULL || freopen("/dev/null", "w", stdout) == NULL)
		return 1;
	std::vector<std::string> lines;
	Largest memory, memoryRatio, work, workRatio, seconds, smallMemory;
	Largest memoryShare, workShare;
	for (const std::string& file : files) {
		std::ifstream in(file, std::ios::binary);
		Bytes stream((std::istreambuf_iterator<char>(in)),
			std::istreambuf_iterator<char>());
		Figures identify = Measure(stream, false);
		Figures translate = Measure(stream, true);
		uint64 canvas = translate.canvasBytes;
		uint64 peak = std::max(identify.peakHeld, translate.peakHeld);
		uint64 done = std::max(identify.work, translate.work);
		memory.Take((double)peak, file);
		work.Take((double)done, file);
		seconds.Take(std::max(identify.seconds, translate.seconds), file);
		memoryShare.Take((double)peak
			/ MemoryBudgetFor(canvas, stream.size()), file);
		workShare.Take((double)done
			/ WorkBudgetFor(canvas, stream.size()), file);
		if (canvas >= (1 << 20)) {
			memoryRatio.Take(Ratio(peak, canvas), file);
			workRatio.Take(Ratio(done, canvas), file);
		} else if (canvas > 0)
			smallMemory.Take((double)peak, file);
		if (all) {
			char line[512];
			snprintf(line, sizeof(line),
				"%10llu %10llu %6.2f %10llu %10llu %7.2f %7.3f %7.3f  %s\n",
				(unsigned long long)canvas,
				(unsigned long long)identify.peakHeld,
				Ratio(peak, canvas),
				(unsigned long long)translate.peakHeld,
				(unsigned long long)done, Ratio(done, canvas),
				identify.seconds, translate.seconds, file.c_str());
			lines.push_back(line);
		}
	}
	if (all) {
		fprintf(out, "%10s %10s %6s %10s %10s %7s %7s %7s  file\n",
			"canvas", "held(id)", "xcanv", "held(tr)", "work", "xcanv",
			"s(id)", "s(tr)");
		for (const std::string& line : lines)
			fputs(line.c_str(), out);
	}
	fprintf(out, "%zu files\n", files.size());
	fprintf(out, "most held at once:     %12.0f bytes  %s\n", memory.value,
		memory.file.c_str());
	fprintf(out, "  on a canvas < 1 MB:  %12.0f bytes  %s\n", smallMemory.value,
		smallMemory.file.c_str());
	fprintf(out, "  per canvas byte:     %12.2f (canvas >= 1 MB)  %s\n",
		memoryRatio.value, memoryRatio.file.c_str());
	fprintf(out, "most work:             %12.0f bytes  %s\n", work.value,
		work.file.c_str());
	fprintf(out, "  per canvas byte:     %12.2f (canvas >= 1 MB)  %s\n",
		workRatio.value, workRatio.file.c_str());
	fprintf(out, "largest share of the memory budget: %5.3f  %s\n",
		memoryShare.value, memoryShare.file.c_str());
	fprintf(out, "largest share of the work budget:   %5.3f  %s\n",
		workShare.value, workShare.file.c_str());
	fprintf(out, "longest call:          %12.3f s  %s\n", seconds.value,
		seconds.file.c_str());
	return 0;
}
