// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Commands.h"

#include "RunContext.h"
#include "animation/Frames.h"
#include "conversion/Batch.h"
#include "conversion/Identification.h"
#include "conversion/InputDecoder.h"
#include "io/DataOutput.h"
#include "io/Input.h"
#include "io/OutputFile.h"
#include "panel/ConfigPanel.h"
#include "roster/Listing.h"
#include "roster/PngOption.h"
#include "roster/Roster.h"

#include <DecodeWorker.h>
#include <Directory.h>
#include <FindDirectory.h>

#include <stdio.h>

#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

// The output formats by the name --format gives them, which is also their
// files' extension.
const struct {
	const char* name;
	OutputFormat format;
} kFormatNames[] = {
	{ "png", kFormatPng },
	{ "apng", kFormatApng },
	{ "webp", kFormatWebp },
	{ "gif", kFormatGif },
	{ "bits", kFormatBits },
};

// The output format a --format value or an extension names: a PNG for a
// name of none.
OutputFormat FormatCalled(const std::string& name)
{
	for (const auto& entry : kFormatNames) {
		if (name == entry.name)
			return entry.format;
	}
	return kFormatPng;
}

// The format --format or --animate asks for; false when neither does.
// --animate makes a PNG an animated one, and the other animations are so
// already.
bool FormatAskedFor(const Options& options, OutputFormat* format)
{
	if (!options.format.empty())
		*format = FormatCalled(options.format);
	if (options.animate && (options.format.empty() || options.format == "png"))
		*format = kFormatApng;
	return !options.format.empty() || options.animate;
}

bool MakeDirectory(const std::string& path)
{
	status_t status = create_directory(path.c_str(), 0777);
	if (status == B_OK)
		return true;
	fprintf(stderr, "kaviron: %s: cannot make the directory: %s\n",
		path.c_str(), StatusText(status).c_str());
	return false;
}

int RunBatch(const RunContext& run, const Roster& roster,
	const Options& options)
{
	if (!MakeDirectory(options.outputDirectory))
		return 1;
	OutputFormat format = kFormatPng;
	FormatAskedFor(options, &format);
	// An animated PNG of --animate keeps the still's extension.
	std::string extension = ".png";
	for (const auto& entry : kFormatNames) {
		if (entry.format == format && !(options.animate
				&& format == kFormatApng))
			extension = std::string(".") + entry.name;
	}
	PngSettings png;
	png.compression = options.compression;
	size_t refused = 0;
	std::vector<Conversion> conversions = PlanBatch(options.outputDirectory,
		options.files, format, extension.c_str(), png, &refused);
	for (Conversion& conversion : conversions)
		conversion.frame = (uint32)options.frame;

	int jobs = options.jobs > 0 ? options.jobs
		: (int)std::max(1u, std::thread::hardware_concurrency());
	bool progress = options.files.size() > 1 && options.verbosity == kNormal
		&& isatty(STDERR_FILENO) == 1;
	BatchReport report = options.verbosity == kQuiet ? kBatchQuiet
		: options.verbosity == kVerbose ? kBatchEveryFile : kBatchSummary;
	return ConvertBatch(run, RosterTranslators(roster), conversions, jobs,
		progress, refused, report);
}

int RunSingle(const RunContext& run, const Roster& roster,
	const Options& options)
{
	const std::string& output = options.files[1];
	// The options' rules refused a name that gives no format.
	OutputFormat format;
	if (!FormatAskedFor(options, &format))
		format = FormatCalled(FormatOfName(output));

	std::string done, detail;
	Conversion conversion = { options.files[0], output, format };
	conversion.png.compression = options.compression;
	conversion.frame = (uint32)options.frame;
	std::string error = Convert(run, RosterTranslators(roster), conversion,
		&done, &detail);
	if (!error.empty()) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	if (options.verbosity == kVerbose)
		fprintf(stderr, "%s\n", detail.c_str());
	if (output != "-" && options.verbosity != kQuiet)
		fprintf(stderr, "kaviron: wrote %s\n", done.c_str());
	return 0;
}

// Writes every frame of each file; the playback is the host's own, so no
// add-on is needed.
int RunFrames(const RunContext& run, const Options& options)
{
	if (!MakeDirectory(options.framesDirectory))
		return 1;
	PngSettings settings;
	settings.compression = options.compression;
	std::set<std::string> names;
	int result = 0;
	for (const std::string& input : options.files) {
		std::string name = FramesName(input);
		if (!names.insert(name).second) {
			fprintf(stderr, "kaviron: %s: skipped: another input's frames"
				" are already named %s\n", input.c_str(), name.c_str());
			result = 1;
			continue;
		}
		std::string done;
		std::string error = ExportFrames(run, input, options.framesDirectory,
			settings, &done);
		if (!done.empty() && options.verbosity != kQuiet)
			fprintf(stderr, "kaviron: %s: wrote %s\n", input.c_str(),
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
			fprintf(stderr, "kaviron: %s\n", error.c_str());
			return false;
		}
		return true;
	}
	roster->LoadSearchPath(needs);
	bool empty = roster->IsEmpty();
	if (options.verbosity == kVerbose || (empty
			&& options.command != kCommandList)) {
		for (const Roster::Skipped& skipped : roster->SkippedFiles()) {
			fprintf(stderr, "kaviron: skipped %s: %s\n",
				skipped.path.c_str(), skipped.reason.c_str());
		}
	}
	if (empty && options.command != kCommandVersion) {
		std::string folders;
		for (const std::string& folder : roster->Folders())
			folders += (folders.empty() ? "" : ", ") + folder;
		fprintf(stderr, "kaviron: no translator add-on found in %s\n",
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

// The commands that use the roster: what each needs of the add-ons, and
// whether it writes files, whose temporary copies an interruption must
// take away.
struct RosterCommand {
	Command command;
	uint32 needs;
	bool writesFiles;
	int (*run)(const RunContext& run, const Roster& roster,
		const Options& options);
};

const RosterCommand kRosterCommands[] = {
	{ kCommandVersion, 0, false,
		[](const RunContext& run, const Roster& roster, const Options&) {
			PrintVersion(run.data, roster);
			return 0;
		} },
	{ kCommandInfo, 0, false,
		[](const RunContext& run, const Roster& roster, const Options&) {
			PrintInfo(run.data, roster);
			return 0;
		} },
	{ kCommandList, 0, false,
		[](const RunContext& run, const Roster& roster, const Options&) {
			return PrintList(run.data, roster);
		} },
	{ kCommandIdentify, TranslatorImage::kNeedsIdentify, false,
		[](const RunContext& run, const Roster& roster,
				const Options& options) {
			return IdentifyFiles(run, roster, options.files,
				options.verbosity == kVerbose);
		} },
	{ kCommandConvert, TranslatorImage::kNeedsTranslate, true, RunSingle },
	{ kCommandBatch, TranslatorImage::kNeedsTranslate, true, RunBatch },
};

// The workers of a run: the add-ons of the search path, or the one of
// --addon, as kaviron itself loads them; none for --frames, whose
// playback is kaviron's own.
WorkerSetup WorkerFor(const Options& options, bool addOns)
{
	WorkerSetup setup;
	setup.program = DefaultWorkerProgram();
	if (addOns && options.addOn.empty())
		setup.searchPath = true;
	else if (addOns)
		setup.addOns.push_back(options.addOn);
	return setup;
}

// The one file a run decodes, which then gets a worker of its own; empty
// when it decodes several.
std::string SoleInput(const Options& options)
{
	if (options.command == kCommandConvert)
		return options.files[0];
	return options.files.size() == 1 ? options.files[0] : std::string();
}

// Whether a command decodes inputs, and so needs workers.
bool Decodes(Command command)
{
	return command == kCommandIdentify || command == kCommandConvert
		|| command == kCommandBatch || command == kCommandFrames;
}

int RunWithRoster(RunContext* run, const RosterCommand& command,
	const Options& options)
{
	// What the add-ons print (with printf) goes to standard error, in
	// every mode: standard output carries only data.
	SendNoticesToStandardError(run);
	if (command.writesFiles)
		RemovePartialFilesOnInterruption();
	// Started before the add-ons are loaded here, the workers load theirs
	// meanwhile.
	std::unique_ptr<RunWorkers> workers;
	if (options.confine && Decodes(options.command))
		workers.reset(new RunWorkers(WorkerFor(options, true),
			SoleInput(options)));

	Roster roster;
	if (!LoadRoster(options, command.needs, &roster)) {
		// The host's own version still; the add-on named is not there.
		if (options.command == kCommandVersion)
			PrintVersion(run->data, roster);
		return 1;
	}
	PngHint hint;
	hint.optionIsOff = [&roster] { return PngReadingIsOff(roster); };
	run->pngHint = &hint;
	if (workers != NULL) {
		workers->Expect(&roster);
		run->workers = workers.get();
	}
	return command.run(*run, roster, options);
}

}	// namespace


int RunCommand(const Options& options)
{
	TakenInputs taken;
	PngHint hint;
	RunContext run;
	run.taken = &taken;
	run.pngHint = &hint;
	run.playback.maxFrames = options.maxFrames;
	run.maxOutput = options.maxOutput;
	// Only an add-on saving a setting the panel changed needs its settings
	// directory: no other run makes one.
	set_settings_directory_made(options.command == kCommandConfig
		&& !options.print);

	switch (options.command) {
		case kCommandHelp:
			fputs(kUsage, stdout);
			return 0;
		case kCommandConfig:
			return RunConfig(options);
		case kCommandFrames: {
			RemovePartialFilesOnInterruption();
			std::unique_ptr<RunWorkers> workers;
			if (options.confine) {
				workers.reset(new RunWorkers(WorkerFor(options, false),
					SoleInput(options)));
				run.workers = workers.get();
			}
			return RunFrames(run, options);
		}
		default:
			break;
	}
	for (const RosterCommand& command : kRosterCommands) {
		if (command.command == options.command)
			return RunWithRoster(&run, command, options);
	}
	return 2;
}
