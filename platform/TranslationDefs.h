// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _TRANSLATION_DEFS_H
#define _TRANSLATION_DEFS_H

#include <SupportDefs.h>

#include <stddef.h>

// Defines the records that translator add-ons and their callers exchange. The assertions pin each
// layout, because both sides must agree on the offsets.
typedef uint32 translator_id;

// One entry of a translator's format tables.
struct translation_format {
	uint32 type;
	uint32 group;
	float quality;
	float capability;
	char MIME[251];
	char name[251];
};

// What Identify tells about a stream.
struct translator_info {
	uint32 type;
	translator_id translator;
	uint32 group;
	float quality;
	float capability;
	// Here name comes before MIME, the reverse of translation_format, so the two must be copied
	// field by field.
	char name[251];
	char MIME[251];
};

static_assert(offsetof(translation_format, quality) == 8, "");
static_assert(offsetof(translation_format, capability) == 12, "");
static_assert(offsetof(translation_format, MIME) == 16, "");
// MIME starts at 16 and takes 251 bytes; a char array needs no alignment, so name follows at 267.
static_assert(offsetof(translation_format, name) == 267, "");
// The fields end at 267 + 251 = 518, and two bytes of padding restore the four-byte alignment.
static_assert(sizeof(translation_format) == 520, "");

static_assert(offsetof(translator_info, translator) == 4, "");
static_assert(offsetof(translator_info, group) == 8, "");
static_assert(offsetof(translator_info, quality) == 12, "");
static_assert(offsetof(translator_info, capability) == 16, "");
static_assert(offsetof(translator_info, name) == 20, "");
static_assert(offsetof(translator_info, MIME) == 271, "");
// 271 + 251 = 522, padded to 524.
static_assert(sizeof(translator_info) == 524, "");

#endif
