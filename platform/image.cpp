// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <image.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <mutex>

// dlopen handles behind the image ids handed out.
static std::mutex sImagesLock;
static std::map<image_id, void*> sImages;
static image_id sNextImage = 1;
static thread_local char sLastError[512];

static void* Handle(image_id image)
{
	std::lock_guard<std::mutex> guard(sImagesLock);
	auto found = sImages.find(image);
	return found != sImages.end() ? found->second : NULL;
}

image_id load_add_on(const char* path)
{
	if (path == NULL)
		return B_BAD_VALUE;
	// Bound now: a missing symbol fails the load, not a later call.
	void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL) {
		const char* error = dlerror();
		snprintf(sLastError, sizeof(sLastError), "%s",
			error != NULL ? error : "unknown error");
		return B_ERROR;
	}
	sLastError[0] = '\0';
	std::lock_guard<std::mutex> guard(sImagesLock);
	image_id image = sNextImage++;
	sImages[image] = handle;
	return image;
}

status_t unload_add_on(image_id image)
{
	void* handle;
	{
		std::lock_guard<std::mutex> guard(sImagesLock);
		auto found = sImages.find(image);
		if (found == sImages.end())
			return B_BAD_VALUE;
		handle = found->second;
		sImages.erase(found);
	}
	return dlclose(handle) == 0 ? B_OK : B_ERROR;
}

status_t get_image_symbol(image_id image, const char* name, int32 symbolType,
	void** location)
{
	size_t size;
	return get_image_symbol_etc(image, name, symbolType, location, &size);
}

status_t get_image_symbol_etc(image_id image, const char* name,
	int32 symbolType, void** location, size_t* size)
{
	void* handle = Handle(image);
	if (handle == NULL || name == NULL || location == NULL)
		return B_BAD_VALUE;

	void* address = dlsym(handle, name);
	if (address == NULL)
		return B_ENTRY_NOT_FOUND;

	// dlsym also finds names of the libraries the add-on depends on; only
	// the image's own symbol of the wanted type counts.
	Dl_info info;
	const ElfW(Sym)* symbol = NULL;
	if (dladdr1(address, &info, (void**)&symbol, RTLD_DL_SYMENT) == 0
		|| symbol == NULL || info.dli_sname == NULL
		|| strcmp(info.dli_sname, name) != 0) {
		return B_ENTRY_NOT_FOUND;
	}
	struct link_map* map = NULL;
	if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL
		|| (void*)map->l_addr != info.dli_fbase) {
		return B_ENTRY_NOT_FOUND;
	}
	int type = symbol->st_info & 0xf;
	bool isData = type == STT_OBJECT || type == STT_COMMON
		|| type == STT_TLS;
	bool isText = type == STT_FUNC || type == STT_GNU_IFUNC;
	if ((symbolType == B_SYMBOL_TYPE_DATA && !isData)
		|| (symbolType == B_SYMBOL_TYPE_TEXT && !isText)) {
		return B_ENTRY_NOT_FOUND;
	}

	*location = address;
	*size = symbol->st_size;
	return B_OK;
}

const char* add_on_error()
{
	return sLastError;
}
