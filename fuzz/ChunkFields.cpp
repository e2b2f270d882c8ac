// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "fuzz/ChunkFields.h"

#include <map>

namespace {

// Signed values are kept as their 32-bit patterns.
uint32_t Signed(int32_t value)
{
	// The conversion is modulo 2^32, so -1 becomes 0xFFFFFFFF and -256 becomes 0xFFFFFF00; written
	// big-endian in four bytes, that is the two's complement value a signed field holds.
	return (uint32_t)value;
}

// libmng's largest canvas is 10000 pixels a side; a row of 2^31-1 pixels
// overflows most sizes computed from it.
const std::vector<uint32_t> kDimensions = { 0, 1, 2, 3, 7, 8, 9, 255, 256,
	4095, 4096, 9999, 10000, 10001, 16384, 32767, 32768, 65535, 65536,
	0x3FFFFFFF, 0x40000000, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF };
// For four-byte fields only: the mutator writes just the low bytes of a value, so in a two-byte
// field -65536 (0xFFFF0000) would shrink to 0.
const std::vector<uint32_t> kCoordinates = { Signed(INT32_MIN),
	Signed(INT32_MIN + 1), Signed(-65536), Signed(-10001), Signed(-10000),
	Signed(-256), Signed(-2), Signed(-1), 0, 1, 2, 7, 8, 255, 256, 9999,
	10000, 10001, 65535, 65536, 0x7FFFFFFE, 0x7FFFFFFF };
const std::vector<uint32_t> kObjectIds = { 0, 1, 2, 3, 4, 5, 255, 256,
	32767, 32768, 65534, 65535 };
// Iterations, delays, timeouts, ticks, counts.
const std::vector<uint32_t> kCounts = { 0, 1, 2, 3, 10, 100, 1000, 65535,
	65536, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF };
const std::vector<uint32_t> kProfiles = { 0, 1, 3, 7, 0x13, 0x23, 0x41,
	0x4B, 0x1CF, 0x3FF, 0x7FFFFFFF, 0xFFFFFFFF };
const std::vector<uint32_t> kSamples = { 0, 1, 127, 128, 255, 256, 0x7FFF,
	0x8000, 0xFFFE, 0xFFFF };
const std::vector<uint32_t> kFactors = { 0, 1, 2, 3, 16, 255, 256, 0x7FFF,
	0xFFFF };
// PNG stores gamma and chromaticity times 100000, so 100000 is 1.0 and 45455 about 1/2.2; gAMA and
// cHRM share the list.
const std::vector<uint32_t> kGammas = { 0, 1, 45455, 100000, 0x7FFFFFFF,
	0xFFFFFFFF };
const std::vector<uint32_t> kBitDepths = { 0, 1, 2, 3, 4, 5, 8, 12, 16, 20,
	32, 255 };
// PNG's types (0, 2, 3, 4, 6) and JNG's (8, 10, 12, 14) in one list, so an IHDR can also get a
// type that only a JHDR may hold, and the other way round.
const std::vector<uint32_t> kColourTypes = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10,
	12, 14, 16, 255 };
// Compression and filter methods: PNG's 0, MNG's adaptive filtering 64,
// JPEG's 8.
const std::vector<uint32_t> kMethods = { 0, 1, 8, 64, 65, 255 };
const std::vector<uint32_t> kInterlaces = { 0, 1, 2, 8, 255 };
const std::vector<uint32_t> kFlags = { 0, 1, 2, 255 };
const std::vector<uint32_t> kTermActions = { 0, 1, 2, 3, 4, 255 };
const std::vector<uint32_t> kTermAfter = { 0, 1, 2, 3, 255 };
// LOOP and ENDL both draw from this list; it is short, so edited levels of the two still agree now
// and then.
const std::vector<uint32_t> kNestLevels = { 0, 1, 2, 254, 255 };
const std::vector<uint32_t> kTerminations = { 0, 1, 2, 3, 4, 5, 6, 255 };
const std::vector<uint32_t> kDeltaTypes = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 255 };
const std::vector<uint32_t> kImageTypes = { 0, 1, 2, 3, 255 };
const std::vector<uint32_t> kFramingModes = { 0, 1, 2, 3, 4, 5, 255 };
const std::vector<uint32_t> kChanges = { 0, 1, 2, 3, 255 };
// Location, boundary and target delta types, offset origins.
const std::vector<uint32_t> kOrigins = { 0, 1, 2, 255 };
const std::vector<uint32_t> kCloneTypes = { 0, 1, 2, 3, 255 };
const std::vector<uint32_t> kCompositions = { 0, 1, 2, 3, 255 };
const std::vector<uint32_t> kOrientations = { 0, 1, 2, 4, 6, 8, 9, 255 };
const std::vector<uint32_t> kShowModes = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 255 };
const std::vector<uint32_t> kMagnifyMethods = { 0, 1, 2, 3, 4, 5, 6, 255 };
const std::vector<uint32_t> kPaletteDeltas = { 0, 1, 2, 3, 4, 5, 6, 255 };
const std::vector<uint32_t> kPaletteIndices = { 0, 1, 2, 15, 16, 254, 255 };
const std::vector<uint32_t> kMandatory = { 0, 1, 2, 3, 4, 255 };
const std::vector<uint32_t> kOffsetSizes = { 0, 4, 8, 255 };
const std::vector<uint32_t> kEntryTypes = { 0, 1, 2, 3, 4, 255 };
const std::vector<uint32_t> kIntents = { 0, 1, 2, 3, 4, 255 };
const std::vector<uint32_t> kUnits = { 0, 1, 2, 255 };
const std::vector<uint32_t> kJNGDepths = { 0, 1, 2, 4, 8, 12, 16, 20, 255 };
const std::vector<uint32_t> kOrderTypes = { 0, 1, 2, 3, 4, 255 };
const std::vector<uint32_t> kPriorities = { 0, 1, 127, 128, 255 };
const std::vector<uint32_t> kSPLTDepths = { 0, 1, 2, 8, 16, 255 };
// Month, day, hour, minute and second share this list, so it has the last value in range and the
// first past it for each: 12 and 13, 31 and 32, 23 and 24, 59 and 60. PNG still allows 60 as a
// leap second, but not 61.
const std::vector<uint32_t> kTimeParts = { 0, 1, 12, 13, 23, 24, 31, 32, 59,
	60, 61, 255 };

// No zero, which would leave no scanlines to make. The largest case stays far below the 2^18 bytes
// RefitImageData allows: 64 x 64 at four 16-bit channels is 64 rows of 512 bytes and a filter
// byte, 32832 in all.
const std::vector<uint32_t> kSmallDimensions = { 1, 2, 3, 4, 7, 8, 9, 15,
	16, 17, 31, 33, 64 };
// Depth and colour type are picked independently, so a pair can still be one PNG forbids, such as
// depth 1 with type 2.
const std::vector<uint32_t> kValidBitDepths = { 1, 2, 4, 8, 16 };
const std::vector<uint32_t> kValidColourTypes = { 0, 2, 3, 4, 6 };

// Keeps the address of values, not a copy: pass one of the lists above, which live as long as the
// program. A braced list or a local vector would leave the pointer dangling. The list's values
// must also fit in size bytes, or their high bytes are lost when written.
ChunkField Field(uint32_t offset, uint8_t size,
	const std::vector<uint32_t>& values)
{
	return ChunkField{ offset, size, -1, &values };
}

// A field after the name that starts the chunk's data.
ChunkField AfterName(uint32_t offset, uint8_t size,
	const std::vector<uint32_t>& values)
{
	// EditField looks for the first NUL from byte 0 and counts from the byte after it: with the
	// name "abcd" the NUL is at 4, so offset 0 is byte 5 and offset 1 byte 6. Without a NUL the
	// edit is given up.
	return ChunkField{ offset, size, 0, &values };
}

// A field of FRAM after the subframe name, which follows the framing mode.
ChunkField AfterFrameName(uint32_t offset, uint8_t size,
	const std::vector<uint32_t>& values)
{
	// The search starts at byte 1, past the framing mode. With an empty name the NUL is byte 1 and
	// offset 4 is byte 6; with the name "ab" it is byte 8. A FRAM of the mode alone has no byte 1,
	// so these edits are refused.
	return ChunkField{ offset, size, 1, &values };
}

// One source record of PAST, the first at 11, each 30 bytes.
void AddPasteSource(std::vector<ChunkField>& fields, uint32_t start)
{
	fields.push_back(Field(start, 2, kObjectIds));
	fields.push_back(Field(start + 2, 1, kCompositions));
	fields.push_back(Field(start + 3, 1, kOrientations));
	fields.push_back(Field(start + 4, 1, kOrigins));
	fields.push_back(Field(start + 5, 4, kCoordinates));
	fields.push_back(Field(start + 9, 4, kCoordinates));
	fields.push_back(Field(start + 13, 1, kOrigins));
	// Four edges at 14, 18, 22 and 26 from the record's start; the last ends at 30, where the next
	// record begins.
	for (uint32_t edge = 0; edge < 4; edge++)
		fields.push_back(Field(start + 14 + 4 * edge, 4, kCoordinates));
}

// Lists the fields for the longest layout edited. A chunk may be shorter: EditField refuses a
// field that would end past the data, so optional trailing fields need no entry of their own.
// Order within a list does not matter, as one field is picked at random.
std::map<std::string, std::vector<ChunkField>> MakeTable()
{
	std::map<std::string, std::vector<ChunkField>> table;
	table["MHDR"] = { Field(0, 4, kDimensions), Field(4, 4, kDimensions),
		Field(8, 4, kCounts), Field(12, 4, kCounts), Field(16, 4, kCounts),
		Field(20, 4, kCounts), Field(24, 4, kProfiles) };
	table["IHDR"] = { Field(0, 4, kDimensions), Field(4, 4, kDimensions),
		Field(8, 1, kBitDepths), Field(9, 1, kColourTypes),
		Field(10, 1, kMethods), Field(11, 1, kMethods),
		Field(12, 1, kInterlaces) };
	// ShapeOf reads the colour type at 8 and the alpha's depth, compression and interlacing at 12,
	// 13 and 15; keep both in step.
	table["JHDR"] = { Field(0, 4, kDimensions), Field(4, 4, kDimensions),
		Field(8, 1, kColourTypes), Field(9, 1, kJNGDepths),
		Field(10, 1, kMethods), Field(11, 1, kInterlaces),
		Field(12, 1, kJNGDepths), Field(13, 1, kMethods),
		Field(14, 1, kMethods), Field(15, 1, kInterlaces) };
	table["BASI"] = { Field(0, 4, kDimensions), Field(4, 4, kDimensions),
		Field(8, 1, kBitDepths), Field(9, 1, kColourTypes),
		Field(10, 1, kMethods), Field(11, 1, kMethods),
		Field(12, 1, kInterlaces), Field(13, 2, kSamples),
		Field(15, 2, kSamples), Field(17, 2, kSamples),
		Field(19, 2, kSamples), Field(21, 1, kFlags) };
	table["TERM"] = { Field(0, 1, kTermActions), Field(1, 1, kTermAfter),
		Field(2, 4, kCounts), Field(6, 4, kCounts) };
	table["LOOP"] = { Field(0, 1, kNestLevels), Field(1, 4, kCounts),
		Field(5, 1, kTerminations), Field(6, 4, kCounts),
		Field(10, 4, kCounts), Field(14, 4, kCounts) };
	table["ENDL"] = { Field(0, 1, kNestLevels) };
	table["DEFI"] = { Field(0, 2, kObjectIds), Field(2, 1, kFlags),
		Field(3, 1, kFlags), Field(4, 4, kCoordinates),
		Field(8, 4, kCoordinates), Field(12, 4, kCoordinates),
		Field(16, 4, kCoordinates), Field(20, 4, kCoordinates),
		Field(24, 4, kCoordinates) };
	table["CLON"] = { Field(0, 2, kObjectIds), Field(2, 2, kObjectIds),
		Field(4, 1, kCloneTypes), Field(5, 1, kFlags), Field(6, 1, kFlags),
		Field(7, 1, kOrigins), Field(8, 4, kCoordinates),
		Field(12, 4, kCoordinates) };
	std::vector<ChunkField> paste = { Field(0, 2, kObjectIds),
		Field(2, 1, kOrigins), Field(3, 4, kCoordinates),
		Field(7, 4, kCoordinates) };
	AddPasteSource(paste, 11);
	// 11 + 30; sources after the second get no field edits.
	AddPasteSource(paste, 41);
	table["PAST"] = paste;
	table["DISC"] = { Field(0, 2, kObjectIds), Field(2, 2, kObjectIds),
		Field(4, 2, kObjectIds) };
	table["BACK"] = { Field(0, 2, kSamples), Field(2, 2, kSamples),
		Field(4, 2, kSamples), Field(6, 1, kMandatory),
		Field(7, 2, kObjectIds), Field(9, 1, kFlags) };
	// The offsets suppose every optional field is present. A FRAM whose change bytes leave out the
	// delay has later fields nearer the name, and an edit then lands on whatever lies there.
	table["FRAM"] = { Field(0, 1, kFramingModes),
		AfterFrameName(0, 1, kChanges), AfterFrameName(1, 1, kChanges),
		AfterFrameName(2, 1, kChanges), AfterFrameName(3, 1, kChanges),
		AfterFrameName(4, 4, kCounts), AfterFrameName(8, 4, kCounts),
		AfterFrameName(12, 1, kOrigins), AfterFrameName(13, 4, kCoordinates),
		AfterFrameName(17, 4, kCoordinates),
		AfterFrameName(21, 4, kCoordinates),
		AfterFrameName(25, 4, kCoordinates), AfterFrameName(29, 4, kCounts) };
	table["MOVE"] = { Field(0, 2, kObjectIds), Field(2, 2, kObjectIds),
		Field(4, 1, kOrigins), Field(5, 4, kCoordinates),
		Field(9, 4, kCoordinates) };
	table["CLIP"] = { Field(0, 2, kObjectIds), Field(2, 2, kObjectIds),
		Field(4, 1, kOrigins), Field(5, 4, kCoordinates),
		Field(9, 4, kCoordinates), Field(13, 4, kCoordinates),
		Field(17, 4, kCoordinates) };
	table["SHOW"] = { Field(0, 2, kObjectIds), Field(2, 2, kObjectIds),
		Field(4, 1, kShowModes) };
	// Laid out for four-byte offsets; when the first byte says eight, the edits at 2 and 6 hit the
	// two halves of one offset.
	table["SAVE"] = { Field(0, 1, kOffsetSizes), Field(1, 1, kEntryTypes),
		Field(2, 4, kCounts), Field(6, 4, kCounts), Field(10, 4, kCounts) };
	table["eXPI"] = { Field(0, 2, kObjectIds) };
	table["fPRI"] = { Field(0, 1, kOrigins), Field(1, 1, kPriorities) };
	std::vector<ChunkField> physical = { Field(0, 4, kCounts),
		Field(4, 4, kCounts), Field(8, 1, kUnits) };
	table["pHYs"] = physical;
	table["pHYg"] = physical;
	// libmng's name for pHYg (its constant spells "pDAg").
	table["pDAg"] = physical;
	table["DHDR"] = { Field(0, 2, kObjectIds), Field(2, 1, kImageTypes),
		Field(3, 1, kDeltaTypes), Field(4, 4, kDimensions),
		Field(8, 4, kDimensions), Field(12, 4, kDimensions),
		Field(16, 4, kDimensions) };
	table["PROM"] = { Field(0, 1, kColourTypes), Field(1, 1, kBitDepths),
		Field(2, 1, kFlags) };
	table["PPLT"] = { Field(0, 1, kPaletteDeltas), Field(1, 1, kPaletteIndices),
		Field(2, 1, kPaletteIndices) };
	table["MAGN"] = { Field(0, 2, kObjectIds), Field(2, 2, kObjectIds),
		Field(4, 1, kMagnifyMethods), Field(5, 2, kFactors),
		Field(7, 2, kFactors), Field(9, 2, kFactors), Field(11, 2, kFactors),
		Field(13, 2, kFactors), Field(15, 2, kFactors),
		Field(17, 1, kMagnifyMethods) };
	table["DBYK"] = { Field(4, 1, kFlags) };
	// Each entry is a four-letter chunk name and a type byte, five bytes in all, so the types of
	// the first two are at 4 and 9.
	table["ORDR"] = { Field(4, 1, kOrderTypes), Field(9, 1, kOrderTypes) };
	table["gAMA"] = { Field(0, 4, kGammas) };
	std::vector<ChunkField> chromaticity;
	for (uint32_t offset = 0; offset < 32; offset += 4)
		chromaticity.push_back(Field(offset, 4, kGammas));
	table["cHRM"] = chromaticity;
	table["sRGB"] = { Field(0, 1, kIntents) };
	table["iCCP"] = { AfterName(0, 1, kMethods) };
	table["zTXt"] = { AfterName(0, 1, kMethods) };
	table["iTXt"] = { AfterName(0, 1, kFlags), AfterName(1, 1, kMethods) };
	table["sPLT"] = { AfterName(0, 1, kSPLTDepths) };
	// The layout for truecolour. Grey data is two bytes, so only the first field fits; in a
	// palette's one-byte alphas an edit changes two entries at once.
	table["tRNS"] = { Field(0, 2, kSamples), Field(2, 2, kSamples),
		Field(4, 2, kSamples) };
	table["bKGD"] = { Field(0, 2, kSamples), Field(2, 2, kSamples),
		Field(4, 2, kSamples) };
	table["sBIT"] = { Field(0, 1, kBitDepths), Field(1, 1, kBitDepths),
		Field(2, 1, kBitDepths), Field(3, 1, kBitDepths) };
	table["hIST"] = { Field(0, 2, kSamples), Field(2, 2, kSamples) };
	table["tIME"] = { Field(0, 2, kSamples), Field(2, 1, kTimeParts),
		Field(3, 1, kTimeParts), Field(4, 1, kTimeParts),
		Field(5, 1, kTimeParts), Field(6, 1, kTimeParts) };
	return table;
}

}	// namespace


// The reference stays valid for the rest of the program, and so do the value lists its fields
// point to.
const std::vector<ChunkField>& FieldsOf(const std::string& type)
{
	// Built on the first call, once even when threads race for it, and only read afterwards.
	static const std::map<std::string, std::vector<ChunkField>> table
		= MakeTable();
	// An unknown type needs a lasting object to refer to; a temporary would be gone on return.
	// Callers must check for empty before picking a field.
	static const std::vector<ChunkField> none;
	auto found = table.find(type);
	return found != table.end() ? found->second : none;
}

const std::vector<uint32_t>& SmallDimensions()
{
	return kSmallDimensions;
}

const std::vector<uint32_t>& ValidBitDepths()
{
	return kValidBitDepths;
}

const std::vector<uint32_t>& ValidColourTypes()
{
	return kValidColourTypes;
}
