// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PngForm.h"

#include <string.h>

#include <algorithm>
#include <bitset>
#include <functional>
#include <system_error>
#include <thread>

namespace {

const size_t kMaxPaletteEntries = 256;
// Twice the most colours counted, so that probing stays short.
const size_t kColourSlots = 1024;

inline CanvasPixel PixelAt(const uint8* bytes)
{
	return (CanvasPixel)bytes[0] | (CanvasPixel)bytes[1] << 8
		| (CanvasPixel)bytes[2] << 16 | (CanvasPixel)bytes[3] << 24;
}

inline uint8 Blue(CanvasPixel pixel) { return pixel & 0xFF; }
inline uint8 Green(CanvasPixel pixel) { return (pixel >> 8) & 0xFF; }
inline uint8 Red(CanvasPixel pixel) { return (pixel >> 16) & 0xFF; }
inline uint8 Alpha(CanvasPixel pixel) { return pixel >> 24; }

inline size_t Slot(CanvasPixel pixel)
{
	return (pixel * 2654435761u) >> 22;
}

// The distinct pixels of a picture, as long as there are at most 256.
class ColourSet {
public:
	ColourSet() : fUsed(kColourSlots, false), fKeys(kColourSlots) {}

	// False once a 257th colour was seen; the set then stops counting.
	bool Add(CanvasPixel pixel)
	{
		size_t slot = Slot(pixel);
		while (fUsed[slot]) {
			if (fKeys[slot] == pixel)
				return true;
			slot = (slot + 1) % kColourSlots;
		}
		if (fColours.size() == kMaxPaletteEntries)
			return false;
		fUsed[slot] = true;
		fKeys[slot] = pixel;
		fColours.push_back(pixel);
		return true;
	}

	const std::vector<CanvasPixel>& Colours() const { return fColours; }

private:
	std::vector<bool> fUsed;
	std::vector<CanvasPixel> fKeys;
	std::vector<CanvasPixel> fColours;
};

// The lowest depth of 1, 2, 4 and 8 at which every grey value of the set
// is exact (the depth's values scaled up to 8 bits by bit replication).
uint8 GreyDepth(const std::bitset<256>& values)
{
	for (uint8 depth : { 1, 2, 4 }) {
		int step = 255 / ((1 << depth) - 1);
		bool exact = true;
		for (int value = 0; value < 256 && exact; value++) {
			if (values[value] && value % step != 0)
				exact = false;
		}
		if (exact)
			return depth;
	}
	return 8;
}

uint8 PaletteDepth(size_t entries)
{
	if (entries <= 2)
		return 1;
	if (entries <= 4)
		return 2;
	if (entries <= 16)
		return 4;
	return 8;
}

int BitsPerPixel(uint8 colourType, uint8 bitDepth)
{
	switch (colourType) {
		case kPngGrey:
		case kPngPalette:
			return bitDepth;
		case kPngGreyAlpha:
			return 2 * bitDepth;
		case kPngRGB:
			return 3 * bitDepth;
		default:
			return 4 * bitDepth;
	}
}

// What one pass over the pixels finds out.
struct Survey {
	bool opaque = true;
	bool grey = true;
	bool counted = true;		// colours holds every colour
	bool binaryAlpha = true;	// alpha only 0 and 255
	bool sawTransparent = false;
	bool oneTransparent = true;	// all alpha-0 pixels are one colour
	CanvasPixel transparent = 0;
	std::bitset<256> greyValues;
	std::bitset<256> opaqueGreyValues;
	ColourSet colours;
};

// Looks at the rows from first to end.
void Look(const BitmapStream& stream, int32 first, int32 end, Survey* survey)
{
	for (int32 y = first; y < end; y++) {
		const uint8* row = stream.pixels + (size_t)y * stream.rowBytes;
		for (int32 x = 0; x < stream.width; x++) {
			CanvasPixel pixel = PixelAt(row + 4 * x);
			uint8 alpha = Alpha(pixel);
			if (alpha != 255) {
				survey->opaque = false;
				if (alpha != 0) {
					survey->binaryAlpha = false;
				} else if (!survey->sawTransparent) {
					survey->sawTransparent = true;
					survey->transparent = pixel;
				} else if (pixel != survey->transparent) {
					survey->oneTransparent = false;
				}
			}
			if (survey->grey) {
				uint8 red = Red(pixel);
				if (red != Green(pixel) || red != Blue(pixel)) {
					survey->grey = false;
				} else {
					survey->greyValues.set(red);
					if (alpha == 255)
						survey->opaqueGreyValues.set(red);
				}
			}
			if (survey->counted && !survey->colours.Add(pixel))
				survey->counted = false;
		}
	}
}

// What two surveys of parts of a picture say of the whole.
void Merge(const Survey& part, Survey* whole)
{
	whole->opaque = whole->opaque && part.opaque;
	whole->grey = whole->grey && part.grey;
	whole->binaryAlpha = whole->binaryAlpha && part.binaryAlpha;
	whole->oneTransparent = whole->oneTransparent && part.oneTransparent;
	if (part.sawTransparent) {
		if (whole->sawTransparent && whole->transparent != part.transparent)
			whole->oneTransparent = false;
		if (!whole->sawTransparent)
			whole->transparent = part.transparent;
		whole->sawTransparent = true;
	}
	whole->greyValues |= part.greyValues;
	whole->opaqueGreyValues |= part.opaqueGreyValues;
	whole->counted = whole->counted && part.counted;
	for (size_t i = 0; i < part.colours.Colours().size() && whole->counted; i++)
		whole->counted = whole->colours.Add(part.colours.Colours()[i]);
}

// Looks at the whole picture, in parts on several threads when it is
// large; the parts' findings are merged in order.
void Look(const BitmapStream& stream, int threads, Survey* survey)
{
	const int64 kPixelsAPart = 512 * 1024;
	int64 pixels = (int64)stream.width * stream.height;
	int parts = (int)std::min<int64>(std::max(threads, 1),
		std::min<int64>(stream.height, (pixels + kPixelsAPart - 1)
			/ kPixelsAPart));
	if (parts <= 1) {
		Look(stream, 0, stream.height, survey);
		return;
	}
	std::vector<Survey> surveys(parts);
	auto look = [&](int part) {
		Look(stream, (int32)((int64)stream.height * part / parts),
			(int32)((int64)stream.height * (part + 1) / parts), &surveys[part]);
	};
	std::vector<std::thread> lookers;
	for (int part = 1; part < parts; part++) {
		try {
			lookers.emplace_back(look, part);
		} catch (const std::system_error&) {
			look(part);
		}
	}
	look(0);
	for (std::thread& looker : lookers)
		looker.join();
	*survey = surveys[0];
	for (int part = 1; part < parts; part++)
		Merge(surveys[part], survey);
}

// Whether an opaque pixel has the colour of the transparent ones.
bool OpaqueOfColour(const BitmapStream& stream, CanvasPixel transparent)
{
	CanvasPixel opaque = transparent | 0xFF000000u;
	for (int32 y = 0; y < stream.height; y++) {
		const uint8* row = stream.pixels + (size_t)y * stream.rowBytes;
		for (int32 x = 0; x < stream.width; x++) {
			if (PixelAt(row + 4 * x) == opaque)
				return true;
		}
	}
	return false;
}

}	// namespace


namespace {

// The form for what the survey found; opaqueOfColour tells, for a survey
// that stopped counting colours, whether an opaque pixel has the colour
// of the transparent ones.
PngForm FormOf(const Survey& survey,
	const std::function<bool(CanvasPixel transparent)>& opaqueOfColour)
{
	// A colour key: every pixel opaque but the transparent ones, which all
	// share a colour that no opaque pixel has.
	bool keyed = !survey.opaque && survey.binaryAlpha && survey.oneTransparent;
	if (keyed && survey.grey) {
		keyed = !survey.opaqueGreyValues[Red(survey.transparent)];
	} else if (keyed) {
		keyed = survey.counted
			? std::find(survey.colours.Colours().begin(),
				survey.colours.Colours().end(),
				survey.transparent | 0xFF000000u)
					== survey.colours.Colours().end()
			: !opaqueOfColour(survey.transparent);
	}

	PngForm form;
	if (survey.grey) {
		if (survey.opaque || keyed) {
			form.colourType = kPngGrey;
			form.bitDepth = GreyDepth(survey.greyValues);
		} else {
			form.colourType = kPngGreyAlpha;
		}
	} else {
		form.colourType = survey.opaque || keyed ? kPngRGB : kPngRGBA;
	}
	form.hasKey = keyed && form.colourType != kPngGreyAlpha;
	if (form.hasKey) {
		int scale = 255 / ((1 << form.bitDepth) - 1);
		form.key[0] = Red(survey.transparent) / scale;
		if (form.colourType == kPngRGB) {
			form.key[1] = Green(survey.transparent);
			form.key[2] = Blue(survey.transparent);
		}
	}

	const std::vector<CanvasPixel>& colours = survey.colours.Colours();
	if (survey.counted && PaletteDepth(colours.size())
			< BitsPerPixel(form.colourType, form.bitDepth)) {
		form = PngForm();
		form.colourType = kPngPalette;
		form.bitDepth = PaletteDepth(colours.size());
		form.palette = colours;
		// Translucent entries first, then in colour order, which keeps
		// neighbouring shades on neighbouring indices.
		std::sort(form.palette.begin(), form.palette.end(),
			[](CanvasPixel a, CanvasPixel b) {
				bool aOpaque = Alpha(a) == 255, bOpaque = Alpha(b) == 255;
				if (aOpaque != bOpaque)
					return bOpaque;
				return (a & 0xFFFFFF) != (b & 0xFFFFFF)
					? (a & 0xFFFFFF) < (b & 0xFFFFFF) : a < b;
			});
		form.translucentEntries = std::count_if(form.palette.begin(),
			form.palette.end(), [](CanvasPixel c) { return Alpha(c) != 255; });
	}
	return form;
}

}	// namespace


PngForm ChoosePngForm(const BitmapStream& stream, int threads)
{
	Survey survey;
	Look(stream, threads, &survey);
	return FormOf(survey, [&stream](CanvasPixel transparent) {
		return OpaqueOfColour(stream, transparent);
	});
}


// What the survey of several pictures holds: the findings so far and,
// once the colours are too many to count while a colour key may still do,
// every opaque colour seen, one bit per red-green-blue value.
struct PngFormSurvey::Findings {
	Survey survey;
	bool started = false;
	std::vector<uint64> opaqueColours;

	void NoteOpaque(CanvasPixel pixel)
	{
		uint32 colour = pixel & 0xFFFFFF;
		opaqueColours[colour >> 6] |= (uint64)1 << (colour & 63);
	}
};

PngFormSurvey::PngFormSurvey()
	:
	fFindings(new Findings)
{
}

PngFormSurvey::~PngFormSurvey()
{
}

void PngFormSurvey::Add(const BitmapStream& stream, int threads)
{
	Survey part;
	Look(stream, threads, &part);
	Survey& whole = fFindings->survey;
	if (!fFindings->started) {
		whole = part;
		fFindings->started = true;
	} else
		Merge(part, &whole);

	bool keyPossible = !whole.grey && whole.binaryAlpha
		&& whole.oneTransparent;
	if (whole.counted || !keyPossible)
		return;
	if (fFindings->opaqueColours.empty()) {
		// Before this picture the colours were all counted, or all grey.
		fFindings->opaqueColours.assign((1 << 24) / 64, 0);
		for (CanvasPixel colour : whole.colours.Colours()) {
			if (Alpha(colour) == 255)
				fFindings->NoteOpaque(colour);
		}
		for (uint32 grey = 0; grey < 256; grey++) {
			if (whole.opaqueGreyValues[grey])
				fFindings->NoteOpaque(grey * 0x010101u);
		}
	}
	for (int32 y = 0; y < stream.height; y++) {
		const uint8* row = stream.pixels + (size_t)y * stream.rowBytes;
		for (int32 x = 0; x < stream.width; x++) {
			CanvasPixel pixel = PixelAt(row + 4 * x);
			if (Alpha(pixel) == 255)
				fFindings->NoteOpaque(pixel);
		}
	}
}

PngForm PngFormSurvey::Form() const
{
	const Findings& findings = *fFindings;
	return FormOf(findings.survey, [&findings](CanvasPixel transparent) {
		uint32 colour = transparent & 0xFFFFFF;
		return findings.opaqueColours.empty()
			|| (findings.opaqueColours[colour >> 6] >> (colour & 63) & 1) != 0;
	});
}

size_t PngRowLength(const PngForm& form, int32 width)
{
	return ((size_t)width * BitsPerPixel(form.colourType, form.bitDepth) + 7)
		/ 8;
}

int PngPixelBytes(const PngForm& form)
{
	return std::max(1, BitsPerPixel(form.colourType, form.bitDepth) / 8);
}


PngRowPacker::PngRowPacker(const BitmapStream& stream, const PngForm& form)
	:
	fStream(stream),
	fForm(form),
	fRowLength(PngRowLength(form, stream.width))
{
	if (form.colourType != kPngPalette)
		return;
	fKeys.resize(kColourSlots);
	fIndices.assign(kColourSlots, -1);
	for (size_t i = 0; i < form.palette.size(); i++) {
		size_t slot = Slot(form.palette[i]);
		while (fIndices[slot] >= 0)
			slot = (slot + 1) % kColourSlots;
		fKeys[slot] = form.palette[i];
		fIndices[slot] = (int16)i;
	}
}

uint8 PngRowPacker::_PaletteIndex(CanvasPixel pixel) const
{
	size_t slot = Slot(pixel);
	while (fIndices[slot] >= 0 && fKeys[slot] != pixel)
		slot = (slot + 1) % kColourSlots;
	return (uint8)fIndices[slot];
}

void PngRowPacker::Pack(int32 y, uint8* out) const
{
	const uint8* row = fStream.pixels + (size_t)y * fStream.rowBytes;
	int32 width = fStream.width;
	switch (fForm.colourType) {
		case kPngRGBA:
			for (int32 x = 0; x < width; x++, row += 4, out += 4) {
				out[0] = row[2];
				out[1] = row[1];
				out[2] = row[0];
				out[3] = row[3];
			}
			return;
		case kPngRGB:
			for (int32 x = 0; x < width; x++, row += 4, out += 3) {
				out[0] = row[2];
				out[1] = row[1];
				out[2] = row[0];
			}
			return;
		case kPngGreyAlpha:
			for (int32 x = 0; x < width; x++, row += 4, out += 2) {
				out[0] = row[0];
				out[1] = row[3];
			}
			return;
		default:
			break;
	}

	int depth = fForm.bitDepth;
	if (depth == 8) {
		if (fForm.colourType == kPngGrey) {
			for (int32 x = 0; x < width; x++)
				out[x] = row[4 * x];
		} else {
			for (int32 x = 0; x < width; x++)
				out[x] = _PaletteIndex(PixelAt(row + 4 * x));
		}
		return;
	}

	// Below 8 bits: pixels packed from the high bits down.
	int scale = 255 / ((1 << depth) - 1);
	int perByte = 8 / depth;
	memset(out, 0, fRowLength);
	for (int32 x = 0; x < width; x++) {
		uint8 value = fForm.colourType == kPngGrey ? row[4 * x] / scale
			: _PaletteIndex(PixelAt(row + 4 * x));
		int shift = 8 - depth * (x % perByte + 1);
		out[x / perByte] |= (uint8)(value << shift);
	}
}
