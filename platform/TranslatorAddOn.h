// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _TRANSLATOR_ADD_ON_H
#define _TRANSLATOR_ADD_ON_H

// The names a translator add-on defines and the Translation Kit looks up.
// They are declared without any export marking: each add-on marks its own
// definitions, which is what makes them visible in its image.

#include <TranslationDefs.h>

class BMessage;
class BPositionIO;
class BRect;
class BView;

extern char translatorName[];
extern char translatorInfo[];
extern int32 translatorVersion;
// Both tables end with an all-zero record.
extern translation_format inputFormats[];
extern translation_format outputFormats[];

extern "C" {

status_t Identify(BPositionIO* inSource, const translation_format* inFormat,
	BMessage* ioExtension, translator_info* outInfo, uint32 outType);
status_t Translate(BPositionIO* inSource, const translator_info* inInfo,
	BMessage* ioExtension, uint32 outType, BPositionIO* outDestination);
status_t MakeConfig(BMessage* ioExtension, BView** outView,
	BRect* outExtent);
status_t GetConfigMessage(BMessage* ioExtension);

}

#endif
