// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Font.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

// Keeps a font as plain property values and works out text metrics from them by arithmetic. The
// setters store what they are given without checking it, and SetTo copies just the properties a
// mask selects. Width and height depend on the size, and width also on the bold bit of the face;
// the family and style names play no part. The three standard fonts are ordinary objects of this
// kind, reached through global pointers.
static const float kDefaultSize = 12.0f;

namespace {

// Sets the names and the face together, because SetFamilyAndStyle does not touch the face: the
// style "Bold" alone would not widen the text.
struct StandardFont : BFont {
	StandardFont(const char* family, const char* style, uint16 face)
	{
		SetFamilyAndStyle(family, style);
		SetFace(face);
	}
};

const StandardFont sPlainFont("Sans", "Regular", B_REGULAR_FACE);
const StandardFont sBoldFont("Sans", "Bold", B_BOLD_FACE);
const StandardFont sFixedFont("Mono", "Regular", B_REGULAR_FACE);

}	// namespace

// These hold addresses fixed before any constructor runs, so they are never NULL during start-up,
// though the fonts behind them may not be built yet.
const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

BFont::BFont()
	:
	fSize(kDefaultSize),
	fShear(90.0f),
	fRotation(0.0f),
	fFalseBoldWidth(0.0f),
	fFlags(0),
	fFace(B_REGULAR_FACE),
	fSpacing(B_BITMAP_SPACING),
	fEncoding(B_UNICODE_UTF8)
{
	// Set here rather than copied from be_plain_font: a font may be made
	// before the standard ones are.
	snprintf(fFamily, sizeof(fFamily), "%s", "Sans");
	snprintf(fStyle, sizeof(fStyle), "%s", "Regular");
}

BFont::BFont(const BFont* font)
	:
	BFont()
{
	// For NULL the defaults set by the delegated constructor remain.
	if (font != NULL)
		*this = *font;
}

void BFont::SetTo(const BFont& font, uint32 mask)
{
	// Family and style share one bit and are copied as a pair. A mask of 0x42, for instance, is
	// B_FONT_SIZE and B_FONT_FACE, and leaves all else as it was.
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		memcpy(fFamily, font.fFamily, sizeof(fFamily));
		memcpy(fStyle, font.fStyle, sizeof(fStyle));
	}
	if ((mask & B_FONT_SIZE) != 0)
		fSize = font.fSize;
	if ((mask & B_FONT_SHEAR) != 0)
		fShear = font.fShear;
	if ((mask & B_FONT_ROTATION) != 0)
		fRotation = font.fRotation;
	if ((mask & B_FONT_SPACING) != 0)
		fSpacing = font.fSpacing;
	if ((mask & B_FONT_ENCODING) != 0)
		fEncoding = font.fEncoding;
	if ((mask & B_FONT_FACE) != 0)
		fFace = font.fFace;
	if ((mask & B_FONT_FLAGS) != 0)
		fFlags = font.fFlags;
	if ((mask & B_FONT_FALSE_BOLD_WIDTH) != 0)
		fFalseBoldWidth = font.fFalseBoldWidth;
}

status_t BFont::SetFamilyAndStyle(const font_family family,
	const font_style style)
{
	// A NULL name keeps the current one. A name longer than 63 bytes is cut to fit, with its
	// terminator.
	if (family != NULL)
		snprintf(fFamily, sizeof(fFamily), "%s", family);
	if (style != NULL)
		snprintf(fStyle, sizeof(fStyle), "%s", style);
	return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != NULL)
		memcpy(*family, fFamily, sizeof(fFamily));
	if (style != NULL)
		memcpy(*style, fStyle, sizeof(fStyle));
}

void BFont::SetSize(float size)
{
	fSize = size;
}

float BFont::Size() const
{
	return fSize;
}

void BFont::SetShear(float shear)
{
	fShear = shear;
}

float BFont::Shear() const
{
	return fShear;
}

void BFont::SetRotation(float rotation)
{
	fRotation = rotation;
}

float BFont::Rotation() const
{
	return fRotation;
}

void BFont::SetSpacing(uint8 spacing)
{
	fSpacing = spacing;
}

uint8 BFont::Spacing() const
{
	return fSpacing;
}

void BFont::SetEncoding(uint8 encoding)
{
	fEncoding = encoding;
}

uint8 BFont::Encoding() const
{
	return fEncoding;
}

void BFont::SetFace(uint16 face)
{
	fFace = face;
}

uint16 BFont::Face() const
{
	return fFace;
}

void BFont::SetFlags(uint32 flags)
{
	fFlags = flags;
}

uint32 BFont::Flags() const
{
	return fFlags;
}

void BFont::SetFalseBoldWidth(float width)
{
	fFalseBoldWidth = width;
}

float BFont::FalseBoldWidth() const
{
	return fFalseBoldWidth;
}

bool BFont::IsBold() const
{
	return (fFace & B_BOLD_FACE) != 0;
}

float BFont::StringWidth(const char* string) const
{
	if (string == NULL)
		return 0;
	size_t characters = 0;
	for (const unsigned char* c = (const unsigned char*)string; *c != '\0';
			c++) {
		// Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: in C3 A9, C3
		// counts and A9 does not, giving one character.
		if ((*c & 0xC0) != 0x80)
			characters++;
	}
	// At size 24 a character advances 12, or 14 in bold, so three bold characters are 42 wide.
	float advance = fSize / 2;
	if (IsBold())
		advance += fSize / 12;
	return characters * advance;
}

void BFont::GetHeight(font_height* height) const
{
	// Ascent and descent add up to the size: 18 and 6 at size 24.
	height->ascent = fSize * 3 / 4;
	height->descent = fSize / 4;
	height->leading = 0;
}

bool BFont::operator==(const BFont& other) const
{
	// strcmp stops at the terminator, which matters because a shorter name leaves bytes of the
	// older one behind it. Sizes and angles must match exactly.
	return strcmp(fFamily, other.fFamily) == 0
		&& strcmp(fStyle, other.fStyle) == 0 && fSize == other.fSize
		&& fShear == other.fShear && fRotation == other.fRotation
		&& fFalseBoldWidth == other.fFalseBoldWidth && fFlags == other.fFlags
		&& fFace == other.fFace && fSpacing == other.fSpacing
		&& fEncoding == other.fEncoding;
}

bool BFont::operator!=(const BFont& other) const
{
	return !(*this == other);
}
