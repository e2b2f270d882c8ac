// translate: uses a translator add-on as the Translation Kit does.

#include "TranslatorImage.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char kUsage[] =
	"usage: translate [--addon PATH] --info\n"
	"\n"
	"  --info        print the add-on's name, version and format tables\n"
	"  --addon PATH  use this add-on instead of the Kaviron.so beside translate\n"
	"  --help        print this text\n";

struct Options {
	std::string addOn;
	bool info = false;
	bool help = false;
	std::vector<std::string> files;
};

// Parses the command line; false, with a message printed, when it is wrong.
bool ParseOptions(int argc, char** argv, Options* options)
{
	for (int i = 1; i < argc; i++) {
		const char* argument = argv[i];
		auto value = [&](const char* name) -> const char* {
			if (i + 1 >= argc) {
				fprintf(stderr, "translate: %s needs a value\n", name);
				return NULL;
			}
			return argv[++i];
		};
		if (strcmp(argument, "--addon") == 0) {
			const char* path = value(argument);
			if (path == NULL)
				return false;
			options->addOn = path;
		} else if (strcmp(argument, "--info") == 0) {
			options->info = true;
		} else if (strcmp(argument, "--help") == 0
			|| strcmp(argument, "-h") == 0) {
			options->help = true;
		} else if (strcmp(argument, "--") == 0) {
			for (i++; i < argc; i++)
				options->files.push_back(argv[i]);
		} else if (argument[0] == '-' && argument[1] != '\0') {
			fprintf(stderr, "translate: unknown option %s\n%s", argument, kUsage);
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

}	// namespace

int main(int argc, char** argv)
{
	Options options;
	if (!ParseOptions(argc, argv, &options))
		return 2;
	if (options.help) {
		fputs(kUsage, stdout);
		return 0;
	}
	if (!options.info) {
		fputs(kUsage, stderr);
		return 2;
	}

	std::string path = options.addOn.empty() ? DefaultAddOnPath()
		: options.addOn;
	TranslatorImage translator;
	if (!translator.Load(path.c_str(), 0)) {
		fprintf(stderr, "translate: %s\n", translator.Error().c_str());
		return 1;
	}
	return RunInfo(translator, path);
}
