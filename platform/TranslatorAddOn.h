// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _TRANSLATOR_ADD_ON_H
#define _TRANSLATOR_ADD_ON_H

// The names a translator add-on exports and the Translation Kit looks up.

#include <DataIO.h>
#include <Message.h>
#include <Rect.h>
#include <TranslationDefs.h>

class BView;

extern "C" {

extern _EXPORT char translatorName[];
extern _EXPORT char translatorInfo[];
extern _EXPORT int32 translatorVersion;
// Both tables end with an all-zero record.
extern _EXPORT translation_format inputFormats[];
extern _EXPORT translation_format outputFormats[];

_EXPORT status_t Identify(BPositionIO* inSource,
	const translation_format* inFormat, BMessage* ioExtension,
	translator_info* outInfo, uint32 outType);
_EXPORT status_t Translate(BPositionIO* inSource,
	const translator_info* inInfo, BMessage* ioExtension, uint32 outType,
	BPositionIO* outDestination);
_EXPORT status_t MakeConfig(BMessage* ioExtension, BView** outView,
	BRect* outExtent);
_EXPORT status_t GetConfigMessage(BMessage* ioExtension);

}

// The same functions as the kit calls them through pointers.
typedef status_t (*translator_identify_func)(BPositionIO*,
	const translation_format*, BMessage*, translator_info*, uint32);
typedef status_t (*translator_translate_func)(BPositionIO*,
	const translator_info*, BMessage*, uint32, BPositionIO*);
typedef status_t (*translator_make_config_func)(BMessage*, BView**, BRect*);
typedef status_t (*translator_get_config_message_func)(BMessage*);

#endif
