// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Identification.h"

#include "InputDecoder.h"

#include "Reports.h"
#include "animation/PlaybackReport.h"
#include "io/Input.h"

#include <stdio.h>

// Runs each path through open, size check and identification in turn, with an input and decoder of
// its own per file. A file that fails any step gets its line on standard error and the loop goes
// on, so one bad file never hides the answers for the rest, while the result stays at 1.
int IdentifyFiles(const RunContext& run, const Roster& roster,
	const std::vector<std::string>& files, bool verbose)
{
	int result = 0;
	FILE* data = run.data;
	for (const std::string& path : files) {
		Input input;
		status_t status = input.Open(path, run.taken);
		std::string refusal = status != B_OK ? ReadFailure(path, status)
			: RefuseIfTooLarge(path, &input);
		if (!refusal.empty()) {
			fprintf(stderr, "%s\n", refusal.c_str());
			result = 1;
			continue;
		}
		translator_info info = {};
		const Roster::Member* chosen;
		InputDecoder decoder(run, &input);
		// False means the decode itself failed; a NULL choice after true means that no add-on
		// accepted the input.
		if (!decoder.Identify(roster, 0, &chosen, &info)) {
			fprintf(stderr, "%s\n",
				ReportLine(path, decoder.Failure()).c_str());
			result = 1;
			continue;
		}
		if (chosen == NULL) {
			fprintf(stderr, "%s\n", Refusal(path, input.IsPNG(),
				run.pngHint).c_str());
			result = 1;
			continue;
		}
		fprintf(data, "%s: type %s  group %s  quality %.2f  capability %.2f  "
			"name \"%s\"  MIME %s", path.c_str(), FourCC(info.type).c_str(),
			FourCC(info.group).c_str(), info.quality, info.capability,
			info.name, info.MIME);
		if (verbose) {
			fprintf(data, "  add-on %s %s  %s", chosen->image->Name(),
				chosen->path.c_str(),
				PlaybackSummary(&decoder).c_str());
		}
		fputc('\n', data);
		// Flushed per file, so an answer is out before the next file's decode begins.
		fflush(data);
	}
	fflush(data);
	return result;
}
