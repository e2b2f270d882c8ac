// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PNG_FORM_H
#define PNG_FORM_H

// The smallest lossless PNG colour type and bit depth for a canvas, and
// the canvas's rows packed into that form.

#include "BitmapStream.h"

#include <memory>
#include <vector>

// PNG colour types.
enum {
	kPngGrey = 0,
	kPngRGB = 2,
	kPngPalette = 3,
	kPngGreyAlpha = 4,
	kPngRGBA = 6
};

// A canvas pixel as it lies in memory: blue, green, red, alpha bytes read
// as one little-endian word.
typedef uint32 CanvasPixel;

struct PngForm {
	uint8 colourType = kPngRGBA;
	uint8 bitDepth = 8;
	// Palette entries, those that are not opaque first, so that tRNS
	// stays short.
	std::vector<CanvasPixel> palette;
	size_t translucentEntries = 0;
	// For grey and RGB: the one colour that stands for every fully
	// transparent pixel (tRNS), in the picture's samples at bitDepth.
	bool hasKey = false;
	uint16 key[3] = { 0, 0, 0 };
};

// Looks at every pixel once (twice when a colour key may do) and picks
// the form with the fewest bits a pixel that gives back every pixel
// exactly: no alpha when all are opaque, one transparent colour as a
// tRNS key when alpha is only 0 and 255 and the transparent pixels share
// one colour of their own, grey when red, green and blue agree, the lowest
// grey depth every value allows, a palette when there are at most 256
// colours and it takes fewer bits. A large picture is looked at in parts
// on up to threads threads; the form never depends on their number.
PngForm ChoosePngForm(const BitmapStream& stream, int threads = 1);

// The same choice over several pictures (the frames of an animation, or
// the parts of them that change): one form that gives back every pixel of
// each exactly.
class PngFormSurvey {
public:
							PngFormSurvey();
							~PngFormSurvey();

			void			Add(const BitmapStream& stream, int threads = 1);
	// The form for all pictures added; for none, the form of no pixels.
			PngForm			Form() const;

private:
			struct Findings;
			std::unique_ptr<Findings> fFindings;
};

// Bytes of one packed row, without the filter byte.
size_t PngRowLength(const PngForm& form, int32 width);

// Whole pixels of the row's bytes: what filtering steps back by (1 for
// depths below 8).
int PngPixelBytes(const PngForm& form);

// Packs the canvas's rows into the form. Any number of threads may use
// one packer at once.
class PngRowPacker {
public:
							PngRowPacker(const BitmapStream& stream,
								const PngForm& form);

			const PngForm&	Form() const { return fForm; }
			int32			Height() const { return fStream.height; }
			size_t			RowLength() const { return fRowLength; }

	// Writes row y, RowLength() bytes, to out.
			void			Pack(int32 y, uint8* out) const;

private:
			uint8			_PaletteIndex(CanvasPixel pixel) const;

			const BitmapStream& fStream;
			const PngForm&	fForm;
			size_t			fRowLength;
			// Palette lookup: open addressing on the pixel's word.
			std::vector<CanvasPixel> fKeys;
			std::vector<int16> fIndices;
};

#endif
