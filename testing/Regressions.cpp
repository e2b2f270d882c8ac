// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "testing/Regressions.h"

#include "testing/Seeds.h"
#include "testing/Files.h"

#include <stdint.h>

#include <array>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

Bytes Uint32s(std::initializer_list<uint32_t> values)
{
	Bytes out;
	for (uint32_t value : values)
		PutUint32(out, value);
	return out;
}

Bytes IHDRData(uint32_t width, uint32_t height, uint8_t depth,
	uint8_t colourType)
{
	Bytes data = Uint32s({ width, height });
	data.insert(data.end(), { depth, colourType, 0, 0, 0 });
	return data;
}

// An image inside an MNG, with one IDAT of the given raw scanlines.
Bytes EmbeddedImage(uint32_t width, uint32_t height, uint8_t depth,
	uint8_t colourType, const Bytes& scanlines)
{
	return Join({ Chunk("IHDR", IHDRData(width, height, depth, colourType)),
		Chunk("IDAT", Compress(scanlines)), IENDChunk() });
}

// A chunk naming objects first..last and then its own fields.
Bytes ObjectRangeChunk(const char type[4], uint16_t first, uint16_t last,
	const Bytes& fields)
{
	Bytes data;
	PutUint16(data, first);
	PutUint16(data, last);
	PutBytes(data, fields);
	return Chunk(type, data);
}

// MOVE of object id: 0 to (x, y), 1 by (x, y).
Bytes MOVEChunk(uint16_t id, uint8_t type, int32_t x, int32_t y)
{
	Bytes fields = { type };
	PutInt32(fields, x);
	PutInt32(fields, y);
	return ObjectRangeChunk("MOVE", id, id, fields);
}

// SHOW of object id, made visible and shown.
Bytes SHOWChunk(uint16_t id)
{
	return ObjectRangeChunk("SHOW", id, id, { 0 });
}

// BACK naming object 1 as the background image that must be shown, with
// tiling as given.
Bytes BackgroundImageBACK(bool tile)
{
	Bytes data = { 0, 0, 0, 0, 0, 0, 2 };
	PutUint16(data, 1);
	data.push_back(tile ? 1 : 0);
	return Chunk("BACK", data);
}

// PAST into object 1 at (0, 0) of object 2, composited over, at (x, y) and
// with the boundaries given.
Bytes PASTChunk(uint8_t composition, int32_t x, int32_t y, int32_t left,
	int32_t right, int32_t top, int32_t bottom)
{
	Bytes data;
	PutUint16(data, 1);
	data.push_back(0);
	PutInt32(data, 0);
	PutInt32(data, 0);
	PutUint16(data, 2);
	data.insert(data.end(), { composition, 0, 0 });
	PutInt32(data, x);
	PutInt32(data, y);
	data.push_back(0);
	for (int32_t boundary : { left, right, top, bottom })
		PutInt32(data, boundary);
	return Chunk("PAST", data);
}

// An abstract target (object 1) of the layout given and a 3 x 3 RGBA
// source (object 2), and the PAST.
Bytes PasteMNG(uint8_t colourType, uint8_t bitDepth, const Bytes& paste)
{
	PNGImage target(4, 4, colourType, bitDepth);
	PNGImage source(3, 3, kPNGRGBA, 8);
	return TinyMNG(Join({ DEFIChunk(1, false), PNGBody(target),
		DEFIChunk(2, false), PNGBody(source), paste }));
}

// A delta image of object 1 (DHDR, IDAT, IEND) of deltaType whose block is
// a 4 x 4 RGB image at (x, y).
Bytes BlockDeltaImage(uint8_t deltaType, uint32_t x, uint32_t y)
{
	Bytes header;
	PutUint16(header, 1);
	header.insert(header.end(), { 1, deltaType });
	for (uint32_t value : { 4u, 4u, x, y })
		PutUint32(header, value);
	Bytes raw;
	for (const Bytes& row : PNGScanlines(PNGImage(4, 4, kPNGRGB, 8)))
		PutBytes(raw, row);
	return Join({ Chunk("DHDR", header), Chunk("IDAT", Compress(raw)),
		IENDChunk() });
}

// The pixel layouts an object can have, and MAGN's five methods in both
// directions, each once with factors whose last intervals differ from the
// first ones and once with every factor 0; an abstract object of 5 x 4
// pixels each, magnified when shown.
Bytes MagnifyLayoutsMNG()
{
	struct Layout {
		uint8_t colourType;
		uint8_t bitDepth;
	};
	const Layout kLayouts[] = { { kPNGGrey, 8 }, { kPNGGrey, 16 },
		{ kPNGRGB, 8 }, { kPNGRGB, 16 }, { kPNGGreyAlpha, 8 },
		{ kPNGGreyAlpha, 16 }, { kPNGRGBA, 8 }, { kPNGRGBA, 16 },
		{ kPNGPalette, 8 } };
	// MX, MY, ML, MR, MT, MB
	const uint16_t kFactors[][6] = { { 3, 2, 1, 4, 2, 5 },
		{ 0, 0, 0, 0, 0, 0 } };

	Bytes body;
	uint16_t id = 1;
	for (const Layout& layout : kLayouts) {
		for (uint8_t method = 1; method <= 5; method++) {
			for (const uint16_t* factors : kFactors) {
				PNGImage image(5, 4, layout.colourType, layout.bitDepth);
				image.generator = [](uint32_t x, uint32_t y, int channel) {
					return (uint16_t)(x * 7919 + y * 104729
						+ channel * 1299709);
				};
				if (layout.colourType == kPNGPalette) {
					std::vector<std::array<uint8_t, 3>> palette;
					for (int i = 0; i < 256; i++)
						palette.push_back({ (uint8_t)i, (uint8_t)~i, 7 });
					image.beforeIDAT = PLTEChunk(palette);
				}
				Bytes magnify = { method };
				for (int i = 0; i < 6; i++)
					PutUint16(magnify, factors[i]);
				magnify.push_back(method);
				PutBytes(body, Join({ DEFIChunk(id, false), PNGBody(image),
					ObjectRangeChunk("MAGN", id, id, magnify),
					SHOWChunk(id) }));
				id++;
			}
		}
	}
	MNGHeader header;
	header.width = 16;
	header.height = 16;
	return MNGStream(header, body);
}

// DEFI of object 1, a solid size x size image, then the chunks given, in an
// MNG whose canvas is size x size.
Bytes StoredObjectMNG(uint32_t size, const Bytes& after)
{
	MNGHeader header;
	header.width = size;
	header.height = size;
	return MNGStream(header, Join({ DEFIChunk(1),
		SolidPNGBody(size, size, FrameColour(0)), after }));
}

// BASI of an RGB image of width x height, filled with one colour.
Bytes BASIChunk(uint32_t width, uint32_t height)
{
	Bytes basis = IHDRData(width, height, 8, 2);
	for (uint16_t sample : { 1, 2, 3 })
		PutUint16(basis, sample);
	return Chunk("BASI", basis);
}

// FRAM of mode 1 clipping every layer from now on to left and top
// 2^31 - 2, right and bottom 2^31 - 1.
Bytes NearTheLimitFRAM()
{
	Bytes frame = { 1, 0 };		// mode 1, an empty name
	// Delay and timeout unchanged, the clipping a new default, no sync
	// ids; the boundaries absolute.
	frame.insert(frame.end(), { 0, 0, 2, 0, 0 });
	for (int32_t edge : { INT32_MAX - 1, INT32_MAX, INT32_MAX - 1,
			INT32_MAX })
		PutInt32(frame, edge);
	return Chunk("FRAM", frame);
}

// A LOOP of 2^31 - 2 around the chunks, as a display replays it.
Bytes EndlessLoop(const Bytes& body)
{
	return Join({ LOOPChunk(0, 0x7FFFFFFE), body, ENDLChunk(0) });
}

// An MNG of 16 x 16: the chunks before, then two frames of 1 ms, each a
// whole image, in a LOOP of 2^31 - 2.
Bytes TinyFramesLoopedAfter(const Bytes& before)
{
	MNGHeader header;
	header.width = header.height = 16;
	Bytes frames;
	for (int i = 0; i < 2; i++) {
		PutBytes(frames, Join({ FRAMChunk(1, 1),
			SolidPNGBody(16, 16, FrameColour(i)) }));
	}
	return MNGStream(header, Join({ before, EndlessLoop(frames) }));
}

// A 512 x 512 tile of noise, as an image in an MNG: some 788 KB that zlib
// cannot shrink.
Bytes NoiseTile()
{
	PNGImage tile(512, 512, kPNGRGB, 8);
	tile.generator = [](uint32_t x, uint32_t y, int channel) {
		uint32_t hash = (x * 73856093u) ^ (y * 19349663u)
			^ ((uint32_t)channel * 83492791u);
		hash ^= hash >> 13;
		hash *= 0x5bd1e995u;
		return (uint16_t)((hash ^ (hash >> 15)) & 0xFF);
	};
	return PNGBody(tile);
}

// DEFI of an object that is not shown, abstract or concrete, its other
// fields left out.
Bytes HiddenDEFIChunk(uint16_t id, bool concrete)
{
	Bytes define;
	PutUint16(define, id);
	define.insert(define.end(), { 1, (uint8_t)(concrete ? 1 : 0) });
	return Chunk("DEFI", define);
}

// An MNG of 8 x 8 whose first image, 4 x 4, is shown on the fly, then
// DEFI of object 1, given no image, and the chunks.
Bytes ObjectWithoutPixelsMNG(const Bytes& after)
{
	MNGHeader header;
	header.width = 8;
	header.height = 8;
	return MNGStream(header, Join({ PNGBody(PNGImage(4, 4, kPNGRGBA)),
		DEFIChunk(1), after }));
}

// TERM repeating three times, the chunks given, and an 8 x 8 palette image
// whose header a MEND parts from its palette and data, in an MNG of 8 x 8.
Bytes ImageAroundAnEnd(const Bytes& before)
{
	PNGImage image(8, 8, kPNGPalette, 4);
	MNGHeader header;
	header.width = 8;
	header.height = 8;
	return MNGStream(header, Join({ TERMChunk(0, 0, 3), before,
		IHDRChunk(image), MENDChunk(), PLTEChunk({ { 1, 2, 3 } }),
		Chunk("IDAT", Compress(JoinedScanlines(image))), IENDChunk() }));
}

// Every input a fuzzer or a report found to break something, one row each,
// with a line on what it caught.
const Regression kRegressions[] = {
	// libmng's chunk storage wrote past its block at an ORDR of 64 records
	// after a DHDR: the add-on keeps storage off.
	{ "DeltaOrder64", kImageTargets, [] { return DeltaOrderMNG(64); }, NULL },
	// The same with 4096 records made libmng abort.
	{ "DeltaOrder4096", kImageTargets, [] { return DeltaOrderMNG(4096); },
		NULL },
	// libmng leaked the row buffer of a delta image that adds a block
	// (patch 0008).
	{ "DeltaBlockRowBuffer", kImageTargets, [] { return DeltaBlockMNG(1); },
		NULL },
	// A 2-bit palette image 838860805 pixels wide inside an MNG: libmng
	// asked for 4 GiB in Identify, and Translate spent seconds per row.
	// This row and the next five are stopped by the add-on's ChunkGuard
	// before libmng sees the chunk.
	{ "WideEmbeddedPalette", kImageTargets, [] {
			return TinyMNG(Join({ Chunk("IHDR", IHDRData(838860805, 5, 2, 3)),
				PLTEChunk({ { 1, 2, 3 }, { 4, 5, 6 } }),
				Chunk("IDAT", Compress({ 0, 0 })), IENDChunk() }));
		}, NULL },
	// BASI 0x55555556 x 1 RGB: the buffer size wrapped to 2 bytes and libmng
	// filled 4 GiB past it (a crash in Identify and Translate).
	{ "BasiSizeWraps", kImageTargets, [] {
			Bytes basis = IHDRData(0x55555556, 1, 8, 2);
			for (uint16_t sample : { 1, 2, 3 })
				PutUint16(basis, sample);
			return TinyMNG(Join({ Chunk("BASI", basis), IENDChunk() }));
		}, NULL },
	// The same in 16-bit RGBA, 134218317 x 120: another fill loop, the same
	// wrap (a crash).
	{ "Basi16BitSizeWraps", kImageTargets, [] {
			Bytes basis = IHDRData(134218317, 120, 16, 6);
			for (uint16_t sample : { 0xFFFF, 0, 0, 0x4000 })
				PutUint16(basis, sample);
			basis.push_back(1);
			return TinyMNG(Join({ Chunk("BASI", basis), IENDChunk() }));
		}, NULL },
	// An embedded RGB image 0x55555556 pixels wide: the row size
	// overflowed a signed int (a crash in Identify and Translate).
	{ "WideRowOverflows", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(0x55555556, 1, 8, 2, { 0, 1, 2, 3 }));
		}, NULL },
	// An embedded RGBA image 1 x 2^30: the image's size wrapped to 0 and the
	// first row was stored through a null pointer (a crash).
	{ "ImageSizeWrapsToZero", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(1, 0x40000000, 8, 6,
				{ 0, 1, 2, 3, 4, 0, 5, 6, 7, 8 }));
		}, NULL },
	// An embedded image 0 pixels wide with a filtered row: the average
	// filter read and wrote past the 1-byte row buffer.
	{ "ZeroWidthFilteredRow", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(0, 1, 8, 2, { 3 }));
		}, NULL },
	// PAST from an object that does not exist: libmng looped forever
	// (patch 0001).
	{ "PastFromMissingObject", kImageTargets, [] {
			Bytes define;
			PutUint16(define, 1);
			define.insert(define.end(), { 0, 0 });
			PutBytes(define, Uint32s({ 0, 0 }));
			Bytes paste;
			PutUint16(paste, 1);
			paste.push_back(0);
			PutBytes(paste, Uint32s({ 0, 0 }));
			PutUint16(paste, 2);
			paste.insert(paste.end(), { 0, 0, 0 });
			PutBytes(paste, Uint32s({ 0, 0 }));
			paste.push_back(0);
			PutBytes(paste, Uint32s({ 0, 1, 0, 1 }));
			return TinyMNG(Join({ Chunk("DEFI", define),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("PAST", paste) }));
		}, NULL },
	// MOVE up to object 65535: libmng's 16-bit loop counter never passed
	// the last id, and the read looped forever (patch 0029).
	{ "MoveToLastObjectId", kImageTargets, [] {
			Bytes fields = { 0 };
			PutBytes(fields, Uint32s({ 0, 0 }));
			return TinyMNG(ObjectRangeChunk("MOVE", 0, 65535, fields));
		}, NULL },
	// CLIP up to object 65535: the same endless loop.
	{ "ClipToLastObjectId", kImageTargets, [] {
			Bytes fields = { 0 };
			PutBytes(fields, Uint32s({ 0, 1, 0, 1 }));
			return TinyMNG(ObjectRangeChunk("CLIP", 0, 65535, fields));
		}, NULL },
	// MAGN of objects 1 to 65535, object 1 there and magnified: the same,
	// in both of MAGN's walks.
	{ "MagnifyToLastObjectId", kImageTargets, [] {
			Bytes magnify = { 1 };
			for (int i = 0; i < 6; i++)
				PutUint16(magnify, 2);
			magnify.push_back(1);
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)),
				ObjectRangeChunk("MAGN", 1, 65535, magnify) }));
		}, NULL },
	// PROM of a 10 x (2^29 + 1) palette object to RGBA: the new buffer's
	// size wrapped to 40 bytes and the promotion wrote past it (a crash);
	// the guard stops the object's header.
	{ "PromoteSizeWraps", kImageTargets, [] {
			Bytes define;
			PutUint16(define, 1);
			define.insert(define.end(), { 0, 1 });
			return TinyMNG(Join({ Chunk("DEFI", define),
				Chunk("IHDR", IHDRData(10, 0x20000001, 8, 3)),
				PLTEChunk({ { 255, 0, 0 } }),
				Chunk("IDAT", Compress(Bytes(11, 0))), IENDChunk(),
				DHDRChunk(1, 1, 7), Chunk("PROM", { 6, 8, 0 }),
				IENDChunk() }));
		}, NULL },
	// An iCCP named "Photoshop ICC profile" whose profile does not inflate:
	// libmng's bad-profile check leaked the inflate buffer (of any size the
	// data reaches before it fails; patch 0004).
	{ "PhotoshopProfileLeaks", kImageTargets, [] {
			Bytes profile;
			PutText(profile, "Photoshop ICC profile");
			// NUL, method 0, then a zlib header and no valid data.
			profile.insert(profile.end(),
				{ 0, 0, 0x78, 0x9C, 0xFF, 0xFF, 0xFF });
			PNGImage image(1, 1, kPNGRGB, 8);
			image.beforeIDAT = Chunk("iCCP", profile);
			return TinyMNG(PNGBody(image));
		}, NULL },
	// Fuzzer finds kept whole. PROM leaked its 1-byte buffer on the way out
	// of a failing promotion; the guard stops its oversized object first.
	{ "PromoteLeaks", kImageTargets, NULL, "prom-leak.mng" },
	// PROM to 16 bits of an object whose depth no widening routine takes
	// called a null one for each sample (a crash; patch 0071).
	{ "PromoteTo16WithoutWidening", kImageTargets, NULL,
		"prom-16-no-widening.mng" },
	// MAGN of a delta's target wrote past the magnified buffer (a crash;
	// patch 0003).
	{ "MagnifyDeltaOverflows", kImageTargets, NULL,
		"magn-delta-overflow.mng" },
	// PAST from a palette source wrote past its work rows (patch 0002).
	{ "PastRetrieveOverflows", kImageTargets, NULL,
		"past-retrieve-overflow.mng" },
	// PAST of an 8-bit source into a 16-bit target wrote past its work
	// rows while scaling (patch 0002).
	{ "PastScaleOverflows", kImageTargets, NULL, "past-scale-overflow.mng" },
	// FRAM clipping boundaries whose sum overflowed a signed int in
	// libmng's next_frame (undefined behaviour; found with CRCs repaired;
	// patch 0005).
	{ "FramClipOverflows", kImageTargets, NULL, "fram-clip-overflow.mng" },
	// MAGN method 1 sized the height's last interval by ML instead of MB,
	// counted factors of 0 as 0 and multiplied sizes in 32 bits: the
	// magnified buffer was too small for every layout (patch 0003).
	{ "MagnifyLayouts", kImageTargets, MagnifyLayoutsMNG, NULL },
	// A LOOP of 2^31 - 2 around a frame: mng_read (Identify) replayed it in
	// full to count frames, for minutes (patch 0007).
	{ "LongLoopWhileReading", kImageTargets, [] {
			return TinyMNG(Join({ LOOPChunk(0, 0x7FFFFFFE), FRAMChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), ENDLChunk(0) }));
		}, NULL },
	// Three nested LOOPs of 1000 around a frame: 10^9 replays.
	{ "NestedLoopsWhileReading", kImageTargets, [] {
			return TinyMNG(Join({ LOOPChunk(0, 1000), LOOPChunk(1, 1000),
				LOOPChunk(2, 1000), FRAMChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), ENDLChunk(2),
				ENDLChunk(1), ENDLChunk(0) }));
		}, NULL },
	// A relative MOVE of 2^30 repeated by a LOOP: the object's position
	// overflowed a signed int (patch 0006).
	{ "RepeatedRelativeMove", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), LOOPChunk(0, 10),
				MOVEChunk(1, 1, 0x40000000, 0x40000000), SHOWChunk(1),
				ENDLChunk(0) }));
		}, NULL },
	// An object moved near 2^31 and shown: its position plus its size
	// overflowed where the display clips to it (patch 0006).
	{ "MoveNearTheLimit", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(4, 4, FrameColour(0)),
				MOVEChunk(1, 0, 0x7FFFFFFE, 0x7FFFFFFE), SHOWChunk(1) }));
		}, NULL },
	// A background image wider than the canvas: its rows were retrieved
	// into a buffer of the canvas's width (patch 0011).
	{ "BackgroundWiderThanCanvas", kImageTargets, [] {
			PNGImage wide(64, 1, kPNGPalette, 8);
			wide.beforeIDAT = PLTEChunk({ { 1, 2, 3 } });
			return TinyMNG(Join({ DEFIChunk(1), PNGBody(wide),
				BackgroundImageBACK(false), FRAMChunk(4),
				SolidPNGBody(1, 1, FrameColour(0)), FRAMChunk(4),
				SolidPNGBody(1, 1, FrameColour(1)) }));
		}, NULL },
	// A tiled background image far up and to the left: the tile's first
	// column was found by subtracting its width some 2^31 times, and a row
	// above the image was read (patch 0011).
	{ "BackgroundFarAway", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(1)),
				MOVEChunk(1, 0, -0x7FFFFFF0, -0x7FFFFFF0),
				BackgroundImageBACK(true), FRAMChunk(4),
				SolidPNGBody(1, 1, FrameColour(0)), FRAMChunk(4),
				SolidPNGBody(1, 1, FrameColour(1)) }));
		}, NULL },
	// PAST at a negative offset wrote before the target's rows; with
	// boundaries at the ends of the int range the clipping sums overflowed
	// (patch 0012).
	{ "PasteOutsideTheTarget", kImageTargets, [] {
			return PasteMNG(kPNGRGBA, 8, PASTChunk(0, -2, -2, INT32_MIN,
				INT32_MAX, INT32_MIN, INT32_MAX));
		}, NULL },
	// PAST with a composition libmng has no routine for called a null
	// function pointer (patch 0015).
	{ "PasteUnknownComposition", kImageTargets, [] {
			return PasteMNG(kPNGRGBA, 8, PASTChunk(3, 0, 0, 0, 4, 0, 4));
		}, NULL },
	// PAST into a 16-bit grey target promoted it to 8-bit RGBA with the
	// 16-bit routine, past the new buffer (patch 0014).
	{ "PasteInto16BitGrey", kImageTargets, [] {
			return PasteMNG(kPNGGrey, 16, PASTChunk(0, 0, 0, 0, 4, 0, 4));
		}, NULL },
	// An object at x = -2^31 shown: the display's source column was
	// 0 - (-2^31), a signed overflow (patch 0006).
	{ "ShownAtTheNegativeLimit", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)),
				MOVEChunk(1, 0, INT32_MIN, INT32_MIN), SHOWChunk(1) }));
		}, NULL },
	// PROM inside a delta image that replaces nothing: the empty promoted
	// buffer was never freed (patch 0013).
	{ "PromoteEmptyDelta", kImageTargets, [] {
			PNGImage image(10, 1, kPNGPalette, 8);
			image.beforeIDAT = PLTEChunk({ { 1, 2, 3 } });
			return TinyMNG(Join({ DEFIChunk(1), PNGBody(image),
				DHDRChunk(1, 1, 0), Chunk("PROM", { 6, 8, 0 }),
				IENDChunk() }));
		}, NULL },
	// CLON of a type libmng does not know made no clone, and the display
	// then used it through a null pointer (patch 0016).
	{ "CloneUnknownType", kImageTargets, [] {
			Bytes clone;
			PutUint16(clone, 1);
			PutUint16(clone, 2);
			clone.push_back(3);
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("CLON", clone) }));
		}, NULL },
	// A delta block at row 2^32 - 1: the check that the block lies inside
	// its target added in 32 bits, wrapped, and let the rows be written
	// far past the target (patch 0017).
	{ "DeltaBlockPastTheTarget", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				PNGBody(PNGImage(8, 8, kPNGRGB, 8)),
				BlockDeltaImage(4, 2, 0xFFFFFFFF) }));
		}, NULL },
	// MAGN of an object, then a delta image adding a block to it: the
	// magnified display at the delta's end took over the delta's row
	// buffer and lost it (patch 0008).
	{ "MagnifiedDeltaBlock", kImageTargets, [] {
			Bytes magnify = { 1 };
			for (uint16_t factor : { 2, 2, 2, 2, 2, 2 })
				PutUint16(magnify, factor);
			magnify.push_back(1);
			MNGHeader header;
			header.width = 8;
			header.height = 8;
			return MNGStream(header, Join({ DEFIChunk(1),
				PNGBody(PNGImage(4, 4, kPNGRGB, 8)),
				ObjectRangeChunk("MAGN", 1, 1, magnify),
				BlockDeltaImage(1, 0, 0) }));
		}, NULL },
	// BASI of 16384 x 16383 RGBA 16-bit on a 1 x 1 canvas, then a CLON of
	// it: libmng filled 2 GB and copied it, 3.9 GB resident; the memory
	// budget of so small a canvas refuses the fill.
	{ "FilledBasisCloned", kImageTargets, [] {
			Bytes basis = IHDRData(16384, 16383, 16, 6);
			for (uint16_t sample : { 0xFFFF, 0, 0, 0x4000 })
				PutUint16(basis, sample);
			basis.push_back(1);
			Bytes clone;
			PutUint16(clone, 1);
			PutUint16(clone, 2);
			clone.push_back(0);
			return TinyMNG(Join({ DEFIChunk(1), Chunk("BASI", basis),
				IENDChunk(), Chunk("CLON", clone) }));
		}, NULL },
	// PROM of an 8192 x 10240 palette object to RGBA 16-bit: 671 MB asked
	// for from some 200 bytes; refused by the memory budget.
	{ "PromotePaletteTo16Bit", kImageTargets, [] {
			Bytes define;
			PutUint16(define, 1);
			define.insert(define.end(), { 0, 1 });
			return TinyMNG(Join({ Chunk("DEFI", define),
				Chunk("IHDR", IHDRData(8192, 10240, 8, 3)),
				PLTEChunk({ { 255, 0, 0 } }),
				Chunk("IDAT", Compress(Bytes(8193, 0))), IENDChunk(),
				DHDRChunk(1, 1, 7), Chunk("PROM", { 6, 16, 0 }),
				IENDChunk() }));
		}, NULL },
	// A PNG of 20000 x 20000 RGBA 16-bit, a canvas the bitmap still makes:
	// libmng asked for 3.2 GB at once; the budget stops at 1 GB.
	{ "HugePNGHeader", kImageTargets, [] {
			Bytes header = IHDRData(20000, 20000, 16, 6);
			return Join({ PNGSignature(), Chunk("IHDR", header),
				Chunk("IDAT", Compress(Bytes(160001, 0))), IENDChunk() });
		}, NULL },
	// An RGBA image of 11136 x 11136 on a 1 x 1 canvas, from 12 KB of
	// zlib: libmng took 496 MB for an image it never shows.
	{ "LargeImageOnATinyCanvas", kImageTargets, [] {
			return TinyMNG(EmbeddedImage(11136, 11136, 8, 6,
				Bytes(12 << 20, 0)));
		}, NULL },
	// MAGN of an 8192 x 1 RGBA object by 65535 in height, shown on a 1 x 1
	// canvas: libmng made the 2 GB magnified buffer (19 s); the memory
	// budget refuses it.
	{ "MagnifyToGigabytes", kImageTargets, [] {
			Bytes magnify = { 1 };
			for (uint16_t factor : { 1, 65535, 1, 1, 65535, 65535 })
				PutUint16(magnify, factor);
			magnify.push_back(1);
			return TinyMNG(Join({ DEFIChunk(1),
				PNGBody(PNGImage(8192, 1, kPNGRGBA, 8)),
				ObjectRangeChunk("MAGN", 1, 1, magnify), SHOWChunk(1) }));
		}, NULL },
	// MAGN method 2 by 65535 of a 16-bit grey object whose samples go from
	// 0 to 65535: the interpolation's 2 * step * difference overflowed an
	// int (found by fuzzing; patch 0025).
	{ "MagnifyInterpolates16Bit", kImageTargets, [] {
			PNGImage image(5, 1, kPNGGrey, 16);
			image.generator = [](uint32_t x, uint32_t, int) {
				return (uint16_t)(x % 2 == 0 ? 0 : 65535);
			};
			Bytes magnify = { 2 };
			for (uint16_t factor : { 65535, 1, 65535, 65535, 1, 1 })
				PutUint16(magnify, factor);
			magnify.push_back(0);
			return TinyMNG(Join({ DEFIChunk(1), PNGBody(image),
				ObjectRangeChunk("MAGN", 1, 1, magnify), SHOWChunk(1) }));
		}, NULL },
	// SHOW of objects 0 to 32767: libmng's signed 16-bit walk never
	// passed the last id, and Identify hung (found by fuzzing; patch 0026).
	{ "ShowUpTo32767", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)),
				ObjectRangeChunk("SHOW", 0, 0x7FFF, { 0 }) }));
		}, NULL },
	// A MAGN of one byte, 0xFF, whose CRC (wrong, which Identify lets
	// pass) begins with 0xFF: libmng read the first id on into the CRC,
	// 65535, and hung walking to it (found by fuzzing; patch 0027).
	{ "MagnifyOfOneByte", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)),
				ChunkWithCrc("MAGN", { 0xFF }, 0xFFFFFFFF) }));
		}, NULL },
	// A 64 x 64 object shown again and again by a LOOP without delays:
	// once the work budget refused the display's row buffer, libmng
	// dropped the error and went on through every repeat (patch 0018).
	{ "ShowLoopWithoutDelay", kImageTargets, [] {
			return StoredObjectMNG(64,
				EndlessLoop(Join({ FRAMChunk(1, 0), SHOWChunk(1) })));
		}, NULL },
	// A LOOP of 2^31 - 2 around nothing: the display replayed it in full,
	// 10 s without painting or allocating (patch 0019).
	{ "EmptyLoopWhileDisplaying", kImageTargets, [] {
			return TinyMNG(EndlessLoop({}));
		}, NULL },
	// The same around a SHOW of an object moved off the canvas: nothing
	// painted, nothing allocated, and no end (patch 0019).
	{ "ShowOffTheCanvasInALoop", kImageTargets, [] {
			return StoredObjectMNG(16, Join({ MOVEChunk(1, 0, 5000, 5000),
				EndlessLoop(Join({ FRAMChunk(1, 0), SHOWChunk(1) })) }));
		}, NULL },
	// CLON renumbering object 1, the last one, to 10240: libmng linked it
	// after itself, out of the object list (a leak, found by fuzzing) and
	// into a loop of its own (patch 0024).
	{ "RenumberTheLastObject", kImageTargets, [] {
			Bytes clone;
			PutUint16(clone, 1);
			PutUint16(clone, 10240);
			clone.push_back(2);
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("CLON", clone) }));
		}, NULL },
	// A hidden object of 200 x 200 RGBA pixels magnified by 1 in a LOOP of
	// 2^31 - 2 repeats: each repeat copies the object and paints no canvas
	// row, so the playback, counting rows and waits only as its work, went
	// on for 41 s (hours for a larger object); what it allocates counts.
	{ "MagnifiedOutOfSightInALoop", kImageTargets, [] {
			Bytes magnify = { 1 };
			for (int i = 0; i < 6; i++)
				PutUint16(magnify, 1);
			magnify.push_back(1);
			return TinyMNG(Join({ HiddenDEFIChunk(1, false),
				PNGBody(PNGImage(200, 200, kPNGRGBA)),
				LOOPChunk(0, 0x7FFFFFFE), ObjectRangeChunk("MAGN", 1, 1, magnify),
				ENDLChunk(0) }));
		}, NULL },
	// TERM showing the first frame after the last play, an image, DEFI of
	// object 1 and an image: the state restore before that replay freed
	// object 1, still the current object, and the replay's first image was
	// copied into it (a use after free; patch 0030).
	{ "FirstFrameIntoADroppedObject", kImageTargets, [] {
			return TinyMNG(Join({ TERMChunk(2),
				SolidPNGBody(1, 1, FrameColour(0)), DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(1)) }));
		}, NULL },
	// The same object freed by SEEK's restore of the SAVE state, and the
	// next image stored into it (patch 0030).
	{ "ImageAfterASeek", kImageTargets, [] {
			Bytes seek;
			PutText(seek, "again");
			return TinyMNG(Join({ Chunk("SAVE", {}), DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("SEEK", seek),
				SolidPNGBody(1, 1, FrameColour(1)) }));
		}, NULL },
	// SAVE froze object 1 and its pixels, a partial CLON shared them with
	// object 2, DISC dropped object 1, and SEEK's restore found the frozen
	// pixels held by object 2 alone: it took that for an internal error
	// and left object 2 unlinked (a leak; found by fuzzing; patch 0073).
	{ "SeekAfterTheFrozenOwnerIsDiscarded", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(3, 3, FrameColour(0)), SAVEChunk(),
				CLONChunk(1, 2, 1), DISCChunk({ 1 }), SEEKChunk("") }));
		}, NULL },
	// DISC of object 1, the current object, then BASI: the basis was
	// filled into the freed object (patch 0030).
	{ "BasisIntoADiscardedObject", kImageTargets, [] {
			Bytes discard;
			PutUint16(discard, 1);
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("DISC", discard),
				BASIChunk(1, 1), IENDChunk() }));
		}, NULL },
	// DISC of every object, then an image, stored into the freed current
	// object (patch 0030).
	{ "ImageAfterDiscardingAll", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), Chunk("DISC", {}),
				SolidPNGBody(1, 1, FrameColour(1)) }));
		}, NULL },
	// MHDR, TERM showing the first frame after the last play (with its
	// delay and count fields), MEND: 82 bytes whose replay of that first
	// frame, there being none, never ended, inside one call to libmng
	// (patch 0031).
	{ "FirstFrameOfNothing", kImageTargets, [] {
			return TinyMNG(Chunk("TERM", { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
		}, NULL },
	// The same with two CLIPs after TERM, which the endless replay ran
	// through again and again (patch 0031).
	{ "FirstFrameOfClips", kImageTargets, [] {
			Bytes fields = { 0 };
			PutBytes(fields, Uint32s({ 0, 1, 0, 1 }));
			Bytes clip = ObjectRangeChunk("CLIP", 1, 1, fields);
			return TinyMNG(Join({ TERMChunk(2), clip, clip }));
		}, NULL },
	// TERM repeating nothing three times and then showing the first frame:
	// the same endless replay, after the repeats (patch 0031).
	{ "FirstFrameAfterRepeats", kImageTargets, [] {
			return TinyMNG(TERMChunk(2, 0, 3));
		}, NULL },
	// TERM repeating nothing for ever: no repeat waited, and one call to
	// libmng never returned (patch 0032).
	{ "RepeatsOfNothing", kImageTargets, [] {
			return TinyMNG(LoopForeverTERMChunk());
		}, NULL },
	// FRAM clipping the layers to left and top 2^31 - 2, then a JNG: the
	// layer's source edges, left edge plus width, overflowed a signed int
	// (patch 0033).
	{ "ClippedNearTheLimitBeforeJHDR", kImageTargets, [] {
			MNGHeader header;
			header.width = 16;
			header.height = 16;
			return MNGStream(header, Join({ NearTheLimitFRAM(),
				BuildJNG(JNGImage(16, 16, kJNGColour)).body }));
		}, NULL },
	// The same before an object shown again (patch 0033).
	{ "ClippedNearTheLimitBeforeSHOW", kImageTargets, [] {
			return StoredObjectMNG(16, Join({ NearTheLimitFRAM(),
				SHOWChunk(1) }));
		}, NULL },
	// What the playback's bounds were made for, each played for minutes, or
	// holding past the memory ceiling, before them: a loop that moves one
	// pixel on a 4000 x 4000 canvas (198 s of --frames, 1429 frames of the
	// whole canvas written);
	{ "LoopMovesOnePixelOnALargeCanvas", kImageTargets, [] {
			MNGHeader header;
			header.width = header.height = 4000;
			return MNGStream(header, Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(1)),
				EndlessLoop(Join({ FRAMChunk(1, 1), MOVEChunk(1, 1, 1, 0),
					SHOWChunk(1) })) }));
		}, NULL },
	// a 10000 x 10000 object shown again and again (past 60 s);
	{ "ShowsAHugeObjectAgainAndAgain", kImageTargets, [] {
			MNGHeader header;
			header.width = header.height = 10000;
			return MNGStream(header, Join({ DEFIChunk(1),
				BASIChunk(10000, 10000), IENDChunk(),
				EndlessLoop(Join({ FRAMChunk(1, 1), SHOWChunk(1) })) }));
		}, NULL },
	// a 4000 x 4000 object cloned 198 times (1.5 GB, refused after 2 s);
	{ "ClonesALargeObject", kImageTargets, [] {
			MNGHeader header;
			header.width = header.height = 4000;
			Bytes body = Join({ DEFIChunk(1), BASIChunk(4000, 4000),
				IENDChunk() });
			for (uint16_t clone = 2; clone < 200; clone++)
				PutBytes(body, CLONChunk(1, clone, 0));
			return MNGStream(header, body);
		}, NULL },
	// a small tile pasted over every pixel of large objects (1.6 GB);
	{ "TilesLargeObjectsWithPAST", kImageTargets, [] {
			MNGHeader header;
			header.width = header.height = 10000;
			Bytes body = Join({ DEFIChunk(1), BASIChunk(16, 16), IENDChunk() });
			PasteSource tiled;
			tiled.orientation = 8;
			tiled.boundary = { 0, 10000, 0, 10000 };
			for (uint16_t target = 2; target < 6; target++) {
				PutBytes(body, Join({ DEFIChunk(target),
					BASIChunk(10000, 10000), IENDChunk(),
					PASTChunk(target, 0, 0, 0,
						std::vector<PasteSource>{ tiled }) }));
			}
			return MNGStream(header, body);
		}, NULL },
	// and a noise tile shown 8 times down a 512 x 4096 canvas, moved a
	// pixel each frame, 10000 frames of 10 ms from 788 KB: 6.3 MB of
	// frame written for each 80 bytes read, 63 GB in all.
	{ "ShiftedNoiseTiles", kImageTargets, [] {
			MNGHeader header;
			header.width = 512;
			header.height = 4096;
			header.ticksPerSecond = 100;
			Bytes body = Join({ DEFIChunk(1), NoiseTile() });
			for (uint16_t copy = 2; copy <= 8; copy++) {
				PutBytes(body, CLONChunk(1, copy, 1, 0, 1, 0, 0,
					512 * (copy - 1)));
			}
			PutBytes(body, Join({ LOOPChunk(0, 10000), FRAMChunk(1, 1),
				::MOVEChunk(1, 8, 1, 1, 0), ::SHOWChunk(1, 8, 0),
				ENDLChunk(0) }));
			return MNGStream(header, body);
		}, NULL },
	// A progressive JPEG keeps every coefficient of its image in libjpeg's
	// own memory, which no budget counted: 1.57 GB for 10000 x 10000
	// pixels. Here 6000 x 6000 of grey, 72 MB of coefficients, past the
	// JPEG library's bound (patch 0035): refused, not decoded.
	{ "ProgressiveJNGBeyondTheCeiling", kImageTargets, [] {
			JNGImage image(6000, 6000, kJNGGrey);
			image.progressive = true;
			image.quality = 50;
			image.generator = [](uint32_t x, uint32_t y, int) {
				return (uint8_t)((x / 64 + y / 64) * 37);
			};
			return BuildJNG(image).stream;
		}, NULL },
	// A delta image of a JNG replacing a block of object 1 with JDAT, no
	// JHDR: libmng decompressed through the JPEG structures only JHDR
	// makes (a null pointer; patch 0034).
	{ "JPEGDataInADeltaImage", kImageTargets, [] {
			Bytes header;
			PutUint16(header, 1);
			header.insert(header.end(), { 2, 4 });
			for (uint32_t value : { 4u, 4u, 0u, 0u })
				PutUint32(header, value);
			MNGHeader mhdr;
			mhdr.width = 4;
			mhdr.height = 4;
			return MNGStream(mhdr, Join({ DEFIChunk(1),
				SolidPNGBody(4, 4, FrameColour(0)), Chunk("DHDR", header),
				Chunk("JDAT", BuildJNG(JNGImage(4, 4, kJNGColour)).jpeg),
				IENDChunk() }));
		}, NULL },
	// SHOW of an object DEFI made and no image filled: its layer took the
	// size of the image before, and the display read a row of that many
	// pixels from the object's row of none (a heap overflow; found by
	// fuzzing; patch 0037).
	{ "ShowAnObjectWithoutPixels", kImageTargets, [] {
			return ObjectWithoutPixelsMNG(SHOWChunk(1));
		}, NULL },
	// The same shown by SHOW's mode 6, which cycles through the objects
	// and shows the one it comes to (patch 0037).
	{ "ShowCyclingToAnObjectWithoutPixels", kImageTargets, [] {
			return ObjectWithoutPixelsMNG(::SHOWChunk(1, 1, 6));
		}, NULL },
	// nEED "CACHEOFF", then MAGN of an object: libmng made no playback
	// object for the MAGN and read its fields through a null pointer
	// (found by fuzzing; patch 0038).
	{ "MagnifyWithCachingOff", kImageTargets, [] {
			Magnification magnify;
			magnify.methodX = 4;
			magnify.methodY = 4;
			return TinyMNG(Join({ NEEDChunk({ "CACHEOFF" }), DEFIChunk(1),
				PNGBody(PNGImage(4, 3, kPNGRGBA)), MAGNChunk(magnify),
				SHOWChunk(1) }));
		}, NULL },
	// Two global iCCPs: the second replaced the first without freeing it
	// (a leak; found by fuzzing; patch 0039).
	{ "TwoGlobalProfiles", kImageTargets, [] {
			return TinyMNG(Join({
				ICCPChunk("Photoshop ICC profile", ICCProfileRGB(2.2)),
				ICCPChunk("Test profile name", TextBytes("test iccp contents")),
				SolidPNGBody(1, 1, FrameColour(0)) }));
		}, NULL },
	// A LOOP of three around a global iCCP and a frame: each replay of the
	// iCCP replaced the profile read without freeing it (patch 0039).
	{ "GlobalProfileInALoop", kImageTargets, [] {
			return TinyMNG(Join({ LOOPChunk(0, 3),
				ICCPChunk("loop", ICCProfileRGB(2.2)), FRAMChunk(1, 10),
				SolidPNGBody(1, 1, FrameColour(0)), ENDLChunk(0) }));
		}, NULL },
	// A global iCCP before SAVE, then SEEK: the restore of what SAVE kept
	// replaced the profile without freeing it (patch 0039).
	{ "GlobalProfileRestored", kImageTargets, [] {
			return TinyMNG(Join({ ICCPChunk("saved", ICCProfileRGB(2.2)),
				SAVEChunk(), SolidPNGBody(1, 1, FrameColour(0)),
				SEEKChunk("again"), SolidPNGBody(1, 1, FrameColour(1)) }));
		}, NULL },
	// An image's iCCP whose profile inflates to nothing: libmng gave it a
	// buffer of 0 bytes that nothing frees, profiles being freed by their
	// size (a leak, from a plain PNG too; patch 0039a).
	{ "EmptyImageProfile", kImageTargets, [] {
			PNGImage image(1, 1, kPNGRGB, 8);
			image.beforeIDAT = ICCPChunk("empty", {});
			return TinyMNG(PNGBody(image));
		}, NULL },
	// The same as the global profile (patch 0039a).
	{ "EmptyGlobalProfile", kImageTargets, [] {
			return TinyMNG(Join({ ICCPChunk("empty", {}),
				SolidPNGBody(1, 1, FrameColour(0)) }));
		}, NULL },
	// A LOOP of 2^31 - 2 around a PAST of one hidden 300 x 300 object over
	// another, half transparent: libmng's bound on loops without a wait
	// counted each PAST as one object, 2^19 pastes of 90000 pixels that
	// allocate two rows each (minutes; patch 0039b).
	{ "PasteInALoop", kImageTargets, [] {
			PNGImage source(300, 300, kPNGRGBA);
			source.generator = [](uint32_t, uint32_t, int) {
				return (uint16_t)128;
			};
			return TinyMNG(Join({ HiddenDEFIChunk(1, false),
				PNGBody(PNGImage(300, 300, kPNGRGBA)),
				HiddenDEFIChunk(2, false), PNGBody(source),
				EndlessLoop(PASTChunk(0, 0, 0, 0, 300, 0, 300)) }));
		}, NULL },
	// The same around a delta image adding a block of 500 x 500 pixels to
	// a hidden object (patch 0039b).
	{ "DeltaImageInALoop", kImageTargets, [] {
			PNGImage block(500, 500, kPNGRGB, 8);
			return TinyMNG(Join({ HiddenDEFIChunk(1, true), PNGBody(block),
				EndlessLoop(Join({ DHDRChunk(1, 1, 1, 500, 500, 0, 0),
					Chunk("IDAT", Compress(JoinedScanlines(block))),
					IENDChunk() })) }));
		}, NULL },
	// TERM repeating, DEFI of object 1 and an image whose header comes
	// before a MEND: the repeat at MEND dropped object 1, which the image
	// was being stored into, and its rows went into the freed object (a
	// use after free; found by fuzzing; patch 0051).
	{ "EndInsideAnImage", kImageTargets, [] {
			return ImageAroundAnEnd(DEFIChunk(1));
		}, NULL },
	// The same in object 0: the repeat emptied it, and the rows were
	// stored through its null buffer (found by fuzzing; patch 0051).
	{ "EndInsideAnImageOnTheFly", kImageTargets, [] {
			return ImageAroundAnEnd({});
		}, NULL },
	// The same inside a delta image of object 1, which its IEND then
	// applied to the freed object (found by fuzzing; patch 0051).
	{ "EndInsideADeltaImage", kImageTargets, [] {
			MNGHeader header;
			header.width = 8;
			header.height = 8;
			return MNGStream(header, Join({ TERMChunk(0, 0, 3), DEFIChunk(1),
				SolidPNGBody(8, 8, FrameColour(0)), DHDRChunk(1, 1, 7),
				PROMChunk(6, 8, 0), MENDChunk(), IENDChunk() }));
		}, NULL },
	// DEFI of object 1 and a JNG whose JPEG data a MAGN of object 1 cuts
	// in two: the MAGN, let into the JNG, showed the object magnified and
	// left the row size at its width, and the rest of the JPEG's rows were
	// copied at that size out of the JPEG library's row (a heap overflow;
	// found by fuzzing; patch 0052).
	{ "MagnifyInsideAJNG", kImageTargets, [] {
			JNGImage image(16, 16, kJNGColour);
			Bytes jpeg = BuildJNG(image).jpeg;
			Bytes::const_iterator half = jpeg.begin() + jpeg.size() / 2;
			Magnification magnify;
			magnify.x = magnify.y = 4;
			MNGHeader header;
			header.width = 16;
			header.height = 16;
			return MNGStream(header, Join({ DEFIChunk(1), JHDRChunk(image),
				Chunk("JDAT", Bytes(jpeg.cbegin(), half)), MAGNChunk(magnify),
				Chunk("JDAT", Bytes(half, jpeg.cend())), IENDChunk() }));
		}, NULL },
	// The same between a BASI of object 1, 2 x 8 pixels of 16-bit RGBA,
	// and its IDAT: the MAGN made the object 4 x 16, and the rows of 2
	// pixels were shown at that width, reading past the row (a heap
	// overflow; found by fuzzing; patch 0070).
	{ "MagnifyInsideABASI", kImageTargets, [] {
			Basis basis;
			basis.width = 2;
			basis.height = 8;
			basis.bitDepth = 16;
			PNGImage rows(basis.width, basis.height, kPNGRGBA, basis.bitDepth);
			MNGHeader header;
			header.width = 16;
			header.height = 16;
			return MNGStream(header, Join({ DEFIChunk(1), BASIChunk(basis),
				MAGNChunk(Magnification()),
				Chunk("IDAT", Compress(JoinedScanlines(rows))),
				IENDChunk() }));
		}, NULL },
	// DEFI of object 1 with no image, MAGN of it to 0 pixels across and 1
	// down, and a full CLON of it: the magnification gave the empty object
	// a block of 0 bytes, the clone copied the pointer to it, and both
	// objects freed it (a double free; found by fuzzing; patch 0053).
	{ "CloneOfAMagnifiedEmptyObject", kImageTargets, [] {
			Magnification magnify;
			magnify.methodX = 3;
			magnify.methodY = 3;
			magnify.left = 1;
			return TinyMNG(Join({ DEFIChunk(1, false), MAGNChunk(magnify),
				CLONChunk(1, 2, 0) }));
		}, NULL },
	// The same block made by a PAST into the empty object, which promotes
	// it first (found by fuzzing; patch 0053).
	{ "CloneOfAPastedEmptyObject", kImageTargets, [] {
			PasteSource missing;
			missing.sourceId = 3;
			missing.boundary = { 0, 8, 0, 8 };
			return TinyMNG(Join({ DEFIChunk(1, false),
				::PASTChunk(1, 0, 0, 0, { missing }), CLONChunk(1, 2, 0) }));
		}, NULL },
	// CLON of object 1 as object 0: the clone was linked into no list of
	// objects, and nothing freed it (a leak; found by fuzzing; patch 0054).
	{ "CloneAsObjectZero", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), CLONChunk(1, 0, 0) }));
		}, NULL },
	// The same as a partial clone, sharing object 1's pixels (patch 0054).
	{ "PartialCloneAsObjectZero", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), CLONChunk(1, 0, 1) }));
		}, NULL },
	// A JNG whose JDATs hold its progressive JPEG stream twice: the second
	// stream's header allocated the row of JPEG samples again over the
	// first (a leak; found by fuzzing; patch 0055).
	{ "TwoJPEGStreamsInAJNG", kImageTargets, [] {
			JNGImage image(16, 16, kJNGColour);
			image.progressive = true;
			Bytes jpeg = BuildJNG(image).jpeg;
			return Join({ JNGSignature(), JHDRChunk(image),
				Chunk("JDAT", jpeg), Chunk("JDAT", jpeg), IENDChunk() });
		}, NULL },
	// TERM repeating for ever around a SHOW of objects 1 to 65535, of which
	// none exists: the bound on repeats without a wait (patch 0032) counted
	// the SHOW as one object, and each of some 2^19 repeats searched the
	// list of objects 65535 times (minutes in Translate, found by fuzzing;
	// patch 0056);
	{ "ShowRangeInRepeats", kImageTargets, [] {
			return TinyMNG(Join({ LoopForeverTERMChunk(),
				::SHOWChunk(1, 0xFFFF, 0) }));
		}, NULL },
	// the same around a MOVE,
	{ "MoveRangeInRepeats", kImageTargets, [] {
			return TinyMNG(Join({ LoopForeverTERMChunk(),
				::MOVEChunk(1, 0xFFFF, 0, 0, 0) }));
		}, NULL },
	// a CLIP
	{ "ClipRangeInRepeats", kImageTargets, [] {
			return TinyMNG(Join({ LoopForeverTERMChunk(),
				CLIPChunk(1, 0xFFFF, 0, ClipEdges()) }));
		}, NULL },
	// and a MAGN of that range.
	{ "MagnifyRangeInRepeats", kImageTargets, [] {
			Magnification magnify;
			magnify.lastId = 0xFFFF;
			return TinyMNG(Join({ LoopForeverTERMChunk(),
				MAGNChunk(magnify) }));
		}, NULL },
	// DEFI of object 1 before SAVE, TERM repeating, an image, a partial
	// CLON of object 1 as object 2 and another image: each replay of an
	// image copied the playback's record over object 1's whole, its count
	// of the objects sharing it and its freezing too, so that the restore
	// at MEND freed it with object 2 while object 1 held it (a use after
	// free; found by fuzzing; patch 0059).
	{ "ImageIntoAPartialCloneInRepeats", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1), SAVEChunk(),
				TERMChunk(0, 0, 3), SolidPNGBody(2, 2, FrameColour(0)),
				CLONChunk(1, 2, 1), SolidPNGBody(2, 2, FrameColour(1)) }));
		}, NULL },
	// A delta image replacing a block 0 pixels wide of a 16-bit RGBA
	// object: its rows of no pixels were stored at an offset from the null
	// buffer of the block (undefined behaviour, found by fuzzing); the
	// chunk guard stops the DHDR.
	{ "DeltaBlockWithoutPixels", kImageTargets, [] {
			PNGImage image(8, 8, kPNGRGBA, 16);
			return TinyMNG(Join({ DEFIChunk(1), PNGBody(image),
				DHDRChunk(1, 1, 4, 0, 8, 0, 0), PNGBody(image) }));
		}, NULL },
	// DEFI of object 1, hidden, with no image, MAGN of it by method 1, and
	// a delta image promoting it to 16-bit RGBA: the magnification gave the
	// object of no pixels 6 x 3 of them with no sample depth, and the
	// promotion from that depth called a null routine for each sample
	// (found by fuzzing; patch 0060).
	{ "PromoteAMagnifiedEmptyObject", kImageTargets, [] {
			Magnification magnify;
			magnify.x = magnify.left = magnify.right = 6;
			magnify.y = magnify.top = magnify.bottom = 3;
			return TinyMNG(Join({ HiddenDEFIChunk(1, true), MAGNChunk(magnify),
				DHDRChunk(1, 1, 7), PROMChunk(kPNGRGBA, 16, 0), IENDChunk() }));
		}, NULL },
	// Object 1 at 2^31 - 1 down, and a CLON of it placed 1 further down:
	// the clone's position, the source's plus the offset, overflowed a
	// signed int (found by fuzzing; patch 0061).
	{ "CloneRelativeNearTheLimit", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1, true, 0, INT32_MAX),
				SolidPNGBody(1, 1, FrameColour(0)),
				CLONChunk(1, 2, 0, 0, 1, 1, 0, 1) }));
		}, NULL },
	// The same renumbering object 1 as 2 (patch 0061).
	{ "RenumberRelativeNearTheLimit", kImageTargets, [] {
			return TinyMNG(Join({ DEFIChunk(1, true, 0, INT32_MAX),
				SolidPNGBody(1, 1, FrameColour(0)),
				CLONChunk(1, 2, 2, 0, 1, 1, 0, 1) }));
		}, NULL },
	// A palette image of indices past its palette, hidden and then made
	// visible by SHOW without being shown, as the background image, and a
	// frame that restores the background: the background row could not be
	// retrieved, and its routine gave up with the image's row buffer in
	// place of the canvas's, both then freed as two (a double free; found
	// by fuzzing; patch 0062).
	{ "BackgroundRowOutOfThePalette", kImageTargets, [] {
			PNGImage image(8, 1, kPNGPalette, 8);
			image.beforeIDAT = PLTEChunk({ { 1, 2, 3 } });
			image.generator = [](uint32_t, uint32_t, int) {
				return (uint16_t)5;
			};
			return TinyMNG(Join({ HiddenDEFIChunk(1, true), PNGBody(image),
				BackgroundImageBACK(false), ::SHOWChunk(1, 1, 3),
				FRAMChunk(4), SolidPNGBody(1, 1, FrameColour(0)) }));
		}, NULL },
	// A LOOP without end around a global iCCP and a hidden image in object
	// 1: each replay of the image copied the playback's record over object
	// 1's and then made the record's own copies of its samples and profile,
	// and when the budget refused one of those the record kept the
	// playback's, which were then freed with both (a double free in the
	// plain build; found by fuzzing; patch 0063).
	{ "ReplayedImageCopyRefused", kImageTargets, [] {
			return TinyMNG(EndlessLoop(Join({
				ICCPChunk("loop", ICCProfileRGB(2.2)), HiddenDEFIChunk(1, true),
				SolidPNGBody(4, 4, FrameColour(0)) })));
		}, NULL },
	// evNT of two entries without mask or name and one byte more: the
	// count of bytes left went below 0 at that byte, the third entry was
	// read past the chunk with a name of some 4 GB, and the event made for
	// it was left unlinked when its name could not be had (a leak; found
	// by fuzzing; patch 0064).
	{ "EventEntryCutShort", kImageTargets, [] {
			return TinyMNG(Join({ Chunk("evNT", { 0, 0, 0, 0, 0, 0, 1 }),
				SolidPNGBody(1, 1, FrameColour(0)) }));
		}, NULL },
	// TERM repeating, DEFI of object 1 with no image, a delta image
	// promoting it, and an image into object 1: the promotion gave the
	// object of no pixels a block of 0 bytes, and each replay of the image
	// dropped the object's samples only when it had some bytes of them (a
	// leak; found by fuzzing; patch 0065).
	{ "ReplayOverAPromotedEmptyObject", kImageTargets, [] {
			return TinyMNG(Join({ TERMChunk(0, 0, 3), HiddenDEFIChunk(1, true),
				DHDRChunk(1, 1, 7), PROMChunk(kPNGRGBA, 8, 0), IENDChunk(),
				DEFIChunk(1), SolidPNGBody(1, 1, FrameColour(0)) }));
		}, NULL },
	// DEFI of object 1, abstract, a JHDR of 12-bit grey with no JPEG data,
	// and a PAST into object 1: PAST promoted the target to RGBA of its own
	// depth, 12, whose samples the promotion sized at 8 bits and wrote at
	// 16 (a heap overflow; found by fuzzing; patch 0066).
	{ "PasteIntoA12BitJNG", kImageTargets, [] {
			Bytes header;
			PutUint32(header, 8);
			PutUint32(header, 8);
			header.insert(header.end(), { kJNGGrey, 12, 8, 0, 0, 0, 0, 0 });
			PasteSource missing;
			missing.sourceId = 3;
			missing.boundary = { 0, 8, 0, 8 };
			return TinyMNG(Join({ DEFIChunk(1, false), Chunk("JHDR", header),
				IENDChunk(), ::PASTChunk(1, 0, 0, 0, { missing }) }));
		}, NULL },
	// A global iCCP of an empty profile, an image in object 1 and a delta
	// image of it with no change: the delta's profile, there but of no
	// bytes and no buffer (patch 0039a), was copied onto object 1 from a
	// null pointer (found by fuzzing; patch 0067).
	{ "EmptyProfileInADeltaImage", kImageTargets, [] {
			return TinyMNG(Join({ ICCPChunk("empty", {}), DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), DHDRChunk(1, 1, 7),
				IENDChunk() }));
		}, NULL },
	// evNT, SAVE, two SEEKs, a LOOP of three, an 8-bit grey image and a
	// 16-bit one: the second SEEK froze the display, which then replayed
	// the loop one object for each chunk read, so that the replay of the
	// 8-bit image gave object 0 its samples between the 16-bit image's
	// IHDR and its IDAT, whose rows overran them (a heap overflow; found
	// by fuzzing; patch 0068).
	{ "ReplayWhileAnImageIsRead", kImageTargets, [] {
			MNGHeader header;
			header.width = header.height = 4;
			return MNGStream(header, Join({ Chunk("evNT", { 3, 0, 'n' }),
				SAVEChunk(), SEEKChunk("a"), SEEKChunk("b"), LOOPChunk(0, 3),
				ENDLChunk(0), PNGBody(PNGImage(4, 4, kPNGGrey, 8)),
				PNGBody(PNGImage(4, 4, kPNGGrey, 16)) }));
		}, NULL },
	// A LOOP of some 2^31 iterations, each a FRAM with a delay and a SHOW
	// of objects 1 to 65535, object 1 alone there: each wait followed
	// 65535 searches of the object list that the playback's work did not
	// count, and --frames ran to the host's limit of processor time (68 s;
	// found by fuzzing, with loops inside a TERM on a 400 x 400 canvas,
	// 3.7 s; patch 0069 and the playback's count of them).
	{ "ShowEveryIdBeforeEachWait", kImageTargets, [] {
			MNGHeader header;
			header.width = header.height = 16;
			return MNGStream(header, Join({ DEFIChunk(1),
				SolidPNGBody(1, 1, FrameColour(0)), LOOPChunk(0, 0x7FFFFFFE),
				FRAMChunk(1, 1), ::SHOWChunk(1, 0xFFFF, 0), ENDLChunk(0) }));
		}, NULL },
	// A hidden 200 x 200 object of 16-bit RGBA interpolated by 1 in a LOOP
	// of 2^31 - 2 repeats: each repeat paints nothing and allocates the
	// object again, filling it through the 16-bit routines, which cost far
	// more than the unit for 8 bytes allocated the playback charged (0.5 s
	// a playback, and --frames and the animated PNG play twice; found by
	// fuzzing as 5 x 4 objects interpolated in a loop, 1.2 s a playback).
	// A byte allocated now costs a unit.
	{ "InterpolatedSixteenBitsOutOfSightInALoop", kImageTargets, [] {
			Magnification byOne;
			byOne.methodX = byOne.methodY = 2;
			byOne.x = byOne.y = 1;
			byOne.left = byOne.right = byOne.top = byOne.bottom = 1;
			return TinyMNG(Join({ HiddenDEFIChunk(1, false),
				PNGBody(PNGImage(200, 200, kPNGRGBA, 16)),
				EndlessLoop(MAGNChunk(byOne)) }));
		}, NULL },
	// As the fuzz finds had it: a 5 x 4 image of 16-bit RGBA whose
	// samples differ, stored in object 1, magnified by interpolation and
	// shown in each repeat of a LOOP of 2^31 - 2 on a 1 x 1 canvas. Each
	// interpolated sample is a division, and the image made was charged
	// only as its block, a unit a byte (1.1 s a playback with a unit for
	// 8 bytes, 0.6 s with one a byte, 0.26 s with the bytes magnified
	// charged too; patch 0072).
	{ "InterpolatedSixteenBitsInALoop", kImageTargets, [] {
			PNGImage image(5, 4, kPNGRGBA, 16);
			image.generator = [](uint32_t x, uint32_t y, int channel) {
				return (uint16_t)(x * 40503u + y * 21011u + channel * 9973u);
			};
			Magnification interpolated;
			interpolated.methodX = interpolated.methodY = 2;
			interpolated.x = 3;
			interpolated.y = 2;
			interpolated.left = 1;
			interpolated.right = 4;
			interpolated.top = 2;
			interpolated.bottom = 5;
			return TinyMNG(EndlessLoop(Join({ DEFIChunk(1), PNGBody(image),
				MAGNChunk(interpolated), ::SHOWChunk(1, 1, 0) })));
		}, NULL },
	// Two 16 x 16 frames of 1 ms in a LOOP of 2^31 - 2 after 16 KB of
	// text: the text raised the frame bound to 12000, each frame handed
	// on cost 2 units a pixel of the work, and --frames wrote 12000 files
	// (2.3 s; found by fuzzing as thousands of small frames, 2 s). Handing
	// on a frame costs at least kMinYieldWork, whatever its size.
	{ "TinyFramesAfterText", kImageTargets, [] {
			return TinyFramesLoopedAfter(
				TEXTChunk("Comment", std::string(16384, 'x')));
		}, NULL },
	// The same frames without the text: 10000 of them, the frame bound
	// for a small file, written in 1.3 to 4.3 s. The bound is now 3000.
	{ "TinyFramesLooped", kImageTargets, [] {
			return TinyFramesLoopedAfter({});
		}, NULL },
};

}	// namespace


const std::vector<Regression>& Regressions()
{
	static const std::vector<Regression> table(std::begin(kRegressions),
		std::end(kRegressions));
	return table;
}


const std::vector<Regression>& ImageRegressions()
{
	static const std::vector<Regression> table = [] {
		std::vector<Regression> images;
		for (const Regression& regression : Regressions()) {
			if (regression.target == kImageTargets)
				images.push_back(regression);
		}
		return images;
	}();
	return table;
}


std::string RegressionPath(const char* file)
{
	return std::string(KAVIRON_REGRESSIONS_DIR) + "/" + file;
}


Bytes RegressionInput(const Regression& regression)
{
	if (regression.build != NULL)
		return regression.build();
	return ReadFileBytes(RegressionPath(regression.file));
}
