// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Identification.h"

#include "animation/Animation.h"
#include "Conversion.h"
#include "DataOutput.h"

#include <Control.h>
#include <Message.h>
#include <Rect.h>
#include <View.h>

#include <stdio.h>
#include <string.h>

#include <atomic>

namespace {

std::atomic<bool> sPNGHintGiven(false);
const Roster* sRefusalRoster = NULL;

const char kPNGOptionLabel[] = "Handle PNG files also?";

// Looks for the PNG option's check box among view and its children.
void FindPNGOption(BView* view, bool* found, bool* on)
{
	BControl* control = dynamic_cast<BControl*>(view);
	if (control != NULL && control->Label() != NULL
		&& strcmp(control->Label(), kPNGOptionLabel) == 0) {
		*found = true;
		if (control->Value() != 0)
			*on = true;
	}
	for (int32 i = 0; i < view->CountChildren(); i++)
		FindPNGOption(view->ChildAt(i), found, on);
}

// Whether the hint applies: the panels the add-ons make show the option as
// it stands, and it is off in every one that has it.
bool PNGReadingIsOff()
{
	if (sRefusalRoster == NULL)
		return true;
	bool found = false;
	bool on = false;
	for (const Roster::Member& member : sRefusalRoster->Members()) {
		translator_make_config_func makeConfig = member.image->MakeConfig();
		if (makeConfig == NULL)
			continue;
		BMessage extension;
		BView* view = NULL;
		BRect extent;
		if (makeConfig(&extension, &view, &extent) != B_OK || view == NULL)
			continue;
		FindPNGOption(view, &found, &on);
		delete view;
	}
	return found && !on;
}

std::string Version(int32 version)
{
	char text[32];
	snprintf(text, sizeof(text), "%.2f", version / 100.0);
	return text;
}

}	// namespace


int IdentifyFiles(const Roster& roster, const std::vector<std::string>& files,
	bool verbose)
{
	int result = 0;
	FILE* data = DataOutput();
	for (const std::string& path : files) {
		Input input;
		status_t status = input.Open(path);
		if (status != B_OK) {
			fprintf(stderr, "%s\n", ReadFailure(path, status).c_str());
			result = 1;
			continue;
		}
		translator_info info = {};
		const Roster::Member* chosen = roster.Identify(input.Stream(), 0,
			&info);
		if (chosen == NULL) {
			fprintf(stderr, "%s\n", Refusal(path, &input).c_str());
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
				PlaybackSummary(input.Stream()).c_str());
		}
		fputc('\n', data);
		fflush(data);
	}
	fflush(data);
	return result;
}

std::string Refusal(const std::string& file, Input* input)
{
	std::string line = ReportLine(file, "no translator accepts this file");
	// Only the first refused PNG file asks: the option does not change
	// during a run.
	if (input->IsPNG() && !sPNGHintGiven.exchange(true) && PNGReadingIsOff()) {
		line += "\ntranslate: PNG files are read only when the option"
			" \"Handle PNG files also?\" is on; turn it on with"
			" 'translate --config'";
	}
	return line;
}

void SetRefusalRoster(const Roster* roster)
{
	sRefusalRoster = roster;
}

std::string ChoiceLine(const std::string& file, const Roster::Member& chosen,
	const translator_info& info, BPositionIO* source)
{
	off_t size = source->Seek(0, SEEK_END);
	char answer[64];
	snprintf(answer, sizeof(answer), "quality %.2f, capability %.2f",
		info.quality, info.capability);
	return ReportLine(file, std::to_string((long long)size) + " bytes, \""
		+ info.name + "\" (" + answer + ") by " + chosen.image->Name() + " "
		+ Version(chosen.image->Version()) + ", " + chosen.path);
}
