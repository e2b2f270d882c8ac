// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// The data the Translation Kit looks up by name when it loads the add-on.

#include "Release.h"

#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

// The 'mng ' type code (with its blank) that both input records carry.
static const uint32 kMNGFormat = 0x6D6E6720;

_EXPORT char translatorName[] = "Kaviron";
_EXPORT char translatorInfo[] = "libmng Version: " KAVIRON_LIBMNG_RELEASE;
_EXPORT int32 translatorVersion = 108;

// JNG and MNG are told apart by MIME type only; PNG has no record of its
// own. Both tables end with an all-zero record.
_EXPORT translation_format inputFormats[] = {
	{ kMNGFormat, B_TRANSLATOR_BITMAP, 0.5f, 0.6f, "image/x-jng",
		"MNG File format" },
	{ kMNGFormat, B_TRANSLATOR_BITMAP, 0.5f, 0.6f, "video/x-mng",
		"MNG File format" },
	{ 0, 0, 0, 0, "", "" }
};

_EXPORT translation_format outputFormats[] = {
	{ B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.7f,
		"image/x-be-bitmap", "Be Bitmap Format" },
	{ 0, 0, 0, 0, "", "" }
};
