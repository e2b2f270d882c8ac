// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _IMAGE_H
#define _IMAGE_H

#include <SupportDefs.h>

typedef int32 image_id;

enum {
	B_SYMBOL_TYPE_DATA = 0x1,
	B_SYMBOL_TYPE_TEXT = 0x2,
	B_SYMBOL_TYPE_ANY = 0x5
};

// Loads a shared object as an add-on: its id (> 0), or a negative status
// code. The reason for a failure is kept for add_on_error().
image_id load_add_on(const char* path);
// Unloads it; its static objects are destroyed here.
status_t unload_add_on(image_id image);

// Finds an exported symbol of the given type: B_OK with its address, or
// B_ENTRY_NOT_FOUND when the image exports no such name, or a symbol of
// another type.
status_t get_image_symbol(image_id image, const char* name, int32 symbolType,
	void** location);
// As get_image_symbol, and also gives the symbol's size in bytes as the
// image declares it (0 when the image does not say).
status_t get_image_symbol_etc(image_id image, const char* name,
	int32 symbolType, void** location, size_t* size);

// The system's words about the last failure of load_add_on on this thread.
const char* add_on_error();

#endif
