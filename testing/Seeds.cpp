// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "testing/Seeds.h"

namespace {

// Samples that differ from pixel to pixel and channel to channel, so that
// every filter and every bit of a sample is exercised.
uint16_t Pattern(uint32_t x, uint32_t y, int channel)
{
	return (uint16_t)(x * 37 + y * 101 + channel * 59 + ((x ^ y) << 5));
}

std::vector<std::array<uint8_t, 3>> GreyPalette(int entries)
{
	std::vector<std::array<uint8_t, 3>> palette;
	for (int i = 0; i < entries; i++) {
		uint8_t level = (uint8_t)(i * 255 / (entries > 1 ? entries - 1 : 1));
		palette.push_back({ level, (uint8_t)(255 - level), (uint8_t)(i * 7) });
	}
	return palette;
}

// The ancillary chunks a PNG may carry before its image data.
Bytes AncillaryChunks()
{
	Bytes time = Uint16Bytes({ 2004 });
	time.insert(time.end(), { 12, 31, 23, 59, 60 });
	return Join({ GAMAChunk(45455), SRGBPrimariesCHRMChunk(), SRGBChunk(0),
		ICCPChunk("seed", ICCProfileRGB(2.2)), Chunk("sBIT", { 5, 6, 5 }),
		BKGDChunk(Uint16Bytes({ 10, 20, 30 })), PHYSChunk(2835, 2835, 1),
		Chunk("tIME", time), TEXTChunk("Title", "seed"),
		ZTXTChunk("Comment", "a compressed comment") });
}

MNGHeader Header(uint32_t width, uint32_t height)
{
	MNGHeader header;
	header.width = width;
	header.height = height;
	header.ticksPerSecond = 100;
	return header;
}

// The chunks of a full MNG's preamble: background, physical size,
// requirements, exported names, priorities. (SAVE after a repeating TERM
// makes libmng's display fail with an internal error.)
Bytes PreambleChunks()
{
	return Join({ BACKChunk(0x1000, 0x8000, 0xF000, 0),
		PHYGChunk(1000, 1000, 1), NEEDChunk({ "MNG-1.0" }),
		EXPIChunk(1, "snapshot"), FPRIChunk(0, 10) });
}

// Object 1 placed, moved, clipped and shown, then cloned, pasted,
// discarded.
Bytes ObjectChunks()
{
	PasteSource clone;
	clone.sourceId = 3;
	clone.x = 2;
	clone.y = 2;
	clone.boundary = { 0, 8, 0, 8 };
	return Join({ DEFIChunk(1, false, 2, 3),
		PNGBody(PatternImage(8, 8, kPNGRGB, 8)), MOVEChunk(1, 1, 1, 1, -1),
		CLIPChunk(1, 1, 0, { 0, 10, 0, 10 }), SHOWChunk(1, 1, 0),
		CLONChunk(1, 3, 0), PASTChunk(1, 0, 0, 0, { clone }),
		DISCChunk({ 3 }) });
}

// BASI makes an image from its header alone: a filled rectangle.
Bytes BASIChunks()
{
	Basis basis;
	basis.width = 6;
	basis.height = 5;
	basis.red = 200;
	basis.green = 100;
	basis.blue = 50;
	basis.alpha = 255;
	return Join({ DEFIChunk(2, true, 1, 1), BASIChunk(basis), IENDChunk() });
}

// MAGN for object 1 (methods 1, factors 2), then object 1's image.
Bytes MAGNChunks(uint8_t method)
{
	Magnification magnification;
	magnification.methodX = method;
	magnification.methodY = method;
	magnification.y = 3;
	magnification.bottom = 3;
	magnification.top = 3;
	return Join({ MAGNChunk(magnification), DEFIChunk(1, true, 0, 0),
		PNGBody(PatternImage(4, 3, kPNGRGBA, 8)) });
}

// The block of DeltaBlockMNG.
Bytes DeltaBlockChunks(uint8_t deltaType)
{
	return Join({ DHDRChunk(1, 1, deltaType, 4, 4, 2, 2),
		Chunk("IDAT", Compress(JoinedScanlines(PatternImage(4, 4, kPNGRGB,
			8)))), IENDChunk() });
}

// An object, then a delta image that adds a block to it, one that
// promotes it, and one that drops and keeps chunks by name and keyword.
Bytes DeltaChunks()
{
	return Join({ DEFIChunk(1, true, 0, 0),
		PNGBody(PatternImage(8, 8, kPNGRGB, 8)), DeltaBlockChunks(1),
		DHDRChunk(1, 1, 7), PROMChunk(6, 8, 0), IENDChunk(),
		DHDRChunk(1, 1, 7), DROPChunk({ "tEXt" }),
		DBYKChunk("tEXt", 0, { "Title" }), IENDChunk() });
}

// A palette object, then a delta that replaces two of its entries.
Bytes PaletteDeltaChunks()
{
	PaletteRange change;
	change.first = 0;
	change.last = 1;
	change.entries = { 255, 0, 0, 0, 255, 0 };
	return Join({ DEFIChunk(1, true, 0, 0), PNGBody(PaletteImage(5, 5, 2)),
		DHDRChunk(1, 1, 7), PPLTChunk(0, { change }), IENDChunk() });
}

// LOOP/ENDL around two frames, then a SEEK point (which needs a SAVE).
Bytes LoopChunks()
{
	return Join({ SAVEChunk(), LOOPChunk(0, 3, 0), FRAMChunk(1, 4),
		SolidPNGBody(6, 6, FrameColour(0)), FRAMChunk(1),
		SolidPNGBody(6, 6, FrameColour(1)), ENDLChunk(0),
		SEEKChunk("again") });
}

}	// namespace


PNGImage PatternImage(uint32_t width, uint32_t height, uint8_t colourType,
	uint8_t bitDepth)
{
	PNGImage image(width, height, colourType, bitDepth);
	image.generator = Pattern;
	return image;
}

JNGImage PatternJNG(uint32_t width, uint32_t height, uint8_t colourType)
{
	JNGImage image(width, height, colourType);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint8_t)Pattern(x, y, channel);
	};
	image.alphaGenerator = [](uint32_t x, uint32_t y) {
		return (uint16_t)(x * 16 + y * 3);
	};
	return image;
}

Bytes FullFRAMChunk(uint8_t framingMode, int32_t side)
{
	Framing framing;
	framing.mode = framingMode;
	framing.name = "frame";
	framing.changeDelay = 2;
	framing.delay = 5;
	framing.changeTimeout = 2;
	framing.timeout = 100;
	framing.changeClipping = 2;
	framing.clip = { 0, side, 0, side };
	return FRAMChunk(framing);
}

PNGImage PaletteImage(uint32_t width, uint32_t height, uint8_t bitDepth)
{
	PNGImage image = PatternImage(width, height, kPNGPalette, bitDepth);
	int entries = 1 << bitDepth;
	Bytes alpha;
	for (int i = 0; i < entries / 2 + 1; i++)
		alpha.push_back((uint8_t)(i * 37));
	image.beforeIDAT = Join({ PLTEChunk(GreyPalette(entries)),
		TRNSChunk(alpha) });
	return image;
}


std::vector<NamedInput> ImageSeeds()
{
	std::vector<NamedInput> seeds;
	auto add = [&seeds](const std::string& name, const Bytes& data) {
		seeds.push_back(NamedInput{ name, data });
	};

	add("png-grey-1x1.png", PNGStream(PatternImage(1, 1, kPNGGrey, 8)));
	for (uint8_t depth : { 1, 2, 4, 16 }) {
		add("png-grey-" + std::to_string(depth) + ".png",
			PNGStream(PatternImage(13, 7, kPNGGrey, depth)));
	}
	add("png-rgb-8.png", PNGStream(PatternImage(9, 9, kPNGRGB, 8)));
	add("png-rgb-16.png", PNGStream(PatternImage(9, 9, kPNGRGB, 16)));
	for (uint8_t depth : { 1, 2, 4, 8 }) {
		add("png-palette-" + std::to_string(depth) + ".png",
			PNGStream(PaletteImage(11, 6, depth)));
	}
	add("png-grey-alpha-8.png",
		PNGStream(PatternImage(7, 7, kPNGGreyAlpha, 8)));
	add("png-grey-alpha-16.png",
		PNGStream(PatternImage(7, 7, kPNGGreyAlpha, 16)));
	add("png-rgba-8.png", PNGStream(PatternImage(10, 10, kPNGRGBA, 8)));
	add("png-rgba-16.png", PNGStream(PatternImage(5, 5, kPNGRGBA, 16)));
	{
		PNGImage image = PatternImage(33, 17, kPNGRGBA, 8);
		image.interlaced = true;
		image.rowsPerIDAT = 5;
		add("png-adam7.png", PNGStream(image));
	}
	for (uint8_t filter = 1; filter <= 4; filter++) {
		PNGImage image = PatternImage(12, 4, kPNGRGB, 8);
		image.filter = filter;
		add("png-filter-" + std::to_string(filter) + ".png",
			PNGStream(image));
	}
	{
		PNGImage image = PatternImage(6, 6, kPNGRGB, 8);
		image.beforeIDAT = AncillaryChunks();
		image.afterIDAT = TEXTChunk("Author", "after the data");
		add("png-ancillary.png", PNGStream(image));
	}
	{
		// Tall and in many chunks: the progressive display pauses.
		PNGImage image = PatternImage(4, 130, kPNGGrey, 8);
		image.rowsPerIDAT = 7;
		add("png-tall.png", PNGStream(image));
	}
	{
		PNGImage image = PatternImage(3, 30, kPNGRGB, 8);
		image.rowsPerIDAT = 1;
		add("png-row-per-idat.png", PNGStream(image));
	}
	{
		PNGImage image(4, 4, kPNGGrey, 8);
		add("png-in-mng.mng", MNGStream(Header(4, 4), PNGBody(image)));
	}

	add("mng-animated.mng", AnimatedMNG(8, 8, 4, 10, 100));
	add("mng-looping.mng", LoopingMNG(8, 8, 3, 5, 100));
	add("mng-preamble.mng", MNGStream(Header(12, 12), Join({
		TERMChunk(3, 10, 2), PreambleChunks(), FullFRAMChunk(3, 12),
		SolidPNGBody(12, 12, FrameColour(2)) })));
	add("mng-objects.mng", MNGStream(Header(16, 16), ObjectChunks()));
	add("mng-basi.mng", MNGStream(Header(8, 8), BASIChunks()));
	add("mng-magn-1.mng", MNGStream(Header(12, 12), MAGNChunks(1)));
	add("mng-magn-5.mng", MNGStream(Header(12, 12), MAGNChunks(5)));
	add("mng-delta.mng", MNGStream(Header(8, 8), DeltaChunks()));
	add("mng-delta-replace.mng", DeltaBlockMNG(4));
	add("mng-palette-delta.mng",
		MNGStream(Header(5, 5), PaletteDeltaChunks()));
	add("mng-loop.mng", MNGStream(Header(6, 6), LoopChunks()));
	add("mng-delta-order.mng", DeltaOrderMNG(2));
	add("mng-jng.mng", MNGStream(Header(8, 8),
		BuildJNG(PatternJNG(8, 8, kJNGColour)).body));
	{
		// A global profile, and an object with one of its own that a full
		// clone copies.
		PNGImage image = PatternImage(4, 4, kPNGRGB, 8);
		image.beforeIDAT = ICCPChunk("object", ICCProfileRGB(1.8));
		add("mng-profiles.mng", MNGStream(Header(4, 4), Join({
			ICCPChunk("global", ICCProfileRGB(2.2)), DEFIChunk(1),
			PNGBody(image), CLONChunk(1, 2, 0),
			SolidPNGBody(4, 4, FrameColour(0)) })));
	}
	// Events of two kinds, each naming a segment: each name is a block
	// of its own beside its event's.
	add("mng-events.mng", MNGStream(Header(4, 4), Join({
		Chunk("evNT", { 3, 0, 'o', 'n', 'e', 0, 4, 0, 't', 'w', 'o' }),
		SolidPNGBody(4, 4, FrameColour(0)) })));

	add("jng-colour.jng", BuildJNG(PatternJNG(16, 16, kJNGColour)).stream);
	add("jng-grey.jng", BuildJNG(PatternJNG(9, 9, kJNGGrey)).stream);
	{
		JNGImage image = PatternJNG(8, 8, kJNGColourAlpha);
		add("jng-alpha-idat.jng", BuildJNG(image).stream);
		image.alphaDepth = 1;
		add("jng-alpha-idat-1.jng", BuildJNG(image).stream);
		image.alphaDepth = 8;
		image.alphaCompression = 8;
		add("jng-alpha-jdaa.jng", BuildJNG(image).stream);
	}
	{
		JNGImage image = PatternJNG(8, 8, kJNGGreyAlpha);
		image.alphaDepth = 4;
		add("jng-grey-alpha.jng", BuildJNG(image).stream);
	}
	{
		JNGImage image = PatternJNG(24, 24, kJNGColour);
		image.jdatChunkSize = 64;
		add("jng-many-jdat.jng", BuildJNG(image).stream);
	}
	return seeds;
}


Bytes DeltaBlockMNG(uint8_t deltaType)
{
	return MNGStream(Header(8, 8), Join({ DEFIChunk(1, true, 0, 0),
		PNGBody(PatternImage(8, 8, kPNGRGB, 8)),
		DeltaBlockChunks(deltaType) }));
}


std::vector<NamedInput> SettingsSeeds()
{
	std::vector<NamedInput> seeds;
	auto add = [&seeds](const std::string& name, const std::string& text) {
		seeds.push_back(NamedInput{ name, TextBytes(text) });
	};
	add("settings-written", "#Kaviron settings version 1.08\nhandlePNG = 1\n");
	add("settings-outcomes", "\n   \t\n# comment\nhandlePNG=0x1F\n"
		"handlePNG = -010\nhandlePNG = x\nhandlePNG\n=1\nfoo = 1\n"
		"handlePNGx = 1\nhandlePNG = 99999999999999999999999\n"
		"handlePNG = 0x\nhandlePNG = 0");
	add("settings-long-line", "handlePNG = 1" + std::string(1500, ' ')
		+ "handlePNG = 0\n");
	add("settings-nul", std::string("handlePNG = 1\n\0handlePNG = 0\n", 29));
	add("settings-crlf", "handlePNG = 1\r\nhandlePNG\t=\t0\r\n");
	return seeds;
}
