// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Listing.h"

#include "Reports.h"

#include <stdio.h>

namespace {

// An empty table prints its title line alone. MIME and name can go through %s because
// TranslatorImage::_CheckTable refused any record without a NUL in them.
void PrintFormats(FILE* data, const char* title,
	const std::vector<translation_format>& formats)
{
	fprintf(data, "%s:\n", title);
	for (const translation_format& format : formats) {
		fprintf(data, "  type %s  group %s  quality %.2f  capability %.2f  %s"
			"  \"%s\"\n", FourCC(format.type).c_str(),
			FourCC(format.group).c_str(), format.quality, format.capability,
			format.MIME, format.name);
	}
}

// The version counts hundredths, so 123 becomes "1.23" and 200 becomes "2.00".
std::string Version(int32 version)
{
	char text[32];
	snprintf(text, sizeof(text), "%.2f", version / 100.0);
	return text;
}

}	// namespace


void PrintInfo(FILE* data, const Roster& roster)
{
	// The empty line goes before each block except the first, so none follows the last.
	bool first = true;
	for (const Roster::Member& member : roster.Members()) {
		const TranslatorImage& translator = *member.image;
		if (!first)
			fputc('\n', data);
		first = false;
		fprintf(data, "add-on:   %s\n", member.path.c_str());
		fprintf(data, "name:     %s\n", translator.Name());
		fprintf(data, "info:     %s\n", translator.Info());
		fprintf(data, "version:  %.2f\n", translator.Version() / 100.0);
		PrintFormats(data, "input formats", translator.InputFormats());
		PrintFormats(data, "output formats", translator.OutputFormats());

		std::string functions;
		// Appends to functions by reference, with a space only once something is there: Identify
		// and MakeConfig alone give "Identify MakeConfig".
		auto list = [&](const char* name, bool present) {
			if (present)
				functions += std::string(functions.empty() ? "" : " ") + name;
		};
		// A pointer is NULL when the add-on lacks that function and the needs given to Load did
		// not require it.
		list("Identify", translator.Identify() != NULL);
		list("Translate", translator.Translate() != NULL);
		list("MakeConfig", translator.MakeConfig() != NULL);
		list("GetConfigMessage", translator.GetConfigMessage() != NULL);
		fprintf(data, "functions: %s\n",
			functions.empty() ? "(none)" : functions.c_str());
	}
	fflush(data);
}

int PrintList(FILE* data, const Roster& roster)
{
	for (const Roster::Member& member : roster.Members()) {
		const TranslatorImage& translator = *member.image;
		fprintf(data, "%s\n  %s %.2f: %s\n", member.path.c_str(),
			translator.Name(), translator.Version() / 100.0, translator.Info());
		for (const translation_format& format : translator.InputFormats()) {
			fprintf(data, "  reads  %s %s \"%s\"\n", FourCC(format.type).c_str(),
				format.MIME, format.name);
		}
		for (const translation_format& format : translator.OutputFormats()) {
			fprintf(data, "  writes %s %s \"%s\"\n",
				FourCC(format.type).c_str(), format.MIME, format.name);
		}
	}
	for (const Roster::Skipped& skipped : roster.SkippedFiles()) {
		fprintf(data, "skipped %s: %s\n", skipped.path.c_str(),
			skipped.reason.c_str());
	}
	fflush(data);
	// Skipped files do not count: a search that found only unusable ones prints their reasons and
	// still returns 1.
	return roster.IsEmpty() ? 1 : 0;
}

void PrintVersion(FILE* data, const Roster& roster)
{
	fprintf(data, "kaviron %s\n", KAVIRON_VERSION);
	for (const Roster::Member& member : roster.Members()) {
		fprintf(data, "add-on %s %.2f (%s)\n", member.image->Name(),
			member.image->Version() / 100.0, member.path.c_str());
	}
	fflush(data);
}

std::string ChoiceLine(const std::string& file, const Roster::Member& chosen,
	const translator_info& info, BPositionIO* source)
{
	// Seeking to the end yields the size but leaves the position there, so whoever reads source
	// next must seek first, as Roster::Identify does.
	off_t size = source->Seek(0, SEEK_END);
	// snprintf cuts the text to fit, so extreme float values from an add-on cannot overrun the
	// buffer.
	char answer[64];
	snprintf(answer, sizeof(answer), "quality %.2f, capability %.2f",
		info.quality, info.capability);
	// After the file, the text reads like: 1234 bytes, "PNG image" (quality 0.50, capability 0.80)
	// by Name 1.23, path.
	return ReportLine(file, std::to_string((long long)size) + " bytes, \""
		+ info.name + "\" (" + answer + ") by " + chosen.image->Name() + " "
		+ Version(chosen.image->Version()) + ", " + chosen.path);
}
