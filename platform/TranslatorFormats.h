// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _TRANSLATOR_FORMATS_H
#define _TRANSLATOR_FORMATS_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <stddef.h>

enum {
	B_TRANSLATOR_BITMAP = 0x62697473	// 'bits'
};

// The header of the bitmap stream; every field is stored big-endian and
// the pixels follow it.
struct TranslatorBitmap {
	uint32 magic;
	BRect bounds;
	uint32 rowBytes;
	color_space colors;
	uint32 dataSize;
};

static_assert(offsetof(TranslatorBitmap, bounds) == 4, "");
static_assert(offsetof(TranslatorBitmap, rowBytes) == 20, "");
static_assert(offsetof(TranslatorBitmap, colors) == 24, "");
static_assert(offsetof(TranslatorBitmap, dataSize) == 28, "");
static_assert(sizeof(TranslatorBitmap) == 32, "");

#endif
