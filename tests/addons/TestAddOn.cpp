// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A translator add-on whose exported data is sound, unless a BROKEN_...
// switch breaks one part of it: the host must refuse each broken image
// with a message naming that part. Only the data is exported: --info needs
// no function.

#include <TranslationDefs.h>
#include <TranslatorFormats.h>

extern "C" {

#if defined(BROKEN_NAME_WITHOUT_NUL)
// Six characters and no room for the NUL: whatever follows in memory must
// not be taken for the text's end.
_EXPORT char translatorName[6] = { 'S', 'a', 'm', 'p', 'l', 'e' };
#elif defined(BROKEN_NAME_IS_FUNCTION)
_EXPORT void translatorName()
{
}
#else
_EXPORT char translatorName[] = "Sample";
#endif

_EXPORT char translatorInfo[] = "A sample translator";

#if defined(BROKEN_NO_VERSION)
#elif defined(BROKEN_WIDE_VERSION)
_EXPORT int64 translatorVersion = 250;
#else
_EXPORT int32 translatorVersion = 250;
#endif

#if defined(BROKEN_TABLE_WITHOUT_END)
// No all-zero record within the symbol, whatever lies beyond it.
_EXPORT translation_format inputFormats[1] = {
	{ 0x73616D70, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-sample",
		"Sample format" }
};
#elif defined(BROKEN_MIME_WITHOUT_NUL)
_EXPORT translation_format inputFormats[2] = {};
// The MIME field filled to its last byte.
__attribute__((constructor)) static void FillMIME()
{
	for (char& c : inputFormats[0].MIME)
		c = 'x';
	inputFormats[0].type = 0x73616D70;
	inputFormats[0].group = B_TRANSLATOR_BITMAP;
}
#else
_EXPORT translation_format inputFormats[] = {
	{ 0x73616D70, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-sample",
		"Sample format" },
	{ 0, 0, 0, 0, "", "" }
};
#endif

#if defined(BROKEN_NO_OUTPUT_FORMATS)
#elif defined(BROKEN_END_NOT_ALL_ZERO)
// A zero type, but a name left in the closing record.
_EXPORT translation_format outputFormats[] = {
	{ B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f,
		"image/x-be-bitmap", "Be Bitmap Format" },
	{ 0, 0, 0, 0, "", "left over" }
};
#else
_EXPORT translation_format outputFormats[] = {
	{ B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f,
		"image/x-be-bitmap", "Be Bitmap Format" },
	{ 0, 0, 0, 0, "", "" }
};
#endif

}
