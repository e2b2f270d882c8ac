// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The add-on's exported data, read as the Translation Kit reads it: through
// dlopen and dlsym, with the sizes the image declares for its symbols.

#include "testing/Paths.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"

#include <TranslationDefs.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdint.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Every name the add-on exports, and no other: the protocol's data, then
// its functions.
const char* const kExportedNames[] = {
	"translatorName", "translatorInfo", "translatorVersion", "inputFormats",
	"outputFormats",
	"Identify", "Translate", "MakeConfig", "GetConfigMessage",
};

const uint32 kMNGType = 0x6D6E6720;		// 'mng ', with its blank
const uint32 kBitsType = 0x62697473;	// 'bits'

// A format record as the kit must see it, floats as their bit patterns.
struct ExpectedFormat {
	uint32 type;
	uint32 group;
	uint32 quality;
	uint32 capability;
	const char* mime;
	const char* name;
};

const ExpectedFormat kInputFormats[] = {
	{ kMNGType, kBitsType, 0x3F000000, 0x3F19999A, "image/x-jng",
		"MNG File format" },
	{ kMNGType, kBitsType, 0x3F000000, 0x3F19999A, "video/x-mng",
		"MNG File format" },
};

const ExpectedFormat kOutputFormats[] = {
	{ kBitsType, kBitsType, 0x3ECCCCCD, 0x3F333333, "image/x-be-bitmap",
		"Be Bitmap Format" },
};

uint32 FloatBits(float value)
{
	uint32 bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// A NUL-padded text field holds exactly text, then NULs to its end.
::testing::AssertionResult IsPaddedText(const char* field, size_t size,
	const char* text)
{
	size_t length = strlen(text);
	if (length >= size)
		return ::testing::AssertionFailure() << "\"" << text << "\" too long";
	if (memcmp(field, text, length) != 0) {
		return ::testing::AssertionFailure() << "holds \""
			<< std::string(field, strnlen(field, size)) << "\", not \""
			<< text << "\"";
	}
	if (!IsAllZero(field + length, size - length)) {
		return ::testing::AssertionFailure() << "\"" << text
			<< "\" is not NUL-padded to " << size << " bytes";
	}
	return ::testing::AssertionSuccess();
}

// The defined names an ELF image exports, and the names it leaves for other
// images to supply, read from its file's .dynsym.
struct DynamicSymbols {
	std::set<std::string> defined;
	std::set<std::string> undefined;
};

bool ReadDynamicSymbols(const std::string& path, DynamicSymbols* symbols,
	std::string* error)
{
	std::string image;
	ReadWholeFile(path, &image);
	auto fits = [&](uint64 offset, uint64 size) {
		return offset <= image.size() && size <= image.size() - offset;
	};
	if (!fits(0, sizeof(ElfW(Ehdr)))) {
		*error = "not an ELF file";
		return false;
	}
	ElfW(Ehdr) header;
	memcpy(&header, image.data(), sizeof(header));
	if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
		|| header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64
			: ELFCLASS32)
		|| header.e_shentsize != sizeof(ElfW(Shdr))
		|| !fits(header.e_shoff,
			(uint64)header.e_shnum * sizeof(ElfW(Shdr)))) {
		*error = "not an ELF image of this machine's class";
		return false;
	}
	std::vector<ElfW(Shdr)> sections(header.e_shnum);
	memcpy(sections.data(), image.data() + header.e_shoff,
		sections.size() * sizeof(ElfW(Shdr)));

	for (const ElfW(Shdr)& section : sections) {
		if (section.sh_type != SHT_DYNSYM)
			continue;
		if (section.sh_link >= sections.size()
			|| !fits(section.sh_offset, section.sh_size)) {
			*error = "malformed .dynsym";
			return false;
		}
		const ElfW(Shdr)& strings = sections[section.sh_link];
		if (!fits(strings.sh_offset, strings.sh_size)) {
			*error = "malformed .dynstr";
			return false;
		}
		size_t count = section.sh_size / sizeof(ElfW(Sym));
		for (size_t i = 1; i < count; i++) {
			ElfW(Sym) symbol;
			memcpy(&symbol, image.data() + section.sh_offset
				+ i * sizeof(ElfW(Sym)), sizeof(symbol));
			if (symbol.st_name >= strings.sh_size) {
				*error = "symbol name outside .dynstr";
				return false;
			}
			const char* start = image.data() + strings.sh_offset
				+ symbol.st_name;
			std::string name(start, strnlen(start,
				strings.sh_size - symbol.st_name));
			int binding = ELF64_ST_BIND(symbol.st_info);
			if (binding != STB_GLOBAL && binding != STB_WEAK
				&& binding != STB_GNU_UNIQUE) {
				continue;
			}
			if (symbol.st_shndx == SHN_UNDEF)
				symbols->undefined.insert(name);
			else
				symbols->defined.insert(name);
		}
		return true;
	}
	*error = "no .dynsym";
	return false;
}


class ExportedData : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sHandle = dlopen(BuildPath("Kaviron.so").c_str(),
			RTLD_NOW | RTLD_LOCAL);
		if (sHandle == NULL)
			sLoadError = dlerror();
	}

	static void TearDownTestSuite()
	{
		if (sHandle != NULL)
			dlclose(sHandle);
		sHandle = NULL;
	}

	void SetUp() override
	{
		ASSERT_NE(sHandle, nullptr) << sLoadError;
	}

	// The named data symbol of the add-on itself, with its declared size.
	static const void* Data(const char* name, size_t* size)
	{
		void* address = dlsym(sHandle, name);
		EXPECT_NE(address, nullptr) << name << ": " << dlerror();
		if (address == NULL)
			return NULL;
		Dl_info info;
		const ElfW(Sym)* symbol = NULL;
		if (dladdr1(address, &info, (void**)&symbol, RTLD_DL_SYMENT) == 0
			|| symbol == NULL) {
			ADD_FAILURE() << name << ": dladdr1 finds no symbol";
			return NULL;
		}
		EXPECT_STREQ(info.dli_sname, name);
		EXPECT_NE(strstr(info.dli_fname, "Kaviron.so"), nullptr)
			<< name << " comes from " << info.dli_fname;
		EXPECT_EQ(ELF64_ST_TYPE(symbol->st_info), STT_OBJECT) << name;
		*size = symbol->st_size;
		return address;
	}

	static void* sHandle;
	static std::string sLoadError;
};

void* ExportedData::sHandle = NULL;
std::string ExportedData::sLoadError;


TEST_F(ExportedData, TextsAreArraysOfTheirCharacters)
{
	struct TextCase {
		const char* symbol;
		const char* text;
	};
	const TextCase kTexts[] = {
		{ "translatorName", "Kaviron" },
		{ "translatorInfo", "libmng Version: 1.0.8" },
	};
	for (const TextCase& entry : kTexts) {
		SCOPED_TRACE(entry.symbol);
		size_t size = 0;
		const char* text = static_cast<const char*>(Data(entry.symbol, &size));
		ASSERT_NE(text, nullptr);
		// The symbol is the text itself, not a pointer to it, and exactly as
		// long as the text with its NUL.
		EXPECT_EQ(size, strlen(entry.text) + 1);
		EXPECT_EQ(std::string(text, strnlen(text, size)), entry.text);
		EXPECT_EQ(text[strlen(entry.text)], '\0');
	}
}

TEST_F(ExportedData, VersionIsA32BitInteger)
{
	size_t size = 0;
	const int32* version = static_cast<const int32*>(
		Data("translatorVersion", &size));
	ASSERT_NE(version, nullptr);
	EXPECT_EQ(size, 4u);
	EXPECT_EQ(*version, 108);
}

TEST_F(ExportedData, FormatTablesHoldEveryFieldAndOneZeroRecordAtTheEnd)
{
	struct TableCase {
		const char* symbol;
		const ExpectedFormat* records;
		size_t count;
	};
	const TableCase kTables[] = {
		{ "inputFormats", kInputFormats, std::size(kInputFormats) },
		{ "outputFormats", kOutputFormats, std::size(kOutputFormats) },
	};
	static_assert(sizeof(translation_format) == 520, "");
	for (const TableCase& table : kTables) {
		SCOPED_TRACE(table.symbol);
		size_t size = 0;
		const translation_format* formats
			= static_cast<const translation_format*>(Data(table.symbol, &size));
		ASSERT_NE(formats, nullptr);
		// The records, then exactly one all-zero record, and nothing after.
		ASSERT_EQ(size, (table.count + 1) * sizeof(translation_format));

		for (size_t i = 0; i < table.count; i++) {
			SCOPED_TRACE(::testing::Message() << "record " << i);
			const translation_format& format = formats[i];
			const ExpectedFormat& expected = table.records[i];
			EXPECT_EQ(format.type, expected.type);
			EXPECT_EQ(format.group, expected.group);
			EXPECT_EQ(FloatBits(format.quality), expected.quality);
			EXPECT_EQ(FloatBits(format.capability), expected.capability);
			EXPECT_TRUE(IsPaddedText(format.MIME, sizeof(format.MIME),
				expected.mime));
			EXPECT_TRUE(IsPaddedText(format.name, sizeof(format.name),
				expected.name));
		}
		EXPECT_TRUE(IsAllZero(&formats[table.count],
			sizeof(translation_format)));

		// A reader walking to the first zero type stops at the same place.
		size_t walked = 0;
		while (formats[walked].type != 0)
			walked++;
		EXPECT_EQ(walked, table.count);
	}
}

TEST_F(ExportedData, NoOtherNameIsExported)
{
	DynamicSymbols symbols;
	std::string error;
	ASSERT_TRUE(ReadDynamicSymbols(BuildPath("Kaviron.so"), &symbols, &error))
		<< error;
	std::set<std::string> expected(std::begin(kExportedNames),
		std::end(kExportedNames));
	EXPECT_EQ(symbols.defined, expected);

	// libmng is inside the image: none of its names is offered, and none is
	// expected from another library.
	for (const std::set<std::string>* names
			: { &symbols.defined, &symbols.undefined }) {
		for (const std::string& name : *names)
			EXPECT_NE(name.compare(0, 4, "mng_"), 0) << name;
	}
	EXPECT_EQ(dlsym(sHandle, "mng_initialize"), nullptr);
}

}	// namespace
