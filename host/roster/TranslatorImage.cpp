// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "TranslatorImage.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

// How far a table is walked when the image does not say how long it is.
static const size_t kMaxUnsizedRecords = 256;
// In bytes, terminator included: a text of 4095 characters still passes.
static const size_t kMaxUnsizedText = 4096;

namespace {

// These index kProtocol and, in Load, symbols and sizes, so the order here and the order of
// kProtocol's rows must change together.
enum Slot {
	kName, kInfo, kVersion, kInputFormats, kOutputFormats,
	kIdentify, kTranslate, kMakeConfig, kGetConfigMessage,
	kSlotCount
};

// The protocol's names, in one table.
struct ProtocolName {
	const char* name;
	int32 type;
	// One shared bit with Load's needs is enough to make the name required.
	uint32 neededBy;	// 0: always needed
};

const ProtocolName kProtocol[kSlotCount] = {
	{ "translatorName", B_SYMBOL_TYPE_DATA, 0 },
	{ "translatorInfo", B_SYMBOL_TYPE_DATA, 0 },
	{ "translatorVersion", B_SYMBOL_TYPE_DATA, 0 },
	{ "inputFormats", B_SYMBOL_TYPE_DATA, 0 },
	{ "outputFormats", B_SYMBOL_TYPE_DATA, 0 },
	{ "Identify", B_SYMBOL_TYPE_TEXT,
		TranslatorImage::kNeedsIdentify | TranslatorImage::kNeedsTranslate },
	{ "Translate", B_SYMBOL_TYPE_TEXT, TranslatorImage::kNeedsTranslate },
	{ "MakeConfig", B_SYMBOL_TYPE_TEXT, TranslatorImage::kNeedsConfig },
	{ "GetConfigMessage", B_SYMBOL_TYPE_TEXT, TranslatorImage::kNeedsConfig },
};

bool IsZero(const void* data, size_t size)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	for (size_t i = 0; i < size; i++) {
		if (bytes[i] != 0)
			return false;
	}
	return true;
}

}	// namespace


// An fImage of -1 means nothing is loaded. Version() dereferences fVersion, so it may be called
// only after a Load that succeeded.
TranslatorImage::TranslatorImage()
	:
	fImage(-1),
	fName(NULL),
	fInfo(NULL),
	fVersion(NULL),
	fIdentify(NULL),
	fTranslate(NULL),
	fMakeConfig(NULL),
	fGetConfigMessage(NULL)
{
}

TranslatorImage::~TranslatorImage()
{
	Unload();
}

// Looks up every name first, then checks the data, and sets the function pointers last. An object
// can be reused: the former image is dropped first, and a failure at any step leaves the object
// empty except for its error.
bool TranslatorImage::Load(const char* path, uint32 needs)
{
	Unload();
	fError.clear();

	fImage = load_add_on(path);
	if (fImage < 0)
		return _Fail(std::string("cannot load ") + path + ": " + add_on_error());

	void* symbols[kSlotCount] = {};
	size_t sizes[kSlotCount] = {};
	std::string missing;
	// The loop goes on past a missing name so that one message can list them all.
	for (int slot = 0; slot < kSlotCount; slot++) {
		const ProtocolName& entry = kProtocol[slot];
		if (get_image_symbol_etc(fImage, entry.name, entry.type,
				&symbols[slot], &sizes[slot]) == B_OK) {
			continue;
		}
		// An optional function that is absent must end up as NULL, which callers such as
		// PngReadingIsOff test for.
		symbols[slot] = NULL;
		// With needs of kNeedsIdentify, a missing Translate is accepted but a missing Identify is
		// reported.
		if (entry.neededBy == 0 || (entry.neededBy & needs) != 0)
			missing += std::string(missing.empty() ? "" : ", ") + entry.name;
	}
	if (!missing.empty())
		return _Fail(std::string(path) + " is not a usable translator: it does not export " + missing);

	// The first check to fail has already gone through _Fail, so the image is unloaded and the
	// error set.
	if (!_CheckText("translatorName", symbols[kName], sizes[kName], &fName)
		|| !_CheckText("translatorInfo", symbols[kInfo], sizes[kInfo], &fInfo)
		|| !_CheckTable("inputFormats", symbols[kInputFormats],
			sizes[kInputFormats], &fInputFormats)
		|| !_CheckTable("outputFormats", symbols[kOutputFormats],
			sizes[kOutputFormats], &fOutputFormats)) {
		return false;
	}
	// A size of 0 means the image did not tell it; only a known, different size is refused.
	if (sizes[kVersion] != 0 && sizes[kVersion] != sizeof(int32))
		return _Fail("translatorVersion is not a 32-bit integer");
	// This points into the image, as fName and fInfo do, and is valid only until Unload.
	fVersion = static_cast<const int32*>(symbols[kVersion]);

	fIdentify = reinterpret_cast<translator_identify_func>(symbols[kIdentify]);
	fTranslate
		= reinterpret_cast<translator_translate_func>(symbols[kTranslate]);
	fMakeConfig
		= reinterpret_cast<translator_make_config_func>(symbols[kMakeConfig]);
	fGetConfigMessage = reinterpret_cast<translator_get_config_message_func>(
		symbols[kGetConfigMessage]);
	return true;
}

// Can be called repeatedly, since fImage goes back to -1. It leaves fError alone, so the reason
// for a failed Load outlives the image. Function pointers and texts obtained earlier must not be
// used afterwards.
void TranslatorImage::Unload()
{
	if (fImage >= 0)
		unload_add_on(fImage);
	fImage = -1;
	fName = fInfo = NULL;
	fVersion = NULL;
	fInputFormats.clear();
	fOutputFormats.clear();
	fIdentify = NULL;
	fTranslate = NULL;
	fMakeConfig = NULL;
	fGetConfigMessage = NULL;
}

// Returns false so that a check can fail and report in a single return statement.
bool TranslatorImage::_Fail(const std::string& error)
{
	Unload();
	fError = error;
	return false;
}

bool TranslatorImage::_CheckText(const char* name, const void* symbol,
	size_t size, const char** text)
{
	size_t limit = size != 0 ? size : kMaxUnsizedText;
	if (memchr(symbol, '\0', limit) == NULL)
		return _Fail(std::string(name) + " is not a NUL-terminated text");
	*text = static_cast<const char*>(symbol);
	return true;
}

// Copies records up to the terminator, a record whose type is 0 and whose other bytes are zero
// too. Records copied before a failure are cleared again by Unload, through _Fail.
bool TranslatorImage::_CheckTable(const char* name, const void* symbol,
	size_t size, std::vector<translation_format>* records)
{
	const translation_format* table
		= static_cast<const translation_format*>(symbol);
	// The division drops a partial record at the end. A known size below one record gives a limit
	// of 0 and so the missing-terminator error. Without a size, at most 255 records and their
	// terminator fit.
	size_t limit = size != 0 ? size / sizeof(translation_format)
		: kMaxUnsizedRecords;
	for (size_t i = 0; i < limit; i++) {
		const translation_format& record = table[i];
		if (record.type == 0) {
			if (!IsZero(&record, sizeof(record))) {
				return _Fail(std::string(name) + " ends with a record that is"
					" not all zero");
			}
			return true;
		}
		if (memchr(record.MIME, '\0', sizeof(record.MIME)) == NULL
			|| memchr(record.name, '\0', sizeof(record.name)) == NULL) {
			return _Fail(std::string(name) + " record " + std::to_string(i)
				+ " has a MIME type or name without its NUL");
		}
		records->push_back(record);
	}
	return _Fail(std::string(name) + " has no all-zero record at its end");
}


// The highest byte comes first: 0x504E4720 gives 'PNG ', its space counting as printable, while
// 0x00000001 stays hexadecimal.
std::string FourCC(uint32 code)
{
	char text[16];
	// isprint needs values in unsigned char's range; a plain char of 0x80 or more could be
	// negative.
	unsigned char c[4] = { (unsigned char)(code >> 24),
		(unsigned char)(code >> 16), (unsigned char)(code >> 8),
		(unsigned char)code };
	if (isprint(c[0]) && isprint(c[1]) && isprint(c[2]) && isprint(c[3]))
		snprintf(text, sizeof(text), "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
	else
		snprintf(text, sizeof(text), "0x%08x", code);
	return text;
}
