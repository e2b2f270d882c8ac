// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Batch.h"

#include "animation/Frames.h"
#include "io/Input.h"
#include "io/ProgressLine.h"

#include <Entry.h>

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Whether the conversion's output is one of inputs other than its own
// input (that one the conversion refuses by itself).
bool ReplacesAnotherInput(const Conversion& conversion,
	const std::set<node_ref>& inputs)
{
	node_ref output;
	return BEntry(conversion.output.c_str(), true).GetNodeRef(&output) == B_OK
		&& inputs.count(output) == 1
		&& !SameFile(conversion.input, conversion.output);
}

// The order the batch takes its conversions in. On several threads the
// largest inputs go first, so that no long conversion starts last and
// keeps the batch waiting for it alone.
std::vector<size_t> Order(const std::vector<Conversion>& conversions,
	int jobs)
{
	std::vector<size_t> order(conversions.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = i;
	if (jobs <= 1)
		return order;
	std::vector<off_t> sizes(conversions.size(), 0);
	for (size_t i = 0; i < conversions.size(); i++) {
		struct stat info;
		if (stat(conversions[i].input.c_str(), &info) == 0)
			sizes[i] = info.st_size;
	}
	std::stable_sort(order.begin(), order.end(),
		[&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
	return order;
}

// A batch's lines on standard error, from any thread: each file's line,
// the progress line below them (and the add-ons' own lines above it), and
// the summary.
class BatchProgress {
public:
	BatchProgress(size_t total, size_t refused, bool showProgress)
		:
		fTotal(total),
		fFinished(refused),
		fProgress(showProgress ? new ProgressLine : NULL)
	{
	}

	void Finished(const std::string& line)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fFinished++;
		std::string lines = line.empty() ? "" : line + "\n";
		if (fProgress == NULL) {
			fputs(lines.c_str(), stderr);
			return;
		}
		std::string progress;
		if (fFinished < fTotal) {
			progress = "kaviron: " + std::to_string(fFinished) + " of "
				+ std::to_string(fTotal) + " done";
		}
		fProgress->Show(lines, progress);
	}

	// Once every conversion is done: the progress line goes, and the
	// summary is printed when asked for.
	void End(int converted, bool summary)
	{
		fProgress.reset();
		if (!summary)
			return;
		int failed = (int)fTotal - converted;
		fprintf(stderr, "kaviron: converted %d of %zu file%s", converted,
			fTotal, fTotal == 1 ? "" : "s");
		if (failed > 0)
			fprintf(stderr, "; %d failed", failed);
		fputs("\n", stderr);
	}

private:
	std::mutex fLock;
	size_t fTotal;
	size_t fFinished;
	std::unique_ptr<ProgressLine> fProgress;
};

}	// namespace


std::vector<Conversion> PlanBatch(const std::string& directory,
	const std::vector<std::string>& inputs, OutputFormat format,
	const char* extension, const PngSettings& png, size_t* refused)
{
	// Another input of the batch may sit where an output would go.
	std::set<node_ref> nodes;
	for (const std::string& input : inputs) {
		node_ref node;
		if (BEntry(input.c_str(), true).GetNodeRef(&node) == B_OK)
			nodes.insert(node);
	}

	std::vector<Conversion> conversions;
	std::map<std::string, std::string> writers;	// output -> its input
	*refused = 0;
	for (const std::string& input : inputs) {
		Conversion conversion = { input,
			directory + "/" + FramesName(input) + extension, format, png };
		if (ReplacesAnotherInput(conversion, nodes)) {
			fprintf(stderr, "kaviron: %s: skipped: its output %s is another"
				" input, never replaced\n", input.c_str(),
				conversion.output.c_str());
			(*refused)++;
			continue;
		}
		auto earlier = writers.emplace(conversion.output, input);
		if (!earlier.second) {
			fprintf(stderr, "kaviron: %s: skipped: %s would also be"
				" written from %s\n", input.c_str(),
				conversion.output.c_str(), earlier.first->second.c_str());
			(*refused)++;
			continue;
		}
		conversions.push_back(conversion);
	}
	return conversions;
}

int ConvertBatch(const RunContext& run, const Translators& translators,
	const std::vector<Conversion>& conversions, int jobs, bool showProgress,
	size_t refused, BatchReport report)
{
	jobs = std::max(1, std::min(jobs, (int)conversions.size()));
	std::vector<size_t> order = Order(conversions, jobs);
	size_t total = conversions.size() + refused;
	BatchProgress progress(total, refused, showProgress);
	std::atomic<size_t> next(0);
	std::atomic<int> converted(0);

	// The batch already keeps the cores busy: one thread per picture.
	auto work = [&]() {
		for (size_t i = next++; i < conversions.size(); i = next++) {
			Conversion conversion = conversions[order[i]];
			conversion.png.threads = 1;
			std::string done, detail;
			std::string line = Convert(run, translators, conversion, &done,
				&detail);
			if (line.empty()) {
				converted++;
				if (report == kBatchEveryFile)
					line = detail + "\nkaviron: wrote " + done;
			}
			progress.Finished(line);
		}
	};
	std::vector<std::thread> threads;
	for (int i = 1; i < jobs; i++)
		threads.emplace_back(work);
	work();
	for (std::thread& thread : threads)
		thread.join();

	progress.End(converted, report != kBatchQuiet);
	return (int)total - converted > 0 ? 1 : 0;
}
