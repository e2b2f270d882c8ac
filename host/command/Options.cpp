// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Options.h"

#include <errno.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

const char kUsage[] =
	"usage: translate [options] INPUT OUTPUT\n"
	"       translate [options] -o DIR INPUT...\n"
	"       translate [options] --frames DIR INPUT...\n"
	"       translate [options] --identify FILE...\n"
	"       translate [options] --info | --list | --version\n"
	"       translate [options] --config [--print]\n"
	"\n"
	"Reads MNG, JNG and (when the add-on's option is on) PNG files through\n"
	"translator add-ons and writes the picture they give; for --frames and\n"
	"animated PNGs it plays the animation whole itself. An INPUT or FILE of\n"
	"- is standard input.\n"
	"\n"
	"  INPUT OUTPUT         convert one file; OUTPUT - is standard output,\n"
	"                       which needs --format (or --animate)\n"
	"  -o, --output-dir DIR convert every INPUT into DIR, named after it\n"
	"  --format FMT         png (the smallest lossless PNG), apng (an animated\n"
	"                       PNG of every frame) or bits (the bitmap stream); by\n"
	"                       default taken from OUTPUT's extension (.png, .apng,\n"
	"                       .bits), png for -o\n"
	"  --animate            a PNG output is an animated PNG of every frame\n"
	"  --frames DIR         write every frame of each INPUT as DIR/NAME-0001.png,\n"
	"                       ... and their durations in DIR/NAME.frames.tsv\n"
	"  --compression LEVEL  fast, default or best: how hard a PNG is compressed,\n"
	"                       always losslessly (default: default)\n"
	"  -j, --jobs N         convert a batch on N threads (0, the default: one\n"
	"                       per core)\n"
	"  --identify           say what the translators make of each FILE\n"
	"  --info               print each add-on's name, version and format tables\n"
	"  --list               list the add-ons found, and the files skipped, why\n"
	"  --config             show the add-on's settings panel in the terminal:\n"
	"                       Space or Enter clicks the check box, q or Esc quits\n"
	"  --print              with --config, print the panel once and exit\n"
	"  --addon PATH         use only this add-on\n"
	"  -q, --quiet          print only what failed\n"
	"  -v, --verbose        also print sizes and the add-on chosen for each file\n"
	"  -V, --version        print the versions of translate and its add-ons\n"
	"  -h, --help           print this text\n"
	"\n"
	"Without --addon the add-ons are the files of the folders in $TRANSLATORS\n"
	"(separated by colons) or, when it is not set, of\n"
	"  ${XDG_DATA_HOME:-~/.local/share}/kaviron/translators\n"
	"  PREFIX/lib/kaviron/translators  (PREFIX: the folder above translate's)\n"
	"  /usr/lib/kaviron/translators\n"
	"in that order; of two files of the same name the first one found is used.\n"
	"A translate run from its build tree takes the Kaviron.so beside it first.\n"
	"Every add-on is asked about each file, and the one whose answer has the\n"
	"highest quality times capability translates it.\n";

namespace {

enum {
	kFormatOption = 1000,
	kAnimateOption,
	kFramesOption,
	kCompressionOption,
	kIdentifyOption,
	kInfoOption,
	kListOption,
	kConfigOption,
	kPrintOption,
	kAddOnOption
};

const char kShortOptions[] = ":o:j:qvVh";

const struct option kLongOptions[] = {
	{ "output-dir", required_argument, NULL, 'o' },
	{ "jobs", required_argument, NULL, 'j' },
	{ "quiet", no_argument, NULL, 'q' },
	{ "verbose", no_argument, NULL, 'v' },
	{ "version", no_argument, NULL, 'V' },
	{ "help", no_argument, NULL, 'h' },
	{ "format", required_argument, NULL, kFormatOption },
	{ "animate", no_argument, NULL, kAnimateOption },
	{ "frames", required_argument, NULL, kFramesOption },
	{ "compression", required_argument, NULL, kCompressionOption },
	{ "identify", no_argument, NULL, kIdentifyOption },
	{ "info", no_argument, NULL, kInfoOption },
	{ "list", no_argument, NULL, kListOption },
	{ "config", no_argument, NULL, kConfigOption },
	{ "print", no_argument, NULL, kPrintOption },
	{ "addon", required_argument, NULL, kAddOnOption },
	{ NULL, 0, NULL, 0 }
};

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
		for (const struct option* entry = kLongOptions; entry->name != NULL;
				entry++) {
			if (entry->val == optionCharacter
				&& strncmp(last + 2, entry->name, strcspn(last + 2, "=")) == 0)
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

}	// namespace


bool ParseOptions(int argc, char* const* argv, Options* options,
	std::string* error)
{
	*options = Options();
	auto fail = [&](const std::string& why) {
		*error = "translate: " + why;
		return false;
	};

	// The commands, in the order they were given, to refuse two at once.
	std::vector<std::string> commands;
	bool sawOutputDirectory = false;

	opterr = 0;
	optind = 0;
	int index = -1;
	for (int option; (option = getopt_long(argc, argv, kShortOptions,
			kLongOptions, &index)) != -1; index = -1) {
		// A long option's own name, a short one's letter, for messages.
		std::string name = index >= 0
			? std::string("--") + kLongOptions[index].name
			: std::string("-") + (char)option;
		switch (option) {
			case 'o':
				options->outputDirectory = optarg;
				sawOutputDirectory = true;
				break;
			case 'j': {
				char* end;
				errno = 0;
				long jobs = strtol(optarg, &end, 10);
				if (*optarg == '\0' || *end != '\0' || errno != 0 || jobs < 0
					|| jobs > 1024) {
					return fail(name + " takes a number from 0 to 1024, not '"
						+ optarg + "'");
				}
				options->jobs = (int)jobs;
				break;
			}
			case 'q':
				options->verbosity = kQuiet;
				break;
			case 'v':
				options->verbosity = kVerbose;
				break;
			case kFormatOption:
				options->format = optarg;
				if (options->format != "png" && options->format != "apng"
					&& options->format != "bits") {
					return fail("--format is png, apng or bits, not '"
						+ options->format + "'");
				}
				break;
			case kAnimateOption:
				options->animate = true;
				break;
			case kFramesOption:
				options->framesDirectory = optarg;
				commands.push_back(name);
				break;
			case kCompressionOption:
				if (!ParsePngCompression(optarg, &options->compression)) {
					return fail("--compression is fast, default or best, not '"
						+ std::string(optarg) + "'");
				}
				break;
			case kAddOnOption:
				options->addOn = optarg;
				break;
			case kPrintOption:
				options->print = true;
				break;
			case 'V':
			case 'h':
			case kIdentifyOption:
			case kInfoOption:
			case kListOption:
			case kConfigOption:
				commands.push_back(name);
				break;
			case ':':
				return fail("option '" + Offending(argv, optopt)
					+ "' needs a value");
			default: {
				std::string written = Offending(argv, optopt);
				// getopt says '?' for a long name that abbreviates several.
				return fail("unknown option '" + written + "'");
			}
		}
	}
	for (int i = optind; i < argc; i++)
		options->files.push_back(argv[i]);

	// --help and --version win over everything else, as usual.
	for (const std::string& command : commands) {
		if (command == "--help" || command == "-h") {
			options->command = kCommandHelp;
			return true;
		}
	}
	for (const std::string& command : commands) {
		if (command == "--version" || command == "-V") {
			options->command = kCommandVersion;
			return true;
		}
	}
	if (commands.size() > 1)
		return fail(commands[0] + " and " + commands[1] + " do not go together");

	std::string command = commands.empty() ? "" : commands[0];
	if (options->print && command != "--config")
		return fail("--print goes with --config");
	if (options->animate && !command.empty())
		return fail("--animate and " + command + " do not go together");
	if (options->animate && options->format == "bits")
		return fail("--animate makes an animated PNG, not --format bits");
	if (command == "--frames") {
		options->command = kCommandFrames;
		if (sawOutputDirectory)
			return fail("--frames and -o do not go together");
		if (!options->format.empty())
			return fail("--frames writes PNG files; it takes no --format");
		if (options->framesDirectory.empty())
			return fail("--frames needs a directory name");
		if (options->files.empty())
			return fail("--frames needs the files to play");
		for (const std::string& file : options->files) {
			if (file == "-") {
				return fail("-: standard input has no name to give its"
					" frames; save it to a file first");
			}
		}
		return true;
	}
	if (command == "--config") {
		options->command = kCommandConfig;
		if (!options->files.empty())
			return fail("--config takes no files");
		return true;
	}
	if (command == "--info" || command == "--list") {
		options->command = command == "--info" ? kCommandInfo : kCommandList;
		if (!options->files.empty())
			return fail(command + " takes no files");
		return true;
	}
	if (command == "--identify") {
		options->command = kCommandIdentify;
		if (options->files.empty())
			return fail("--identify needs files");
		return true;
	}

	if (sawOutputDirectory) {
		options->command = kCommandBatch;
		if (options->outputDirectory.empty())
			return fail("-o needs a directory name");
		if (options->files.empty())
			return fail("-o needs the files to convert");
		for (const std::string& file : options->files) {
			if (file == "-") {
				return fail("-: standard input has no name to give its output"
					" in a batch; convert it alone");
			}
		}
		return true;
	}

	options->command = kCommandConvert;
	if (options->files.size() != 2) {
		return fail(options->files.empty() ? "no files given"
			: "give one INPUT and one OUTPUT, or -o DIR for several inputs");
	}
	const std::string& output = options->files[1];
	if (options->animate && options->format.empty()
		&& HasExtension(output, ".bits")) {
		return fail(output + ": --animate makes an animated PNG, not a"
			" bitmap stream");
	}
	// The bitmap stream used to be written here silently; say it instead.
	if (output == "-" && options->format.empty() && !options->animate) {
		return fail("-: the picture on standard output needs --format png or"
			" --format bits");
	}
	return true;
}


bool HasExtension(const std::string& name, const char* extension)
{
	size_t length = strlen(extension);
	return name.size() > length
		&& strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}
