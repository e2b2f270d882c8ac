// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Options.h"

#include <errno.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// The command line as read, before the commands' rules are applied.
struct Reading {
	Options options;
	// The command options, as their long name (or short letter) gives
	// them, in the order they were given.
	std::vector<std::string> commands;
	// -o was given, even with an empty name.
	bool outputDirectory = false;
};

// Takes an option's value (NULL for one without) into reading; false, with
// error set, for a value the option does not take. name is the option as
// its long name (or short letter) gives it.
typedef bool (*Take)(Reading* reading, const char* value,
	const std::string& name, std::string* error);

struct OptionEntry {
	const char* name;
	char letter;		// 0: long form only
	bool takesValue;
	Take take;
};

bool TakeCommand(Reading* reading, const char*, const std::string& name,
	std::string*)
{
	reading->commands.push_back(name);
	return true;
}

bool TakeOutputDirectory(Reading* reading, const char* value,
	const std::string&, std::string*)
{
	reading->options.outputDirectory = value;
	reading->outputDirectory = true;
	return true;
}

bool TakeJobs(Reading* reading, const char* value, const std::string& name,
	std::string* error)
{
	char* end;
	errno = 0;
	long jobs = strtol(value, &end, 10);
	if (*value == '\0' || *end != '\0' || errno != 0 || jobs < 0
		|| jobs > 1024) {
		*error = name + " takes a number from 0 to 1024, not '" + value + "'";
		return false;
	}
	reading->options.jobs = (int)jobs;
	return true;
}

bool TakeMaxFrames(Reading* reading, const char* value,
	const std::string& name, std::string* error)
{
	char* end;
	errno = 0;
	unsigned long long frames = strtoull(value, &end, 10);
	if (*value < '1' || *value > '9' || *end != '\0' || errno != 0
		|| frames > 1000000000000ULL) {
		*error = name + " takes a number of frames from 1 to 10^12, not '"
			+ value + "'";
		return false;
	}
	reading->options.maxFrames = frames;
	return true;
}

bool TakeMaxOutput(Reading* reading, const char* value,
	const std::string& name, std::string* error)
{
	if (!ParseSize(value, &reading->options.maxOutput)) {
		*error = name + " takes a size in bytes, such as 500M or 2G, not '"
			+ value + "'";
		return false;
	}
	return true;
}

bool TakeFrame(Reading* reading, const char* value, const std::string& name,
	std::string* error)
{
	char* end;
	errno = 0;
	unsigned long long frame = strtoull(value, &end, 10);
	if (*value < '1' || *value > '9' || *end != '\0' || errno != 0
		|| frame > UINT32_MAX) {
		*error = name + " takes a frame's number, from 1, not '" + value
			+ "'";
		return false;
	}
	reading->options.frame = frame;
	return true;
}

bool TakeQuiet(Reading* reading, const char*, const std::string&,
	std::string*)
{
	reading->options.verbosity = kQuiet;
	return true;
}

bool TakeVerbose(Reading* reading, const char*, const std::string&,
	std::string*)
{
	reading->options.verbosity = kVerbose;
	return true;
}

bool TakeFormat(Reading* reading, const char* value, const std::string&,
	std::string* error)
{
	std::string format = value;
	if (format != "png" && format != "bits" && !IsAnimatedFormat(format)) {
		*error = "--format is png, apng, webp, gif or bits, not '" + format
			+ "'";
		return false;
	}
	reading->options.format = format;
	return true;
}

bool TakeAnimate(Reading* reading, const char*, const std::string&,
	std::string*)
{
	reading->options.animate = true;
	return true;
}

bool TakeFrames(Reading* reading, const char* value, const std::string& name,
	std::string* error)
{
	reading->options.framesDirectory = value;
	return TakeCommand(reading, value, name, error);
}

bool TakeCompression(Reading* reading, const char* value, const std::string&,
	std::string* error)
{
	if (!ParsePngCompression(value, &reading->options.compression)) {
		*error = "--compression is fast, default or best, not '"
			+ std::string(value) + "'";
		return false;
	}
	return true;
}

bool TakeAddOn(Reading* reading, const char* value, const std::string&,
	std::string*)
{
	reading->options.addOn = value;
	return true;
}

bool TakePrint(Reading* reading, const char*, const std::string&,
	std::string*)
{
	reading->options.print = true;
	return true;
}

bool TakeNoConfine(Reading* reading, const char*, const std::string&,
	std::string*)
{
	reading->options.confine = false;
	return true;
}

const OptionEntry kOptions[] = {
	{ "output-dir", 'o', true, TakeOutputDirectory },
	{ "jobs", 'j', true, TakeJobs },
	{ "quiet", 'q', false, TakeQuiet },
	{ "verbose", 'v', false, TakeVerbose },
	{ "version", 'V', false, TakeCommand },
	{ "help", 'h', false, TakeCommand },
	{ "format", 0, true, TakeFormat },
	{ "animate", 0, false, TakeAnimate },
	{ "frames", 0, true, TakeFrames },
	{ "compression", 0, true, TakeCompression },
	{ "max-frames", 0, true, TakeMaxFrames },
	{ "max-output", 0, true, TakeMaxOutput },
	{ "frame", 0, true, TakeFrame },
	{ "identify", 0, false, TakeCommand },
	{ "info", 0, false, TakeCommand },
	{ "list", 0, false, TakeCommand },
	{ "config", 0, false, TakeCommand },
	{ "print", 0, false, TakePrint },
	{ "addon", 0, true, TakeAddOn },
	{ "no-confine", 0, false, TakeNoConfine },
};
const size_t kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);

// The commands their options name; none names convert or batch.
const struct {
	const char* option;
	Command command;
} kCommandOptions[] = {
	{ "--frames", kCommandFrames },
	{ "--identify", kCommandIdentify },
	{ "--info", kCommandInfo },
	{ "--list", kCommandList },
	{ "--config", kCommandConfig },
};

// What a command takes and refuses, a rule a line, checked in this order:
// the first rule the command line breaks refuses it with its message, in
// which {command} stands for the command option and {output} for OUTPUT.
struct Rule {
	uint32 commands;
	bool (*breaks)(const Reading& reading);
	const char* message;
};

constexpr uint32 Only(Command a) { return 1u << a; }
constexpr uint32 Only(Command a, Command b) { return Only(a) | Only(b); }
constexpr uint32 AllBut(Command a) { return ~Only(a); }
constexpr uint32 AllBut(Command a, Command b) { return ~Only(a, b); }
constexpr uint32 kEveryCommand = ~0u;

bool Prints(const Reading& r) { return r.options.print; }
bool Animates(const Reading& r) { return r.options.animate; }
bool TakesAFrame(const Reading& r) { return r.options.frame != 0; }
bool AnimatesAFrame(const Reading& r)
{
	return r.options.frame != 0 && (r.options.animate
		|| IsAnimatedFormat(r.options.format));
}
bool AnimatesIntoBits(const Reading& r)
	{ return r.options.animate && r.options.format == "bits"; }
bool GivesOutputDirectory(const Reading& r) { return r.outputDirectory; }
bool GivesFormat(const Reading& r) { return !r.options.format.empty(); }
bool NoFramesDirectory(const Reading& r)
	{ return r.options.framesDirectory.empty(); }
bool NoOutputDirectory(const Reading& r)
	{ return r.options.outputDirectory.empty(); }
bool NoFiles(const Reading& r) { return r.options.files.empty(); }
bool SomeFiles(const Reading& r) { return !r.options.files.empty(); }
bool NotTwoFiles(const Reading& r) { return r.options.files.size() != 2; }

bool ReadsStandardInput(const Reading& r)
{
	for (const std::string& file : r.options.files) {
		if (file == "-")
			return true;
	}
	return false;
}

bool AnimatesIntoBitsFile(const Reading& r)
{
	return r.options.animate && r.options.format.empty()
		&& HasExtension(r.options.files[1], ".bits");
}

// A still of one frame, named as an animation.
bool NamesAFrameAnimated(const Reading& r)
{
	const std::string& output = r.options.files[1];
	return r.options.frame != 0 && r.options.format.empty()
		&& !r.options.animate && (HasExtension(output, ".apng")
			|| HasExtension(output, ".webp") || HasExtension(output, ".gif"));
}

// The bitmap stream used to be written here silently; say it instead.
bool WritesUnnamedPictureOut(const Reading& r)
{
	return r.options.files[1] == "-" && r.options.format.empty()
		&& !r.options.animate;
}

// Converting into a name that says no format, with no --format to say it.
bool NamesNoFormat(const Reading& r)
{
	const std::string& output = r.options.files[1];
	return r.options.format.empty() && !r.options.animate && output != "-"
		&& FormatOfName(output).empty();
}

const Rule kRules[] = {
	{ AllBut(kCommandConfig), Prints, "--print goes with --config" },
	{ AllBut(kCommandConvert, kCommandBatch), Animates,
		"--animate and {command} do not go together" },
	{ kEveryCommand, AnimatesIntoBits,
		"--animate makes an animated PNG, not --format bits" },
	{ AllBut(kCommandConvert, kCommandBatch), TakesAFrame,
		"--frame and {command} do not go together" },
	{ kEveryCommand, AnimatesAFrame, "--frame makes a still of one frame:"
		" --format png or bits, without --animate" },
	{ Only(kCommandFrames), GivesOutputDirectory,
		"--frames and -o do not go together" },
	{ Only(kCommandFrames), GivesFormat,
		"--frames writes PNG files; it takes no --format" },
	{ Only(kCommandFrames), NoFramesDirectory,
		"--frames needs a directory name" },
	{ Only(kCommandFrames), NoFiles, "--frames needs the files to play" },
	{ Only(kCommandFrames), ReadsStandardInput, "-: standard input has no"
		" name to give its frames; save it to a file first" },
	{ Only(kCommandConfig), SomeFiles, "--config takes no files" },
	{ Only(kCommandInfo, kCommandList), SomeFiles,
		"{command} takes no files" },
	{ Only(kCommandIdentify), NoFiles, "--identify needs files" },
	{ Only(kCommandBatch), NoOutputDirectory, "-o needs a directory name" },
	{ Only(kCommandBatch), NoFiles, "-o needs the files to convert" },
	{ Only(kCommandBatch), ReadsStandardInput, "-: standard input has no"
		" name to give its output in a batch; convert it alone" },
	{ Only(kCommandConvert), NoFiles, "no files given" },
	{ Only(kCommandConvert), NotTwoFiles,
		"give one INPUT and one OUTPUT, or -o DIR for several inputs" },
	{ Only(kCommandConvert), AnimatesIntoBitsFile,
		"{output}: --animate makes an animated PNG, not a bitmap stream" },
	{ Only(kCommandConvert), NamesAFrameAnimated, "{output}: --frame makes a"
		" still of one frame; name it .png or .bits" },
	{ Only(kCommandConvert), WritesUnnamedPictureOut, "-: the picture on"
		" standard output needs --format png or --format bits" },
	{ Only(kCommandConvert), NamesNoFormat, "{output}: cannot tell the format"
		" from its name; name it .png, .apng, .webp, .gif or .bits, or give"
		" --format" },
};

std::string Replaced(std::string text, const std::string& mark,
	const std::string& by)
{
	size_t at = text.find(mark);
	if (at != std::string::npos)
		text.replace(at, mark.size(), by);
	return text;
}

// How the option that getopt just complained about was written. getopt
// gives a long option's value (or 0 for an unknown long name) in optopt,
// and has stepped over a long option's argument by then.
std::string Offending(char* const* argv, int optionCharacter)
{
	const char* last = optind > 0 ? argv[optind - 1] : "";
	bool longForm = strncmp(last, "--", 2) == 0;
	if (optionCharacter > 0 && optionCharacter < 256 && longForm) {
		// A short option's letter, unless it was the long name for it.
		longForm = false;
		for (const OptionEntry& entry : kOptions) {
			if (entry.letter == optionCharacter
				&& strncmp(last + 2, entry.name, strcspn(last + 2, "=")) == 0)
				longForm = true;
		}
	}
	if (!longForm || optionCharacter < 0)
		return std::string("-") + (char)optionCharacter;
	std::string written = last;
	size_t equals = written.find('=');
	if (equals != std::string::npos)
		written.resize(equals);
	return written;
}

// The long names a written long option abbreviates, "--a, --b or --c",
// when it abbreviates more than one (getopt says '?' for those as for an
// unknown name); empty otherwise.
std::string Candidates(const std::string& written)
{
	if (written.compare(0, 2, "--") != 0)
		return "";
	std::vector<std::string> names;
	for (const OptionEntry& entry : kOptions) {
		if (strncmp(entry.name, written.c_str() + 2, written.size() - 2) == 0)
			names.push_back(std::string("--") + entry.name);
	}
	if (names.size() < 2)
		return "";
	std::string list;
	for (size_t i = 0; i < names.size(); i++) {
		list += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
		list += names[i];
	}
	return list;
}

// getopt's value for an entry: its letter, or a number past every letter.
int ValueOf(size_t entry)
{
	return kOptions[entry].letter != 0 ? kOptions[entry].letter
		: 1000 + (int)entry;
}

// Reads the options and the files; false with error set at the first
// option that cannot be taken.
bool ReadOptions(int argc, char* const* argv, Reading* reading,
	std::string* error)
{
	std::string shortOptions = ":";
	std::vector<struct option> longOptions;
	for (size_t i = 0; i < kOptionCount; i++) {
		const OptionEntry& entry = kOptions[i];
		if (entry.letter != 0)
			shortOptions += std::string(1, entry.letter)
				+ (entry.takesValue ? ":" : "");
		longOptions.push_back({ entry.name,
			entry.takesValue ? required_argument : no_argument, NULL,
			ValueOf(i) });
	}
	longOptions.push_back({ NULL, 0, NULL, 0 });

	opterr = 0;
	optind = 0;
	int index = -1;
	for (int value; (value = getopt_long(argc, argv, shortOptions.c_str(),
			longOptions.data(), &index)) != -1; index = -1) {
		if (value == ':') {
			*error = "option '" + Offending(argv, optopt) + "' needs a value";
			return false;
		}
		size_t entry = 0;
		while (entry < kOptionCount && ValueOf(entry) != value)
			entry++;
		if (entry == kOptionCount) {
			std::string written = Offending(argv, optopt);
			std::string candidates = Candidates(written);
			*error = candidates.empty() ? "unknown option '" + written + "'"
				: "option '" + written + "' is ambiguous: " + candidates;
			return false;
		}
		// A long option's own name, a short one's letter, for messages.
		std::string name = index >= 0
			? std::string("--") + kOptions[entry].name
			: std::string("-") + kOptions[entry].letter;
		if (!kOptions[entry].take(reading, optarg, name, error))
			return false;
	}
	for (int i = optind; i < argc; i++)
		reading->options.files.push_back(argv[i]);
	return true;
}

// The command the reading asks for; false, with error set, when it asks
// for two.
bool ChooseCommand(Reading* reading, std::string* error)
{
	// --help and then --version win over everything else, as usual.
	const struct {
		const char* option;
		Command command;
	} kWinners[] = { { "--help", kCommandHelp }, { "-h", kCommandHelp },
		{ "--version", kCommandVersion }, { "-V", kCommandVersion } };
	Options& options = reading->options;
	for (const auto& winner : kWinners) {
		for (const std::string& command : reading->commands) {
			if (command == winner.option) {
				options.command = winner.command;
				return true;
			}
		}
	}
	if (reading->commands.size() > 1) {
		*error = reading->commands[0] + " and " + reading->commands[1]
			+ " do not go together";
		return false;
	}
	options.command = reading->outputDirectory ? kCommandBatch
		: kCommandConvert;
	for (const auto& entry : kCommandOptions) {
		if (!reading->commands.empty() && reading->commands[0] == entry.option)
			options.command = entry.command;
	}
	return true;
}

// The message of the first rule of the command that the reading breaks;
// empty when it breaks none.
std::string BrokenRule(const Reading& reading)
{
	const Options& options = reading.options;
	for (const Rule& rule : kRules) {
		if ((rule.commands & Only(options.command)) == 0
			|| !rule.breaks(reading)) {
			continue;
		}
		std::string command = reading.commands.empty() ? ""
			: reading.commands[0];
		std::string output = options.files.size() > 1 ? options.files[1] : "";
		return Replaced(Replaced(rule.message, "{command}", command),
			"{output}", output);
	}
	return "";
}

}	// namespace


bool ParseOptions(int argc, char* const* argv, Options* options,
	std::string* error)
{
	Reading reading;
	std::string why;
	if (ReadOptions(argc, argv, &reading, &why)
		&& ChooseCommand(&reading, &why)) {
		bool ruled = reading.options.command != kCommandHelp
			&& reading.options.command != kCommandVersion;
		why = ruled ? BrokenRule(reading) : "";
	}
	*options = reading.options;
	if (!why.empty())
		*error = "kaviron: " + why;
	return why.empty();
}


bool HasExtension(const std::string& name, const char* extension)
{
	size_t length = strlen(extension);
	return name.size() > length
		&& strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

bool IsAnimatedFormat(const std::string& format)
{
	return format == "apng" || format == "webp" || format == "gif";
}

bool ParseSize(const char* text, uint64* bytes)
{
	const struct {
		const char* suffix;
		uint64 unit;
	} kUnits[] = {
		{ "", 1 },
		{ "K", 1ULL << 10 }, { "KiB", 1ULL << 10 }, { "KB", 1000ULL },
		{ "M", 1ULL << 20 }, { "MiB", 1ULL << 20 }, { "MB", 1000000ULL },
		{ "G", 1ULL << 30 }, { "GiB", 1ULL << 30 }, { "GB", 1000000000ULL },
		{ "T", 1ULL << 40 }, { "TiB", 1ULL << 40 },
		{ "TB", 1000000000000ULL },
	};
	const uint64 kLargest = 1ULL << 62;
	if (*text < '0' || *text > '9')
		return false;
	char* end;
	errno = 0;
	unsigned long long number = strtoull(text, &end, 10);
	if (errno != 0 || number == 0)
		return false;
	for (const auto& unit : kUnits) {
		if (strcasecmp(end, unit.suffix) != 0)
			continue;
		if (number > kLargest / unit.unit)
			return false;
		*bytes = number * unit.unit;
		return true;
	}
	return false;
}

std::string FormatOfName(const std::string& name)
{
	for (const char* format : { "png", "apng", "webp", "gif", "bits" }) {
		if (HasExtension(name, (std::string(".") + format).c_str()))
			return format;
	}
	return "";
}
