// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A translator add-on whose exported data is sound, unless a BROKEN_...
// switch breaks one part of it: the host must refuse each broken image
// with a message naming that part. Only the data is exported: --info needs
// no function.
//
// With RIVAL_QUALITY, RIVAL_CAPABILITY and RIVAL_PIXEL it is a rival of
// Kaviron's instead: its Identify accepts the streams that start as MNG,
// JNG and PNG streams do, answering with that quality and capability, and
// its Translate writes a 1 x 1 bitmap of the pixel (0xAARRGGBB), so that a
// test can tell which add-on the host chose. With REFUSES_EVERYTHING its
// Identify and Translate refuse every stream.

#include <DataIO.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>

#include <string.h>

class BMessage;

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

#if defined(RIVAL_QUALITY)

static bool StartsAsTheKavironFormats(BPositionIO* source)
{
	static const uint8 kSignatures[3][8] = {
		{ 0x8a, 'M', 'N', 'G', '\r', '\n', 0x1a, '\n' },
		{ 0x8b, 'J', 'N', 'G', '\r', '\n', 0x1a, '\n' },
		{ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' },
	};
	uint8 start[8];
	if (source->Read(start, sizeof(start)) != sizeof(start))
		return false;
	for (const uint8* signature : kSignatures) {
		if (memcmp(start, signature, sizeof(start)) == 0)
			return true;
	}
	return false;
}

_EXPORT status_t Identify(BPositionIO* inSource, const translation_format*,
	BMessage*, translator_info* outInfo, uint32 outType)
{
	if ((outType != 0 && outType != B_TRANSLATOR_BITMAP)
		|| !StartsAsTheKavironFormats(inSource)) {
		return B_NO_TRANSLATOR;
	}
	outInfo->type = inputFormats[0].type;
	outInfo->group = B_TRANSLATOR_BITMAP;
	outInfo->quality = RIVAL_QUALITY;
	outInfo->capability = RIVAL_CAPABILITY;
	strcpy(outInfo->name, inputFormats[0].name);
	strcpy(outInfo->MIME, inputFormats[0].MIME);
	return B_OK;
}

static void PutBigEndian(uint8* at, uint32 value)
{
	at[0] = value >> 24;
	at[1] = value >> 16;
	at[2] = value >> 8;
	at[3] = value;
}

_EXPORT status_t Translate(BPositionIO* inSource, const translator_info*,
	BMessage*, uint32, BPositionIO* outDestination)
{
	if (!StartsAsTheKavironFormats(inSource))
		return B_NO_TRANSLATOR;
	// The header: 'bits', bounds 0,0,0,0 (floats, all zero bits),
	// 4 bytes a row, B_RGB32, 4 bytes of data; then blue, green, red, alpha.
	uint8 stream[36] = {};
	PutBigEndian(stream, B_TRANSLATOR_BITMAP);
	PutBigEndian(stream + 20, 4);
	PutBigEndian(stream + 24, B_RGB32);
	PutBigEndian(stream + 28, 4);
	uint32 pixel = RIVAL_PIXEL;
	stream[32] = pixel;
	stream[33] = pixel >> 8;
	stream[34] = pixel >> 16;
	stream[35] = pixel >> 24;
	return outDestination->Write(stream, sizeof(stream)) == sizeof(stream)
		? B_OK : B_IO_ERROR;
}

#elif defined(REFUSES_EVERYTHING)

_EXPORT status_t Identify(BPositionIO*, const translation_format*, BMessage*,
	translator_info*, uint32)
{
	return B_NO_TRANSLATOR;
}

_EXPORT status_t Translate(BPositionIO*, const translator_info*, BMessage*,
	uint32, BPositionIO*)
{
	return B_NO_TRANSLATOR;
}

#endif

}
