// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// translate: uses a translator add-on as the Translation Kit does.

#include "ConfigPanel.h"
#include "Conversion.h"
#include "OutputFile.h"
#include "TranslatorImage.h"

#include <Directory.h>
#include <Entry.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
	"usage: translate [options] INPUT OUTPUT\n"
	"       translate [options] -o DIR INPUT...\n"
	"       translate [--addon PATH] --identify FILE...\n"
	"       translate [--addon PATH] --info\n"
	"       translate [--addon PATH] --config [--print]\n"
	"\n"
	"Reads MNG, JNG and (when the add-on's option is on) PNG files through\n"
	"the translator add-on and writes the picture it gives.\n"
	"\n"
	"  INPUT OUTPUT    convert one file; OUTPUT - is standard output\n"
	"  -o DIR          convert every INPUT into DIR, named after it\n"
	"  --format FMT    png or bits (the bitmap stream itself); by default\n"
	"                  taken from OUTPUT's extension, png for -o\n"
	"  --compression L fast, default or best: how hard PNG output is\n"
	"                  compressed, always losslessly (default: default)\n"
	"  --jobs N        convert a batch on N threads (default: one per core)\n"
	"  --identify      say what the translator makes of each FILE\n"
	"  --info          print the add-on's name, version and format tables\n"
	"  --config        show the add-on's settings panel in the terminal:\n"
	"                  Space or Enter clicks the check box, q quits\n"
	"  --print         with --config, print the panel once and exit\n"
	"  --addon PATH    use this add-on instead of the Kaviron.so beside translate\n"
	"  --help          print this text\n";

struct Options {
	std::string addOn;
	bool info = false;
	bool identify = false;
	bool config = false;
	bool print = false;
	bool help = false;
	std::string format;
	PngCompression compression = kCompressionDefault;
	std::string outputDirectory;
	int jobs = 0;
	std::vector<std::string> files;
};

// Parses the command line; false, with a message printed, when it is wrong.
bool ParseOptions(int argc, char** argv, Options* options)
{
	for (int i = 1; i < argc; i++) {
		const char* argument = argv[i];
		auto value = [&](const char** result) {
			if (i + 1 >= argc) {
				fprintf(stderr, "translate: %s needs a value\n", argument);
				return false;
			}
			*result = argv[++i];
			return true;
		};
		const char* text = NULL;
		if (strcmp(argument, "--addon") == 0) {
			if (!value(&text))
				return false;
			options->addOn = text;
		} else if (strcmp(argument, "--format") == 0) {
			if (!value(&text))
				return false;
			options->format = text;
			if (options->format != "png" && options->format != "bits") {
				fprintf(stderr, "translate: --format is png or bits, not %s\n",
					text);
				return false;
			}
		} else if (strcmp(argument, "--compression") == 0) {
			if (!value(&text))
				return false;
			if (!ParsePngCompression(text, &options->compression)) {
				fprintf(stderr, "translate: --compression is fast, default or"
					" best, not %s\n", text);
				return false;
			}
		} else if (strcmp(argument, "-o") == 0
			|| strcmp(argument, "--output-dir") == 0) {
			if (!value(&text))
				return false;
			options->outputDirectory = text;
		} else if (strcmp(argument, "--jobs") == 0
			|| strcmp(argument, "-j") == 0) {
			if (!value(&text))
				return false;
			char* end;
			long jobs = strtol(text, &end, 10);
			if (*text == '\0' || *end != '\0' || jobs < 1 || jobs > 1024) {
				fprintf(stderr, "translate: --jobs takes a number from 1 to"
					" 1024, not %s\n", text);
				return false;
			}
			options->jobs = (int)jobs;
		} else if (strcmp(argument, "--info") == 0) {
			options->info = true;
		} else if (strcmp(argument, "--identify") == 0) {
			options->identify = true;
		} else if (strcmp(argument, "--config") == 0) {
			options->config = true;
		} else if (strcmp(argument, "--print") == 0) {
			options->print = true;
		} else if (strcmp(argument, "--help") == 0
			|| strcmp(argument, "-h") == 0) {
			options->help = true;
		} else if (strcmp(argument, "--") == 0) {
			for (i++; i < argc; i++)
				options->files.push_back(argv[i]);
		} else if (argument[0] == '-' && argument[1] != '\0') {
			fprintf(stderr, "translate: unknown option %s\n%s", argument,
				kUsage);
			return false;
		} else {
			options->files.push_back(argument);
		}
	}
	return true;
}

void PrintFormats(const char* title,
	const std::vector<translation_format>& formats)
{
	printf("%s:\n", title);
	for (const translation_format& format : formats) {
		printf("  type %s  group %s  quality %.2f  capability %.2f  %s  \"%s\"\n",
			FourCC(format.type).c_str(), FourCC(format.group).c_str(),
			format.quality, format.capability, format.MIME, format.name);
	}
}

int RunInfo(const TranslatorImage& translator, const std::string& path)
{
	printf("add-on:   %s\n", path.c_str());
	printf("name:     %s\n", translator.Name());
	printf("info:     %s\n", translator.Info());
	printf("version:  %.2f\n", translator.Version() / 100.0);
	PrintFormats("input formats", translator.InputFormats());
	PrintFormats("output formats", translator.OutputFormats());

	std::string functions;
	auto list = [&](const char* name, bool present) {
		if (present)
			functions += std::string(functions.empty() ? "" : " ") + name;
	};
	list("Identify", translator.Identify() != NULL);
	list("Translate", translator.Translate() != NULL);
	list("MakeConfig", translator.MakeConfig() != NULL);
	list("GetConfigMessage", translator.GetConfigMessage() != NULL);
	printf("functions: %s\n", functions.empty() ? "(none)" : functions.c_str());
	return 0;
}

bool EndsWith(const std::string& text, const char* end)
{
	size_t length = strlen(end);
	return text.size() > length
		&& strcasecmp(text.c_str() + text.size() - length, end) == 0;
}

// The output name for an input in a batch: its leaf, with the format's
// extension in place of its own.
std::string BatchOutput(const std::string& directory, const std::string& input,
	OutputFormat format)
{
	size_t slash = input.rfind('/');
	std::string leaf = slash == std::string::npos ? input
		: input.substr(slash + 1);
	size_t dot = leaf.rfind('.');
	if (dot != std::string::npos && dot > 0)
		leaf.resize(dot);
	return directory + "/" + leaf + (format == kFormatPng ? ".png" : ".bits");
}

// Whether the conversion's output is one of inputs other than its own
// input (that one Convert refuses by itself).
bool ReplacesAnotherInput(const Conversion& conversion,
	const std::vector<node_ref>& inputs)
{
	node_ref output, own;
	if (BEntry(conversion.output.c_str(), true).GetNodeRef(&output) != B_OK
		|| std::find(inputs.begin(), inputs.end(), output) == inputs.end()) {
		return false;
	}
	return BEntry(conversion.input.c_str(), true).GetNodeRef(&own) != B_OK
		|| own != output;
}

int RunBatch(const TranslatorImage& translator, const Options& options)
{
	status_t status = create_directory(options.outputDirectory.c_str(), 0777);
	if (status != B_OK) {
		fprintf(stderr, "translate: %s: cannot make the directory: %s\n",
			options.outputDirectory.c_str(), StatusText(status).c_str());
		return 1;
	}
	OutputFormat format = options.format == "bits" ? kFormatBits : kFormatPng;

	// Another input of the batch may sit where an output would go.
	std::vector<node_ref> inputs;
	for (const std::string& input : options.files) {
		node_ref node;
		if (BEntry(input.c_str(), true).GetNodeRef(&node) == B_OK)
			inputs.push_back(node);
	}

	std::vector<Conversion> conversions;
	size_t refused = 0;
	for (const std::string& input : options.files) {
		Conversion conversion
			= { input, BatchOutput(options.outputDirectory, input, format),
				format };
		conversion.png.compression = options.compression;
		if (ReplacesAnotherInput(conversion, inputs)) {
			fprintf(stderr, "translate: %s: skipped: its output %s is another"
				" input, never replaced\n", input.c_str(),
				conversion.output.c_str());
			refused++;
			continue;
		}
		bool clash = false;
		for (const Conversion& earlier : conversions) {
			if (earlier.output == conversion.output) {
				fprintf(stderr, "translate: %s: skipped: %s would also be"
					" written from %s\n", input.c_str(),
					conversion.output.c_str(), earlier.input.c_str());
				clash = true;
				break;
			}
		}
		if (clash)
			refused++;
		else
			conversions.push_back(conversion);
	}

	int jobs = options.jobs > 0 ? options.jobs
		: (int)std::max(1u, std::thread::hardware_concurrency());
	bool progress = options.files.size() > 1 && isatty(STDERR_FILENO) == 1;
	return ConvertBatch(translator, conversions, jobs, progress, refused);
}

int RunSingle(const TranslatorImage& translator, const Options& options)
{
	const std::string& output = options.files[1];
	OutputFormat format;
	if (options.format == "png")
		format = kFormatPng;
	else if (options.format == "bits" || output == "-")
		format = kFormatBits;
	else if (EndsWith(output, ".png"))
		format = kFormatPng;
	else if (EndsWith(output, ".bits"))
		format = kFormatBits;
	else {
		fprintf(stderr, "translate: %s: cannot tell the format from its name;"
			" name it .png or .bits, or give --format\n", output.c_str());
		return 2;
	}

	std::string done;
	Conversion conversion = { options.files[0], output, format };
	conversion.png.compression = options.compression;
	std::string error = Convert(translator, conversion, &done);
	if (!error.empty()) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	if (output != "-")
		fprintf(stderr, "translate: wrote %s\n", done.c_str());
	return 0;
}

}	// namespace

int main(int argc, char** argv)
{
	// Past a file-size limit a write then fails with EFBIG, which is
	// reported and cleaned up like a full disk, instead of killing us with
	// the temporary file left behind.
	signal(SIGXFSZ, SIG_IGN);

	Options options;
	if (!ParseOptions(argc, argv, &options))
		return 2;
	if (options.help) {
		fputs(kUsage, stdout);
		return 0;
	}
	if (options.config || options.print) {
		if (!options.config || !options.files.empty()) {
			fprintf(stderr, "translate: --print goes with --config, and"
				" neither takes files\n");
			return 2;
		}
		return RunConfigPanel(options.addOn.empty() ? DefaultAddOnPath()
			: options.addOn, options.print);
	}

	uint32 needs = 0;
	bool batch = !options.outputDirectory.empty();
	if (options.info) {
		needs = 0;
	} else if (options.identify) {
		needs = TranslatorImage::kNeedsIdentify;
		if (options.files.empty()) {
			fprintf(stderr, "translate: --identify needs files\n");
			return 2;
		}
	} else if (batch ? options.files.empty() : options.files.size() != 2) {
		fputs(kUsage, stderr);
		return 2;
	} else {
		needs = TranslatorImage::kNeedsTranslate;
	}

	// With the picture on standard output, whatever the add-on prints goes
	// to standard error instead, so that it cannot corrupt the picture.
	if (!batch && !options.info && !options.identify
		&& options.files[1] == "-") {
		int picture = dup(STDOUT_FILENO);
		if (picture < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
			perror("translate: standard output");
			return 1;
		}
		SetPictureOutput(picture);
	}

	std::string path = options.addOn.empty() ? DefaultAddOnPath()
		: options.addOn;
	TranslatorImage translator;
	if (!translator.Load(path.c_str(), needs)) {
		fprintf(stderr, "translate: %s\n", translator.Error().c_str());
		return 1;
	}

	if (options.info)
		return RunInfo(translator, path);
	if (options.identify)
		return IdentifyFiles(translator, options.files);
	RemovePartialFilesOnInterruption();
	if (batch)
		return RunBatch(translator, options);
	return RunSingle(translator, options);
}
