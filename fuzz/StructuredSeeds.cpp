// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "fuzz/StructuredSeeds.h"

#include <string>
#include <utility>

namespace {

class SeedList {
public:
	void Add(const std::string& name, const Bytes& data)
	{
		fSeeds.push_back(NamedInput{ name, data });
	}

	std::vector<NamedInput> Take() { return std::move(fSeeds); }

private:
	std::vector<NamedInput> fSeeds;
};

MNGHeader Canvas(uint32_t width, uint32_t height, uint32_t simplicity = 0)
{
	MNGHeader header;
	header.width = width;
	header.height = height;
	header.ticksPerSecond = 100;
	header.simplicity = simplicity;
	return header;
}

std::string Number(int value)
{
	return std::to_string(value);
}

// A new frame of the canvas's side in colour index, after a FRAM with the
// delay.
Bytes Frame(int index, uint32_t side, uint32_t delay = 5)
{
	return Join({ FRAMChunk(1, delay),
		SolidPNGBody(side, side, FrameColour(index)) });
}

// Object id, concrete and shown at (x, y), holding a pattern image.
Bytes PatternObject(uint16_t id, uint32_t width, uint32_t height,
	uint8_t colourType = kPNGRGBA, uint8_t bitDepth = 8, int32_t x = 0,
	int32_t y = 0)
{
	return Join({ DEFIChunk(id, true, x, y),
		PNGBody(PatternImage(width, height, colourType, bitDepth)) });
}


// The profiles of MHDR's simplicity field, and a header of MNG's drafts
// before 48 (width, height and ticks only), under which LOOP and FRAM read
// differently.
void AddHeaderSeeds(SeedList& seeds)
{
	const struct {
		const char* name;
		uint32_t simplicity;
	} profiles[] = {
		{ "vlc", 0x1 },
		{ "vlc-opaque", 0x41 },
		{ "lc", 0x3 },
		{ "lc-transparency", 0x4B },
		{ "lc-jng", 0x13 },
		{ "lc-delta", 0x23 },
		{ "full", 0x3FF },
		{ "complex", 0x7 },
	};
	for (const auto& profile : profiles) {
		MNGHeader header = Canvas(6, 6, profile.simplicity);
		header.layerCount = 2;
		header.frameCount = 2;
		header.playTime = 10;
		seeds.Add(std::string("mhdr-") + profile.name + ".mng",
			MNGStream(header, Join({ Frame(0, 6), Frame(1, 6) })));
	}
	{
		MNGHeader header = Canvas(6, 6);
		header.layerCount = 0x7FFFFFFF;
		header.frameCount = 0x7FFFFFFF;
		header.playTime = 0x7FFFFFFF;
		seeds.Add("mhdr-counts-unknown.mng",
			MNGStream(header, Join({ Frame(0, 6), Frame(1, 6) })));
	}
	{
		Bytes header;
		for (uint32_t field : { 6, 6, 100 })
			PutUint32(header, field);
		Bytes loop = { 0, 0 };		// level, then the termination first
		PutUint32(loop, 2);
		seeds.Add("mhdr-pre-draft-48.mng", Join({ MNGSignature(),
			Chunk("MHDR", header), Chunk("LOOP", loop), FRAMChunk(3, 5),
			SolidPNGBody(6, 6, FrameColour(0)), FRAMChunk(1),
			SolidPNGBody(6, 6, FrameColour(1)), ENDLChunk(0), MENDChunk() }));
	}
}

// TERM with each action, and action 3 repeating with each action after
// its iterations.
void AddTermSeeds(SeedList& seeds)
{
	Bytes frames = Join({ Frame(0, 4), Frame(1, 4) });
	for (uint8_t action = 0; action <= 2; action++) {
		seeds.Add("term-" + Number(action) + ".mng",
			MNGStream(Canvas(4, 4), Join({ TERMChunk(action), frames })));
	}
	const struct {
		const char* name;
		uint8_t after;
		uint32_t delay;
		uint32_t iterations;
	} repeats[] = {
		{ "once", 0, 0, 1 },
		{ "twice-then-cease", 1, 10, 2 },
		{ "thrice-then-first", 2, 5, 3 },
		{ "none", 0, 0, 0 },
		{ "forever", 0, 20, 0x7FFFFFFF },
	};
	for (const auto& repeat : repeats) {
		seeds.Add(std::string("term-3-") + repeat.name + ".mng",
			MNGStream(Canvas(4, 4), Join({ TERMChunk(repeat.after,
				repeat.delay, repeat.iterations), frames })));
	}
}

// Loops nested, of no and of endless iterations, and with each
// termination condition.
void AddLoopSeeds(SeedList& seeds)
{
	seeds.Add("loop-nested.mng", MNGStream(Canvas(4, 4), Join({
		LOOPChunk(0, 2), Frame(0, 4), LOOPChunk(1, 3), Frame(1, 4),
		LOOPChunk(2, 2), Frame(2, 4), ENDLChunk(2), ENDLChunk(1),
		ENDLChunk(0), Frame(3, 4) })));
	seeds.Add("loop-zero.mng", MNGStream(Canvas(4, 4), Join({
		LOOPChunk(0, 0), Frame(0, 4), ENDLChunk(0), Frame(1, 4) })));
	seeds.Add("loop-forever.mng", MNGStream(Canvas(4, 4), Join({
		Frame(0, 4), LOOPChunk(0, 0x7FFFFFFF), Frame(1, 4), Frame(2, 4),
		ENDLChunk(0) })));
	Bytes conditions;
	for (uint8_t condition = 0; condition <= 5; condition++) {
		PutBytes(conditions, LOOPChunk(0, 2, condition, 1, 3,
			condition == 3 ? std::vector<uint32_t>{ 7, 8 }
				: std::vector<uint32_t>{}));
		PutBytes(conditions, Frame(condition, 4));
		PutBytes(conditions, ENDLChunk(0));
	}
	seeds.Add("loop-conditions.mng", MNGStream(Canvas(4, 4), conditions));
	seeds.Add("loop-condition-only.mng", MNGStream(Canvas(4, 4), Join({
		LOOPChunk(0, 2, 1), Frame(0, 4), ENDLChunk(0) })));
}

// SAVE then SEEK points, named and not; SAVE with entries of each offset
// size.
void AddSaveSeekSeeds(SeedList& seeds)
{
	seeds.Add("save-seek.mng", MNGStream(Canvas(4, 4), Join({ SAVEChunk(),
		Frame(0, 4), SEEKChunk("first"), Frame(1, 4), SEEKChunk(""),
		Frame(2, 4), SEEKChunk("last") })));
	const struct {
		uint8_t offsetSize;
		uint8_t entryType;
	} entries[] = { { 4, 0 }, { 8, 0 }, { 4, 1 }, { 8, 2 }, { 4, 3 } };
	for (const auto& entry : entries) {
		seeds.Add("save-entry-" + Number(entry.offsetSize) + "-"
			+ Number(entry.entryType) + ".mng",
			MNGStream(Canvas(4, 4), Join({ SAVEChunk(entry.offsetSize,
				entry.entryType, "segment"), Frame(0, 4), SEEKChunk("segment"),
				Frame(1, 4) })));
	}
}

// Objects defined in every way DEFI allows, discarded in part and in
// whole, cloned in each way, moved, clipped and shown in each mode.
void AddObjectSeeds(SeedList& seeds)
{
	ClipEdges inside = { 1, 7, 1, 7 };
	ClipEdges beyond = { -20, 40, -20, 40 };
	seeds.Add("defi-variants.mng", MNGStream(Canvas(10, 10), Join({
		DEFIChunk(1, 0, 1, 2, 3, inside),
		PNGBody(PatternImage(6, 6, kPNGRGB, 8)),
		DEFIChunk(2, 1, 0, -2, -3, beyond),
		PNGBody(PatternImage(5, 4, kPNGRGBA, 8)),
		DEFIChunk(3, 0, 0, 4, 4, beyond),
		PNGBody(PatternImage(3, 3, kPNGGrey, 8)),
		DEFIChunk(0), PNGBody(PatternImage(2, 2, kPNGRGB, 8)),
		SHOWChunk(1, 3, 0) })));

	Bytes three = Join({ PatternObject(1, 4, 4), PatternObject(2, 4, 4,
		kPNGRGB, 8, 4, 0), PatternObject(3, 4, 4, kPNGGrey, 8, 0, 4) });
	seeds.Add("disc-some.mng", MNGStream(Canvas(8, 8), Join({ three,
		DISCChunk({ 1, 3 }), FRAMChunk(1, 5), SHOWChunk(2, 2, 0) })));
	// A DEFI after the DISC: libmng would paint the next image into the
	// discarded object, the last one DEFI named.
	seeds.Add("disc-all.mng", MNGStream(Canvas(8, 8), Join({ three,
		DISCChunk({}), FRAMChunk(1, 5), PatternObject(1, 8, 8) })));

	for (uint8_t type = 0; type <= 2; type++) {
		seeds.Add("clon-" + Number(type) + ".mng", MNGStream(Canvas(12, 12),
			Join({ PatternObject(1, 6, 6), CLONChunk(1, 2, type, 0, 1,
				type == 2 ? 0 : 1, 3, 3), FRAMChunk(1, 5),
				SHOWChunk(1, 2, 0) })));
	}
	seeds.Add("clon-short.mng", MNGStream(Canvas(12, 12), Join({
		PatternObject(1, 6, 6), CLONChunk(1, 5, 0), MOVEChunk(5, 5, 0, 6, 6),
		SHOWChunk(5, 5, 0) })));

	seeds.Add("move-clip.mng", MNGStream(Canvas(12, 12), Join({
		PatternObject(1, 6, 6), PatternObject(2, 6, 6, kPNGRGB, 8, 6, 6),
		MOVEChunk(1, 2, 0, 2, 2), MOVEChunk(2, 2, 1, -1, -1),
		CLIPChunk(1, 2, 0, { 0, 10, 0, 10 }),
		CLIPChunk(1, 1, 1, { 1, -1, 1, -1 }), FRAMChunk(1, 5),
		SHOWChunk(1, 2, 0) })));

	for (uint8_t mode = 0; mode <= 7; mode++) {
		seeds.Add("show-" + Number(mode) + ".mng", MNGStream(Canvas(8, 8),
			Join({ PatternObject(1, 4, 4), DEFIChunk(2, 1, 1, 4, 0, beyond),
				PNGBody(PatternImage(4, 4, kPNGRGB, 8)),
				PatternObject(3, 4, 4, kPNGGrey, 8, 0, 4), FRAMChunk(1, 5),
				SHOWChunk(1, 3, mode), FRAMChunk(1, 5), SHOWChunk(2, 2, mode),
				FRAMChunk(1, 5), SHOWChunk(3, 1, mode) })));
	}
}

// BASI of every colour type, with and without image data after it.
void AddBasisSeeds(SeedList& seeds)
{
	const struct {
		uint8_t colourType;
		uint8_t bitDepth;
	} kinds[] = { { kPNGGrey, 1 }, { kPNGGrey, 16 }, { kPNGRGB, 8 },
		{ kPNGRGB, 16 }, { kPNGGreyAlpha, 8 }, { kPNGRGBA, 8 },
		{ kPNGRGBA, 16 } };
	for (const auto& kind : kinds) {
		Basis basis;
		basis.width = 6;
		basis.height = 5;
		basis.colourType = kind.colourType;
		basis.bitDepth = kind.bitDepth;
		basis.red = 0x9000;
		basis.green = 0x4000;
		basis.blue = 0x2000;
		basis.alpha = 0xC000;
		seeds.Add("basi-" + Number(kind.colourType) + "-"
			+ Number(kind.bitDepth) + ".mng", MNGStream(Canvas(8, 8),
				Join({ DEFIChunk(1, true, 1, 1), BASIChunk(basis),
					IENDChunk() })));
	}
	Basis hidden;
	hidden.width = 4;
	hidden.height = 4;
	hidden.colourType = kPNGRGB;
	hidden.viewable = 0;
	PNGImage data = PatternImage(4, 4, kPNGRGB, 8);
	for (bool interlaced : { false, true }) {
		hidden.interlace = interlaced ? 1 : 0;
		data.interlaced = interlaced;
		seeds.Add(interlaced ? "basi-adam7.mng" : "basi-idat.mng",
			MNGStream(Canvas(4, 4), Join({ DEFIChunk(1, true, 0, 0),
				BASIChunk(hidden),
				Chunk("IDAT", Compress(JoinedScanlines(data))), IENDChunk(),
				SHOWChunk(1, 1, 0) })));
	}
}

// A 16x16 target made by BASI (abstract, as PAST wants it), and a source
// image to paste onto it.
Bytes PasteTarget(uint8_t bitDepth = 8)
{
	Basis target;
	target.width = 16;
	target.height = 16;
	target.bitDepth = bitDepth;
	target.red = 0x2000;
	target.green = 0x8000;
	target.blue = 0xE000;
	target.alpha = 0xFFFF;
	target.viewable = 0;
	return Join({ DEFIChunk(1, false, 0, 0), BASIChunk(target), IENDChunk(),
		DEFIChunk(2, 1, 1, 0, 0, ClipEdges()),
		PNGBody(PatternImage(6, 5, kPNGRGBA, bitDepth)) });
}

// PAST in each composition and orientation, from each origin.
void AddPasteSeeds(SeedList& seeds)
{
	ClipEdges whole = { 0, 16, 0, 16 };
	auto paste = [&](const PasteSource& source, uint8_t targetDelta = 0,
			uint8_t bitDepth = 8) {
		return MNGStream(Canvas(16, 16), Join({ PasteTarget(bitDepth),
			PASTChunk(1, targetDelta, 1, 1, { source }), FRAMChunk(1, 5),
			SHOWChunk(1, 1, 0) }));
	};
	for (uint8_t composition = 0; composition <= 2; composition++) {
		PasteSource source;
		source.sourceId = 2;
		source.composition = composition;
		source.x = 2;
		source.y = 3;
		source.boundary = whole;
		seeds.Add("past-composition-" + Number(composition) + ".mng",
			paste(source));
	}
	for (uint8_t orientation : { 0, 2, 4, 6, 8 }) {
		PasteSource source;
		source.sourceId = 2;
		source.orientation = orientation;
		source.x = 1;
		source.y = 2;
		source.boundary = { 0, 12, 0, 14 };
		seeds.Add("past-orientation-" + Number(orientation) + ".mng",
			paste(source));
	}
	PasteSource relative;
	relative.sourceId = 2;
	relative.offsetOrigin = 1;
	relative.x = -2;
	relative.y = 4;
	relative.boundaryOrigin = 1;
	relative.boundary = { -4, 8, -4, 8 };
	seeds.Add("past-relative.mng", paste(relative, 1));
	seeds.Add("past-target-delta-2.mng", paste(relative, 2));
	PasteSource deep;
	deep.sourceId = 2;
	deep.composition = 2;
	deep.orientation = 8;
	deep.boundary = whole;
	seeds.Add("past-16-bit.mng", paste(deep, 0, 16));

	PasteSource first;
	first.sourceId = 2;
	first.boundary = whole;
	PasteSource second = first;
	second.composition = 1;
	second.orientation = 6;
	second.x = 8;
	second.y = 8;
	seeds.Add("past-two-sources.mng", MNGStream(Canvas(16, 16), Join({
		PasteTarget(), PASTChunk(1, 0, 0, 0, { first, second }),
		FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
}

// MAGN with each method across and down, on 8- and 16-bit objects.
void AddMagnifySeeds(SeedList& seeds)
{
	for (uint8_t method = 0; method <= 5; method++) {
		Magnification magnification;
		magnification.methodX = method;
		magnification.methodY = method;
		magnification.x = 3;
		magnification.left = 1;
		magnification.bottom = 3;
		seeds.Add("magn-" + Number(method) + ".mng", MNGStream(Canvas(16, 16),
			Join({ PatternObject(1, 4, 3), MAGNChunk(magnification),
				FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
	}
	Magnification mixed;
	mixed.methodX = 2;
	mixed.methodY = 4;
	mixed.y = 4;
	mixed.right = 1;
	seeds.Add("magn-mixed-16-bit.mng", MNGStream(Canvas(16, 16), Join({
		PatternObject(1, 4, 3, kPNGGreyAlpha, 16), MAGNChunk(mixed),
		FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
	Magnification before;
	before.methodX = 3;
	before.methodY = 5;
	seeds.Add("magn-before-object.mng", MNGStream(Canvas(16, 16), Join({
		MAGNChunk(before), PatternObject(1, 4, 3, kPNGRGBA, 16) })));
}

// A delta image of each type on an RGBA object, with a block or for the
// whole image, each promotion, each palette delta, and the chunks that
// drop and order the object's chunks.
void AddDeltaSeeds(SeedList& seeds)
{
	Bytes base = PatternObject(1, 8, 8, kPNGRGBA, 8);
	for (uint8_t type = 1; type <= 6; type++) {
		// Pixel deltas carry the whole pixel, alpha deltas the alpha alone,
		// colour deltas the colour alone.
		uint8_t blockType = type == 2 || type == 5 ? kPNGGrey
			: type == 3 || type == 6 ? kPNGRGB : kPNGRGBA;
		Bytes block = Chunk("IDAT",
			Compress(JoinedScanlines(PatternImage(4, 4, blockType, 8))));
		seeds.Add("dhdr-" + Number(type) + ".mng", MNGStream(Canvas(8, 8),
			Join({ base, DHDRChunk(1, 1, type, 4, 4, 2, 2), block,
				IENDChunk(), FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
	}
	// libmng holds a replacement's IHDR against object 0's colour type,
	// not the object's: grey, as nothing was drawn into object 0 before.
	Bytes grey = PatternObject(1, 8, 8, kPNGGrey, 8);
	seeds.Add("dhdr-0.mng", MNGStream(Canvas(8, 8), Join({ grey,
		DHDRChunk(1, 1, 0, 8, 8), PNGBody(PatternImage(8, 8, kPNGGrey, 8)),
		FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
	seeds.Add("dhdr-7.mng", MNGStream(Canvas(8, 8), Join({ base,
		DHDRChunk(1, 1, 7), GAMAChunk(50000), IENDChunk(), FRAMChunk(1, 5),
		SHOWChunk(1, 1, 0) })));
	seeds.Add("dhdr-ipng.mng", MNGStream(Canvas(8, 8), Join({ base,
		DHDRChunk(1, 0, 7), Chunk("IPNG", Bytes()), IENDChunk() })));

	const struct {
		const char* name;
		uint8_t fromType;
		uint8_t fromDepth;
		uint8_t toType;
		uint8_t toDepth;
		uint8_t fill;
	} promotions[] = {
		{ "grey-4-rgb-8", kPNGGrey, 4, kPNGRGB, 8, 0 },
		{ "grey-8-grey-alpha-16", kPNGGrey, 8, kPNGGreyAlpha, 16, 1 },
		{ "rgb-8-rgba-16", kPNGRGB, 8, kPNGRGBA, 16, 0 },
		{ "grey-1-grey-8", kPNGGrey, 1, kPNGGrey, 8, 1 },
		{ "palette-2-rgba-8", kPNGPalette, 2, kPNGRGBA, 8, 0 },
	};
	for (const auto& promotion : promotions) {
		PNGImage image = promotion.fromType == kPNGPalette
			? PaletteImage(6, 6, promotion.fromDepth)
			: PatternImage(6, 6, promotion.fromType, promotion.fromDepth);
		seeds.Add(std::string("prom-") + promotion.name + ".mng",
			MNGStream(Canvas(6, 6), Join({ DEFIChunk(1, true, 0, 0),
				PNGBody(image), DHDRChunk(1, 1, 7),
				PROMChunk(promotion.toType, promotion.toDepth, promotion.fill),
				IENDChunk(), FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
	}

	for (uint8_t type = 0; type <= 5; type++) {
		int perEntry = type <= 1 ? 3 : type <= 3 ? 1 : 4;
		PaletteRange low;
		low.first = 0;
		low.last = 1;
		PaletteRange high;
		high.first = 5;
		high.last = 7;
		for (int i = 0; i < 2 * perEntry; i++)
			low.entries.push_back((uint8_t)(i * 50));
		for (int i = 0; i < 3 * perEntry; i++)
			high.entries.push_back((uint8_t)(255 - i * 20));
		seeds.Add("pplt-" + Number(type) + ".mng", MNGStream(Canvas(6, 6),
			Join({ DEFIChunk(1, true, 0, 0), PNGBody(PaletteImage(6, 6, 4)),
				DHDRChunk(1, 1, 7), PPLTChunk(type, { low, high }),
				IENDChunk(), FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
	}

	PNGImage described = PatternImage(6, 6, kPNGRGB, 8);
	described.beforeIDAT = Join({ GAMAChunk(45455),
		TEXTChunk("Title", "object"), TEXTChunk("Author", "seed") });
	seeds.Add("dhdr-drop-dbyk-ordr.mng", MNGStream(Canvas(6, 6), Join({
		DEFIChunk(1, true, 0, 0), PNGBody(described), DHDRChunk(1, 1, 7),
		DROPChunk({ "gAMA", "zTXt" }),
		DBYKChunk("tEXt", 0, { "Title", "Author" }),
		DBYKChunk("tEXt", 1, { "Comment" }),
		ORDRChunk({ { "tEXt", 0 }, { "gAMA", 1 }, { "PLTE", 2 },
			{ "tRNS", 3 } }), IENDChunk() })));
}

// FRAM in each framing mode with every field, with relative clipping,
// with delays for one subframe only, sync ids, and without any field.
void AddFramingSeeds(SeedList& seeds)
{
	for (uint8_t mode = 0; mode <= 4; mode++) {
		Bytes body = FullFRAMChunk(mode, 6);
		for (int i = 0; i < 3; i++) {
			PutBytes(body, PatternObject(1 + i, 4, 4, kPNGRGB, 8, i * 2, i));
			PutBytes(body, FRAMChunk(mode));
		}
		seeds.Add("fram-" + Number(mode) + ".mng",
			MNGStream(Canvas(8, 8), body));
	}
	Framing relative;
	relative.mode = 1;
	relative.changeClipping = 1;
	relative.clipType = 1;
	relative.clip = { 1, -1, 1, -1 };
	relative.changeDelay = 1;
	relative.delay = 20;
	relative.changeTimeout = 1;
	relative.timeout = 0x7FFFFFFF;
	Framing synchronised;
	synchronised.mode = 2;
	synchronised.changeSyncIds = 2;
	synchronised.syncIds = { 1, 2 };
	seeds.Add("fram-relative-sync.mng", MNGStream(Canvas(8, 8), Join({
		FRAMChunk(relative), SolidPNGBody(8, 8, FrameColour(0)),
		FRAMChunk(synchronised), SolidPNGBody(8, 8, FrameColour(1)),
		FRAMChunk(relative), SolidPNGBody(8, 8, FrameColour(2)) })));
	seeds.Add("fram-empty.mng", MNGStream(Canvas(4, 4), Join({
		Chunk("FRAM", Bytes()), SolidPNGBody(4, 4, FrameColour(0)),
		Chunk("FRAM", Bytes()), SolidPNGBody(4, 4, FrameColour(1)) })));
}

// BACK advisory and mandatory, with a background image tiled or not, and
// bKGD at the top level and in an image.
void AddBackgroundSeeds(SeedList& seeds)
{
	const struct {
		const char* name;
		uint8_t mandatory;
		uint16_t imageId;
		uint8_t tile;
	} backs[] = {
		{ "advisory", 0, 0, 0 },
		{ "colour", 1, 0, 0 },
		{ "image", 2, 5, 0 },
		{ "image-tiled", 3, 5, 1 },
	};
	for (const auto& back : backs) {
		seeds.Add(std::string("back-") + back.name + ".mng",
			MNGStream(Canvas(12, 12), Join({
				DEFIChunk(5, 1, 1, 0, 0, ClipEdges()),
				PNGBody(PatternImage(5, 5, kPNGRGB, 8)),
				BACKChunk(0x1000, 0x8000, 0xF000, back.mandatory,
					back.imageId, back.tile),
				FRAMChunk(1, 5), PatternObject(1, 6, 6, kPNGRGBA, 8, 3, 3) })));
	}
	PNGImage own = PatternImage(6, 6, kPNGRGBA, 16);
	own.beforeIDAT = BKGDChunk(Uint16Bytes({ 100, 20000, 65535 }));
	seeds.Add("bkgd.mng", MNGStream(Canvas(8, 8), Join({
		BKGDChunk(Uint16Bytes({ 0x4000, 0x4000, 0x4000 })), FRAMChunk(1, 5),
		DEFIChunk(1, true, 1, 1), PNGBody(own) })));
}

// A global palette and transparency that an image's empty PLTE takes, and
// tRNS for every colour type that can have one.
void AddPaletteSeeds(SeedList& seeds)
{
	PNGImage borrowing = PatternImage(6, 6, kPNGPalette, 4);
	borrowing.beforeIDAT = Chunk("PLTE", Bytes());
	seeds.Add("plte-global.mng", MNGStream(Canvas(6, 6), Join({
		PaletteImage(1, 1, 4).beforeIDAT, PNGBody(borrowing) })));
	PNGImage grey = PatternImage(6, 6, kPNGGrey, 16);
	grey.beforeIDAT = TRNSChunk(Uint16Bytes({ 0x1234 }));
	PNGImage rgb = PatternImage(6, 6, kPNGRGB, 8);
	rgb.beforeIDAT = TRNSChunk(Uint16Bytes({ 37, 59, 81 }));
	seeds.Add("trns-colour-keys.mng", MNGStream(Canvas(6, 6), Join({
		PNGBody(grey), FRAMChunk(1, 5), PNGBody(rgb),
		FRAMChunk(1, 5), PNGBody(PaletteImage(6, 6, 8)) })));
}

// The colour chunks at the top level, in an image, and emptied again.
void AddColourSeeds(SeedList& seeds)
{
	Bytes image = PNGBody(PatternImage(6, 6, kPNGRGB, 8));
	const struct {
		const char* name;
		Bytes chunks;
	} globals[] = {
		{ "gama", GAMAChunk(45455) },
		{ "chrm", SRGBPrimariesCHRMChunk() },
		{ "srgb", SRGBChunk(3) },
		{ "iccp", ICCPChunk("seed", ICCProfileRGB(2.2)) },
	};
	for (const auto& global : globals) {
		seeds.Add(std::string(global.name) + "-global.mng",
			MNGStream(Canvas(6, 6), Join({ global.chunks, image })));
	}
	PNGImage own = PatternImage(6, 6, kPNGRGBA, 8);
	own.beforeIDAT = Join({ GAMAChunk(100000), SRGBChunk(1) });
	seeds.Add("colour-emptied.mng", MNGStream(Canvas(6, 6), Join({
		GAMAChunk(45455), SRGBChunk(0), image, FRAMChunk(1, 5),
		Chunk("gAMA", Bytes()), Chunk("sRGB", Bytes()),
		Chunk("cHRM", Bytes()), PNGBody(own) })));
}

// The chunks that describe rather than draw, at the top level and in
// images.
void AddDescriptionSeeds(SeedList& seeds)
{
	Bytes time = Uint16Bytes({ 2004 });
	time.insert(time.end(), { 2, 29, 12, 0, 0 });
	Bytes international = TextBytes("Title");
	international.insert(international.end(), { 0, 0, 0 });
	PutText(international, "en");
	PutUint8(international, 0);
	PutText(international, "Titel");
	PutUint8(international, 0);
	PutText(international, "described");
	// libmng reads sPLT's sample depth in bytes (1 or 2), where PNG says
	// bits (8 or 16), and refuses the PNG way.
	Bytes suggested = TextBytes("ramp");
	suggested.insert(suggested.end(), { 0, 1 });
	for (uint8_t i = 0; i < 4; i++) {
		suggested.insert(suggested.end(), { (uint8_t)(i * 60), 0, 255, 255 });
		PutUint16(suggested, i);
	}
	PNGImage palette = PaletteImage(6, 6, 2);
	palette.beforeIDAT = Join({ Chunk("sBIT", { 5, 6, 5 }),
		palette.beforeIDAT, Chunk("hIST", Uint16Bytes({ 9, 9, 9, 9 })) });
	PNGImage grey = PatternImage(6, 6, kPNGGreyAlpha, 8);
	grey.beforeIDAT = Join({ Chunk("sBIT", { 7, 3 }), Chunk("sPLT", suggested),
		PHYSChunk(3780, 3780, 1) });
	grey.afterIDAT = Chunk("iTXt", international);
	seeds.Add("descriptions.mng", MNGStream(Canvas(6, 6), Join({
		NEEDChunk({ "MNG-1.0", "CLON", "JHDR", "draft 47" }),
		PHYSChunk(2835, 2835, 1), PHYGChunk(1000, 2000, 0),
		FPRIChunk(0, 200), Chunk("tIME", time),
		TEXTChunk("Comment", "top level"),
		ZTXTChunk("Description", "compressed at the top level"),
		DEFIChunk(1, true, 0, 0), PNGBody(palette), EXPIChunk(1, "palette"),
		FPRIChunk(1, 10), FRAMChunk(1, 5), DEFIChunk(2, true, 0, 0),
		PNGBody(grey), EXPIChunk(2, "grey") })));
	seeds.Add("need-cacheoff.mng", MNGStream(Canvas(4, 4), Join({
		NEEDChunk({ "CACHEOFF" }), Frame(0, 4), Frame(1, 4) })));
}

// JNG inside MNG and on its own: grey and colour, with the alpha of each
// depth in IDAT or in JDAA, progressive, and a delta of a JNG object.
void AddJNGSeeds(SeedList& seeds)
{
	seeds.Add("jng-in-mng-grey.mng", MNGStream(Canvas(8, 8),
		BuildJNG(PatternJNG(8, 8, kJNGGrey)).body));
	for (uint8_t depth : { 1, 2, 4, 8, 16 }) {
		JNGImage image = PatternJNG(8, 8, kJNGColourAlpha);
		image.alphaDepth = depth;
		seeds.Add("jng-in-mng-alpha-" + Number(depth) + ".mng",
			MNGStream(Canvas(8, 8), Join({ DEFIChunk(1, true, 0, 0),
				BuildJNG(image).body })));
	}
	{
		JNGImage image = PatternJNG(8, 8, kJNGGreyAlpha);
		image.alphaCompression = 8;
		seeds.Add("jng-in-mng-jdaa.mng", MNGStream(Canvas(8, 8),
			BuildJNG(image).body));
	}
	{
		JNGImage image = PatternJNG(16, 16, kJNGColour);
		image.progressive = true;
		seeds.Add("jng-in-mng-progressive.mng", MNGStream(Canvas(16, 16),
			BuildJNG(image).body));
		seeds.Add("jng-progressive.jng", BuildJNG(image).stream);
		image.colourType = kJNGColourAlpha;
		image.alphaCompression = 8;
		seeds.Add("jng-progressive-jdaa.jng", BuildJNG(image).stream);
	}
	{
		JNGImage image = PatternJNG(8, 8, kJNGColour);
		image.beforeJDAT = Join({ GAMAChunk(45455), SRGBPrimariesCHRMChunk(),
			BKGDChunk(Uint16Bytes({ 10, 20, 30 })), PHYSChunk(2835, 2835, 1),
			TEXTChunk("Title", "jng") });
		seeds.Add("jng-ancillary.jng", BuildJNG(image).stream);
	}
	// A JNG object's delta that names its kind with IJNG. (libmng's JPEG
	// decoder fails on a JDAT inside a delta, so none is here.)
	seeds.Add("dhdr-ijng.mng", MNGStream(Canvas(8, 8), Join({
		DEFIChunk(1, true, 0, 0), BuildJNG(PatternJNG(8, 8, kJNGColour)).body,
		DHDRChunk(1, 0, 7), Chunk("IJNG", Bytes()), IENDChunk(),
		FRAMChunk(1, 5), SHOWChunk(1, 1, 0) })));
}

// Every colour type at every depth it allows, each as a frame of its own,
// interlaced or not.
void AddImageSeeds(SeedList& seeds)
{
	const struct {
		const char* name;
		uint8_t colourType;
		std::vector<uint8_t> depths;
	} kinds[] = {
		{ "grey", kPNGGrey, { 1, 2, 4, 8, 16 } },
		{ "rgb", kPNGRGB, { 8, 16 } },
		{ "palette", kPNGPalette, { 1, 2, 4, 8 } },
		{ "grey-alpha", kPNGGreyAlpha, { 8, 16 } },
		{ "rgba", kPNGRGBA, { 8, 16 } },
	};
	for (const auto& kind : kinds) {
		for (bool interlaced : { false, true }) {
			Bytes body;
			for (uint8_t depth : kind.depths) {
				PNGImage image = kind.colourType == kPNGPalette
					? PaletteImage(9, 7, depth)
					: PatternImage(9, 7, kind.colourType, depth);
				image.interlaced = interlaced;
				PutBytes(body, FRAMChunk(1, 5));
				PutBytes(body, PNGBody(image));
			}
			seeds.Add(std::string("image-") + kind.name
				+ (interlaced ? "-adam7" : "") + ".mng",
				MNGStream(Canvas(9, 7), body));
		}
	}
}

}	// namespace


std::vector<NamedInput> StructuredSeeds()
{
	SeedList seeds;
	AddHeaderSeeds(seeds);
	AddTermSeeds(seeds);
	AddLoopSeeds(seeds);
	AddSaveSeekSeeds(seeds);
	AddObjectSeeds(seeds);
	AddBasisSeeds(seeds);
	AddPasteSeeds(seeds);
	AddMagnifySeeds(seeds);
	AddDeltaSeeds(seeds);
	AddFramingSeeds(seeds);
	AddBackgroundSeeds(seeds);
	AddPaletteSeeds(seeds);
	AddColourSeeds(seeds);
	AddDescriptionSeeds(seeds);
	AddJNGSeeds(seeds);
	AddImageSeeds(seeds);
	return seeds.Take();
}
