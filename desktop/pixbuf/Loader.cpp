// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// The gdk-pixbuf loader module for MNG and JNG: gdk-pixbuf finds it by
// fill_info's signatures and calls it through fill_vtable's functions.
// The file is gathered whole, by load_increment or from the FILE of load,
// and then played in a confined decode worker (Decoded.h), so that every
// path gives the same frames; PNG stays with gdk-pixbuf's own loader.

#include "Animation.h"
#include "Decoded.h"

#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <stdio.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// The most a file may hold: the worker's own memory limit, which no
// playback of a larger file could stay within.
const size_t kMaxFileBytes = 1u << 30;

struct Loading {
	GdkPixbufModuleSizeFunc sizeFunc;
	GdkPixbufModulePreparedFunc preparedFunc;
	GdkPixbufModuleUpdatedFunc updatedFunc;
	gpointer userData;
	std::vector<uint8_t> bytes;
};

bool TooLarge(GError** error)
{
	g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
		"Kaviron could not read the MNG or JNG file: it is larger than %zu"
		" MiB", kMaxFileBytes >> 20);
	return false;
}

bool Append(std::vector<uint8_t>* bytes, const guchar* data, size_t size,
	GError** error)
{
	if (size > kMaxFileBytes - bytes->size())
		return TooLarge(error);
	try {
		bytes->insert(bytes->end(), data, data + size);
	} catch (const std::bad_alloc&) {
		return TooLarge(error);
	}
	return true;
}

// The whole of a FILE, as load_increment would have gathered it.
bool ReadWhole(FILE* file, std::vector<uint8_t>* bytes, GError** error)
{
	guchar buffer[65536];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
		if (!Append(bytes, buffer, got, error))
			return false;
	}
	if (ferror(file)) {
		g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_IO,
			"Kaviron could not read the MNG or JNG file: a read failed");
		return false;
	}
	return true;
}

GdkPixbufAnimation* AnimationOfFile(FILE* file, GError** error)
{
	std::vector<uint8_t> bytes;
	if (!ReadWhole(file, &bytes, error))
		return NULL;
	Decoded* decoded = DecodeFile(bytes.data(), bytes.size(), error);
	return decoded != NULL ? NewAnimation(decoded) : NULL;
}

GdkPixbuf* Load(FILE* file, GError** error)
{
	GdkPixbufAnimation* animation = AnimationOfFile(file, error);
	if (animation == NULL)
		return NULL;
	GdkPixbuf* picture = GDK_PIXBUF(g_object_ref(
		gdk_pixbuf_animation_get_static_image(animation)));
	g_object_unref(animation);
	return picture;
}

GdkPixbufAnimation* LoadAnimation(FILE* file, GError** error)
{
	return AnimationOfFile(file, error);
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc,
	GdkPixbufModulePreparedFunc preparedFunc,
	GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError**)
{
	return new Loading{ sizeFunc, preparedFunc, updatedFunc, userData, {} };
}

gboolean LoadIncrement(gpointer context, const guchar* data, guint size,
	GError** error)
{
	return Append(&static_cast<Loading*>(context)->bytes, data, size, error);
}

gboolean StopLoad(gpointer context, GError** error)
{
	std::unique_ptr<Loading> loading(static_cast<Loading*>(context));
	Decoded* decoded = DecodeFile(loading->bytes.data(),
		loading->bytes.size(), error);
	if (decoded == NULL)
		return FALSE;
	loading->bytes = std::vector<uint8_t>();
	GdkPixbufAnimation* animation = NewAnimation(decoded);
	int width = decoded->width;
	int height = decoded->height;
	if (loading->sizeFunc != NULL) {
		loading->sizeFunc(&width, &height, loading->userData);
		// The caller asked for no picture, only its size.
		if (width == 0 || height == 0) {
			g_object_unref(animation);
			return TRUE;
		}
	}
	GdkPixbuf* first = gdk_pixbuf_animation_get_static_image(animation);
	if (loading->preparedFunc != NULL)
		loading->preparedFunc(first, animation, loading->userData);
	if (loading->updatedFunc != NULL) {
		loading->updatedFunc(first, 0, 0, decoded->width, decoded->height,
			loading->userData);
	}
	g_object_unref(animation);
	return TRUE;
}

}	// namespace


extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module)
{
	module->load = Load;
	module->load_animation = LoadAnimation;
	module->begin_load = BeginLoad;
	module->load_increment = LoadIncrement;
	module->stop_load = StopLoad;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info)
{
	// Every byte must match (a space in the mask); the prefixes end at
	// their NUL, which no signature byte is.
	static GdkPixbufModulePattern signature[] = {
		{ (char*)"\x8aMNG\r\n\x1a\n", (char*)"        ", 100 },
		{ (char*)"\x8bJNG\r\n\x1a\n", (char*)"        ", 100 },
		{ NULL, NULL, 0 }
	};
	static const gchar* mimeTypes[] = { "video/x-mng", "image/x-jng", NULL };
	static const gchar* extensions[] = { "mng", "jng", NULL };

	info->name = (gchar*)"mng";
	info->signature = signature;
	info->description = (gchar*)"MNG animation and JNG image (Kaviron)";
	info->mime_types = (gchar**)mimeTypes;
	info->extensions = (gchar**)extensions;
	info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
	info->license = (gchar*)"MIT";
}

}
