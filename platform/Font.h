// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63

typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// Which properties BView::SetFont copies from the font it is given.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_FALSE_BOLD_WIDTH = 0x00000100,
	B_FONT_ALL = 0x000001FF
};

enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040
};

enum {
	B_CHAR_SPACING = 0,
	B_STRING_SPACING = 1,
	B_BITMAP_SPACING = 2,
	B_FIXED_SPACING = 3
};

enum {
	B_UNICODE_UTF8 = 0
};

struct font_height {
	float ascent;
	float descent;
	float leading;
};

// A font as a set of properties. There are no glyphs on Linux, so the
// metrics follow one simple model, the same for every family:
// - every character (every UTF-8 code point) advances half the size, and a
//   twelfth of the size more in a bold face: 6 and 7 pixels at 12 points;
// - the ascent is three quarters of the size, the descent one quarter, and
//   there is no leading: a 12-point line is 12 pixels high.
// be_plain_font is "Sans" "Regular" at 12 points, be_bold_font "Sans"
// "Bold" at 12 points, be_fixed_font "Mono" "Regular" at 12 points.
class BFont {
public:
							BFont();
							BFont(const BFont* font);
							BFont(const BFont& font) = default;
			BFont&			operator=(const BFont& font) = default;

	// Copies the properties that mask names from font.
			void			SetTo(const BFont& font, uint32 mask = B_FONT_ALL);

			status_t		SetFamilyAndStyle(const font_family family,
								const font_style style);
			void			GetFamilyAndStyle(font_family* family,
								font_style* style) const;
			void			SetSize(float size);
			float			Size() const;
			void			SetShear(float shear);
			float			Shear() const;
			void			SetRotation(float rotation);
			float			Rotation() const;
			void			SetSpacing(uint8 spacing);
			uint8			Spacing() const;
			void			SetEncoding(uint8 encoding);
			uint8			Encoding() const;
			void			SetFace(uint16 face);
			uint16			Face() const;
			void			SetFlags(uint32 flags);
			uint32			Flags() const;
			void			SetFalseBoldWidth(float width);
			float			FalseBoldWidth() const;

	// Bold when the face says so.
			bool			IsBold() const;
			float			StringWidth(const char* string) const;
			void			GetHeight(font_height* height) const;

			bool			operator==(const BFont& other) const;
			bool			operator!=(const BFont& other) const;

private:
			font_family		fFamily;
			font_style		fStyle;
			float			fSize;
			float			fShear;
			float			fRotation;
			float			fFalseBoldWidth;
			uint32			fFlags;
			uint16			fFace;
			uint8			fSpacing;
			uint8			fEncoding;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
