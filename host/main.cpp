// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// translate: uses a translator add-on as the Translation Kit does.

#include "animation/Animation.h"
#include "panel/ConfigPanel.h"
#include "conversion/Conversion.h"
#include "conversion/DataOutput.h"
#include "conversion/Identification.h"
#include "roster/Listing.h"
#include "command/Options.h"
#include "conversion/OutputFile.h"
#include "roster/Roster.h"

#include <Directory.h>
#include <Entry.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The output name for an input in a batch: its leaf, with the extension
// in place of its own.
std::string BatchOutput(const std::string& directory, const std::string& input,
	const char* extension)
{
	return directory + "/" + FramesName(input) + extension;
}

// Whether the conversion's output is one of inputs other than its own
// input (that one Convert refuses by itself).
bool ReplacesAnotherInput(const Conversion& conversion,
	const std::set<node_ref>& inputs)
{
	node_ref output;
	return BEntry(conversion.output.c_str(), true).GetNodeRef(&output) == B_OK
		&& inputs.count(output) == 1
		&& !SameFile(conversion.input, conversion.output);
}

// The format --format or --animate asks for; false when neither does.
bool FormatAskedFor(const Options& options, OutputFormat* format)
{
	if (options.format == "apng" || options.animate)
		*format = kFormatApng;
	else if (options.format == "png")
		*format = kFormatPng;
	else if (options.format == "bits")
		*format = kFormatBits;
	else
		return false;
	return true;
}

int RunBatch(const Roster& roster, const Options& options)
{
	status_t status = create_directory(options.outputDirectory.c_str(), 0777);
	if (status != B_OK) {
		fprintf(stderr, "translate: %s: cannot make the directory: %s\n",
			options.outputDirectory.c_str(), StatusText(status).c_str());
		return 1;
	}
	OutputFormat format = kFormatPng;
	FormatAskedFor(options, &format);
	const char* extension = format == kFormatBits ? ".bits"
		: format == kFormatApng && !options.animate ? ".apng" : ".png";

	// Another input of the batch may sit where an output would go.
	std::set<node_ref> inputs;
	for (const std::string& input : options.files) {
		node_ref node;
		if (BEntry(input.c_str(), true).GetNodeRef(&node) == B_OK)
			inputs.insert(node);
	}

	std::vector<Conversion> conversions;
	std::map<std::string, std::string> writers;	// output -> its input
	size_t refused = 0;
	for (const std::string& input : options.files) {
		Conversion conversion
			= { input, BatchOutput(options.outputDirectory, input, extension),
				format };
		conversion.png.compression = options.compression;
		if (ReplacesAnotherInput(conversion, inputs)) {
			fprintf(stderr, "translate: %s: skipped: its output %s is another"
				" input, never replaced\n", input.c_str(),
				conversion.output.c_str());
			refused++;
			continue;
		}
		auto earlier = writers.emplace(conversion.output, input);
		if (!earlier.second) {
			fprintf(stderr, "translate: %s: skipped: %s would also be"
				" written from %s\n", input.c_str(),
				conversion.output.c_str(), earlier.first->second.c_str());
			refused++;
			continue;
		}
		conversions.push_back(conversion);
	}

	int jobs = options.jobs > 0 ? options.jobs
		: (int)std::max(1u, std::thread::hardware_concurrency());
	bool progress = options.files.size() > 1 && options.verbosity == kNormal
		&& isatty(STDERR_FILENO) == 1;
	BatchReport report = options.verbosity == kQuiet ? kBatchQuiet
		: options.verbosity == kVerbose ? kBatchEveryFile : kBatchSummary;
	return ConvertBatch(roster, conversions, jobs, progress, refused, report);
}

int RunSingle(const Roster& roster, const Options& options)
{
	const std::string& output = options.files[1];
	OutputFormat format;
	if (!FormatAskedFor(options, &format)) {
		if (HasExtension(output, ".png"))
			format = kFormatPng;
		else if (HasExtension(output, ".apng"))
			format = kFormatApng;
		else if (HasExtension(output, ".bits"))
			format = kFormatBits;
		else {
			fprintf(stderr, "translate: %s: cannot tell the format from its"
				" name; name it .png, .apng or .bits, or give --format\n",
				output.c_str());
			return 2;
		}
	}

	std::string done, detail;
	Conversion conversion = { options.files[0], output, format };
	conversion.png.compression = options.compression;
	std::string error = Convert(roster, conversion, &done, &detail);
	if (!error.empty()) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	if (options.verbosity == kVerbose)
		fprintf(stderr, "%s\n", detail.c_str());
	if (output != "-" && options.verbosity != kQuiet)
		fprintf(stderr, "translate: wrote %s\n", done.c_str());
	return 0;
}

// Writes every frame of each file; the playback is the host's own, so no
// add-on is needed.
int RunFrames(const Options& options)
{
	status_t status = create_directory(options.framesDirectory.c_str(), 0777);
	if (status != B_OK) {
		fprintf(stderr, "translate: %s: cannot make the directory: %s\n",
			options.framesDirectory.c_str(), StatusText(status).c_str());
		return 1;
	}
	PngSettings settings;
	settings.compression = options.compression;
	std::set<std::string> names;
	int result = 0;
	for (const std::string& input : options.files) {
		std::string name = FramesName(input);
		if (!names.insert(name).second) {
			fprintf(stderr, "translate: %s: skipped: another input's frames"
				" are already named %s\n", input.c_str(), name.c_str());
			result = 1;
			continue;
		}
		std::string done;
		std::string error = ExportFrames(input, options.framesDirectory,
			settings, &done);
		if (!done.empty() && options.verbosity != kQuiet)
			fprintf(stderr, "translate: %s: wrote %s\n", input.c_str(),
				done.c_str());
		if (!error.empty()) {
			fprintf(stderr, "%s\n", error.c_str());
			result = 1;
		}
	}
	return result;
}

// Loads the add-on of --addon, or those of the search path; false, with
// the reason printed, when there is none to use.
bool LoadRoster(const Options& options, uint32 needs, Roster* roster)
{
	if (!options.addOn.empty()) {
		std::string error;
		if (!roster->LoadOne(options.addOn, needs, &error)) {
			fprintf(stderr, "translate: %s\n", error.c_str());
			return false;
		}
		return true;
	}
	roster->LoadSearchPath(needs);
	bool empty = roster->IsEmpty();
	if (options.verbosity == kVerbose || (empty
			&& options.command != kCommandList)) {
		for (const Roster::Skipped& skipped : roster->SkippedFiles()) {
			fprintf(stderr, "translate: skipped %s: %s\n",
				skipped.path.c_str(), skipped.reason.c_str());
		}
	}
	if (empty && options.command != kCommandVersion) {
		std::string folders;
		for (const std::string& folder : roster->Folders())
			folders += (folders.empty() ? "" : ", ") + folder;
		fprintf(stderr, "translate: no translator add-on found in %s\n",
			folders.c_str());
		// --list still says what it skipped.
		return options.command == kCommandList;
	}
	return true;
}

int RunConfig(const Options& options)
{
	std::string path = options.addOn;
	if (path.empty()) {
		// The first add-on with a panel; unloaded again before the panel
		// loads it, so that its settings are saved when the panel ends.
		Roster roster;
		if (!LoadRoster(options, TranslatorImage::kNeedsConfig, &roster))
			return 1;
		path = roster.Members().front().path;
	} else {
		path = AddOnLoadPath(path);
	}
	return RunConfigPanel(path, options.print);
}

}	// namespace

int main(int argc, char** argv)
{
	// Past a file-size limit a write then fails with EFBIG, which is
	// reported and cleaned up like a full disk, instead of killing us with
	// the temporary file left behind.
	signal(SIGXFSZ, SIG_IGN);

	Options options;
	std::string error;
	if (!ParseOptions(argc, argv, &options, &error)) {
		fprintf(stderr, "%s\nTry 'translate --help'.\n", error.c_str());
		return 2;
	}
	if (options.command == kCommandHelp) {
		fputs(kUsage, stdout);
		return 0;
	}
	if (options.command == kCommandConfig)
		return RunConfig(options);
	if (options.command == kCommandFrames) {
		RemovePartialFilesOnInterruption();
		return RunFrames(options);
	}

	// What the add-ons print (with printf) goes to standard error, in
	// every mode: standard output carries only data.
	if (SendNoticesToStandardError())
		SetPictureOutput(DataDescriptor());

	uint32 needs = 0;
	if (options.command == kCommandIdentify)
		needs = TranslatorImage::kNeedsIdentify;
	else if (options.command == kCommandConvert
		|| options.command == kCommandBatch) {
		needs = TranslatorImage::kNeedsTranslate;
	}
	Roster roster;
	if (!LoadRoster(options, needs, &roster)) {
		// The host's own version still; the add-on named is not there.
		if (options.command == kCommandVersion)
			PrintVersion(roster);
		return 1;
	}
	SetRefusalRoster(&roster);

	switch (options.command) {
		case kCommandVersion:
			PrintVersion(roster);
			return 0;
		case kCommandInfo:
			PrintInfo(roster);
			return 0;
		case kCommandList:
			return PrintList(roster);
		case kCommandIdentify:
			return IdentifyFiles(roster, options.files,
				options.verbosity == kVerbose);
		default:
			break;
	}
	RemovePartialFilesOnInterruption();
	if (options.command == kCommandBatch)
		return RunBatch(roster, options);
	return RunSingle(roster, options);
}
