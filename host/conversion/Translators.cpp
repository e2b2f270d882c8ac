// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Translators.h"

#include <TranslatorFormats.h>

#include <string.h>

namespace {

// Settles which translator handles an input and with what info it is called. Presumed answers from
// format tables alone, without touching the input, while Choose runs Identify on it; SameChoice
// then tells whether the two agree. Infos are compared field by field, with names and MIME types
// only up to their terminator.
bool SameInfo(const translator_info& a, const translator_info& b)
{
	return a.type == b.type && a.group == b.group && a.quality == b.quality
		&& a.capability == b.capability
		&& strncmp(a.name, b.name, sizeof(a.name)) == 0
		&& strncmp(a.MIME, b.MIME, sizeof(a.MIME)) == 0;
}

}	// namespace


translator_info InfoOf(const translation_format& format)
{
	translator_info info = {};
	info.type = format.type;
	info.group = format.group;
	info.quality = format.quality;
	info.capability = format.capability;
	memcpy(info.name, format.name, sizeof(info.name));
	memcpy(info.MIME, format.MIME, sizeof(info.MIME));
	return info;
}

TranslatorCalls CallsOf(const TranslatorImage& translator)
{
	TranslatorCalls calls = { translator.Identify(), translator.Translate(),
		{} };
	// Without input formats the info stays zeroed.
	if (!translator.InputFormats().empty())
		calls.info = InfoOf(translator.InputFormats()[0]);
	return calls;
}

bool SameChoice(const Choice& a, const Choice& b)
{
	return a.member == b.member && a.calls.translate == b.calls.translate
		&& SameInfo(a.calls.info, b.calls.info);
}


Choice RosterTranslators::Presumed() const
{
	Choice presumed;
	// Below any promise of zero, so even such an add-on can be presumed. The comparison is strict,
	// so the earlier member wins a tie: 0.5 x 0.8 = 0.4 beats 0.6 x 0.6 = 0.36, but not another
	// 0.4 before it.
	float best = -1;
	for (const Roster::Member& member : fRoster.Members()) {
		const std::vector<translation_format>& formats
			= member.image->InputFormats();
		if (formats.empty() || member.image->Translate() == NULL)
			continue;
		float promise = formats[0].quality * formats[0].capability;
		if (promise > best) {
			best = promise;
			presumed.calls = CallsOf(*member.image);
			presumed.member = &member;
		}
	}
	return presumed;
}

bool RosterTranslators::Choose(BPositionIO* source, Choice* chosen) const
{
	translator_info info = {};
	const Roster::Member* member = fRoster.Identify(source,
		B_TRANSLATOR_BITMAP, &info);
	if (member == NULL)
		return false;
	chosen->calls = CallsOf(*member->image);
	// Identify's own answer replaces the table's, since it may differ for this input.
	chosen->calls.info = info;
	chosen->member = member;
	return true;
}


Choice SingleTranslator::Presumed() const
{
	Choice only;
	only.calls = fCalls;
	return only;
}

bool SingleTranslator::Choose(BPositionIO* source, Choice* chosen) const
{
	translator_info info = {};
	if (fCalls.identify(source, NULL, NULL, &info, B_TRANSLATOR_BITMAP)
			!= B_OK) {
		return false;
	}
	// The info just filled in is dropped, so the choice equals the presumed one.
	chosen->calls = fCalls;
	return true;
}
