// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

typedef struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;
} rgb_color;

typedef enum {
	B_NO_COLOR_SPACE = 0x0000,

	// Little-endian layouts: B_RGB32 and B_RGBA32 keep blue, green, red and
	// alpha (or padding) bytes in that memory order.
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_RGBA15 = 0x2010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001,

	B_RGB32_BIG = 0x1008,
	B_RGBA32_BIG = 0x3008,
	B_RGB24_BIG = 0x1003,
	B_RGB16_BIG = 0x1005,
	B_RGB15_BIG = 0x1010,
	B_RGBA15_BIG = 0x3010
} color_space;

static_assert(sizeof(color_space) == 4, "color_space is stored as 32 bits");

#endif
