// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "GifStream.h"

#include "png/WriteAll.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace {

// Writes an animated GIF to a BDataIO through giflib. Open puts the header and loop count, each
// Put adds one image and Close ends the stream, in that order, since Put and Close use the handle
// Open made. giflib's bytes come back through _Write, which keeps a write failure in fStatus;
// giflib's own codes go to fGifError.
struct MapFreeing {
	void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
typedef std::unique_ptr<ColorMapObject, MapFreeing> ColourMap;

// giflib takes tables of 2, 4, ... 256 entries; the rest stay black.
ColourMap MakeMap(const std::vector<uint32>& colours)
{
	// Five colours give 2, 4, then 8 entries; an empty or single-colour palette still gets 2.
	int size = 2;
	while (size < (int)colours.size())
		size *= 2;
	ColourMap map(GifMakeMapObject(size, NULL));
	if (map == NULL)
		return map;
	for (size_t i = 0; i < colours.size(); i++) {
		map->Colors[i].Red = (GifByteType)(colours[i] >> 16);
		map->Colors[i].Green = (GifByteType)(colours[i] >> 8);
		map->Colors[i].Blue = (GifByteType)colours[i];
	}
	return map;
}

}	// namespace


GifStream::GifStream(BDataIO* destination)
	:
	fDestination(destination),
	fGif(NULL),
	fStatus(B_OK),
	fGifError(0),
	fAbandoned(false)
{
}

GifStream::~GifStream()
{
	if (fGif != NULL) {
		// Still open here means Close was not called: _Write now drops what giflib puts out while
		// it frees its handle.
		fAbandoned = true;
		EGifCloseFile(fGif, NULL);
	}
}

bool GifStream::Open(uint16 width, uint16 height,
	const std::vector<uint32>& global, int background, uint32 plays)
{
	fGif = EGifOpen(this, _Write, &fGifError);
	if (fGif == NULL)
		return false;
	// Has to come before the screen descriptor, which writes the version; extensions need GIF89.
	EGifSetGifVersion(fGif, true);
	ColourMap map;
	if (!global.empty()) {
		map = MakeMap(global);
		if (map == NULL) {
			fGifError = E_GIF_ERR_NOT_ENOUGH_MEM;
			return false;
		}
	}
	if (EGifPutScreenDesc(fGif, width, height, 8, background, map.get())
			== GIF_ERROR) {
		return _Failed();
	}
	if (plays == 1)
		return true;
	// The block counts repeats after the first play: 3 plays store 2, 0 stays 0 for endless, and
	// larger counts stop at 65535.
	return _PutLoop((uint16)(plays == 0 ? 0
		: std::min<uint32>(plays - 1, 0xFFFF)));
}

bool GifStream::Put(const GifImage& image)
{
	IndexedPicture& picture = *image.picture;
	GraphicsControlBlock control;
	control.DisposalMode = image.clearAfter ? DISPOSE_BACKGROUND
		: DISPOSE_DO_NOT;
	control.UserInputFlag = false;
	control.DelayTime = image.delay;
	control.TransparentColor = picture.transparent;
	GifByteType extension[4];
	size_t length = EGifGCBToExtension(&control, extension);

	ColourMap map;
	if (picture.local) {
		map = MakeMap(picture.colours);
		if (map == NULL) {
			fGifError = E_GIF_ERR_NOT_ENOUGH_MEM;
			return false;
		}
	}
	int width = (int)(image.rect.right - image.rect.left);
	int height = (int)(image.rect.bottom - image.rect.top);
	// The control extension applies to the image after it, so it goes first. A NULL map leaves the
	// image on the global palette.
	if (EGifPutExtension(fGif, GRAPHICS_EXT_FUNC_CODE, (int)length,
			extension) == GIF_ERROR
		|| EGifPutImageDesc(fGif, (int)image.rect.left, (int)image.rect.top,
			width, height, false, map.get()) == GIF_ERROR) {
		return _Failed();
	}
	for (int y = 0; y < height; y++) {
		if (EGifPutLine(fGif, picture.indices.data() + (size_t)y * width,
				width) == GIF_ERROR) {
			return _Failed();
		}
	}
	return true;
}

bool GifStream::Close()
{
	// giflib does not check its write of the trailer: the status does.
	int error = 0;
	EGifCloseFile(fGif, &error);
	// giflib has freed the handle, so the destructor must not close it again.
	fGif = NULL;
	if (error != 0 && error != E_GIF_SUCCEEDED)
		fGifError = error;
	return fStatus == B_OK && fGifError == 0;
}

std::string GifStream::Error() const
{
	if (fStatus != B_OK)
		return "write failed";
	const char* words = GifErrorString(fGifError);
	return std::string("giflib: ") + (words != NULL ? words : "failed");
}

int GifStream::_Write(GifFileType* gif, const uint8* data, int length)
{
	GifStream* stream = static_cast<GifStream*>(gif->UserData);
	// A count short of length tells giflib the write failed; after one failure nothing more
	// reaches the destination.
	if (stream->fAbandoned || stream->fStatus != B_OK)
		return 0;
	stream->fStatus = WriteAll(stream->fDestination, data, (size_t)length);
	return stream->fStatus == B_OK ? length : 0;
}

bool GifStream::_PutLoop(uint16 repeats)
{
	static const GifByteType kApplication[] = "NETSCAPE2.0";
	// Sub-block id 1, then the count low byte first: 300 repeats give 1, 44, 1.
	GifByteType loop[3] = { 1, (GifByteType)(repeats & 0xFF),
		(GifByteType)(repeats >> 8) };
	if (EGifPutExtensionLeader(fGif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
		|| EGifPutExtensionBlock(fGif, 11, kApplication) == GIF_ERROR
		|| EGifPutExtensionBlock(fGif, 3, loop) == GIF_ERROR
		|| EGifPutExtensionTrailer(fGif) == GIF_ERROR) {
		return _Failed();
	}
	return true;
}

bool GifStream::_Failed()
{
	fGifError = fGif->Error;
	return false;
}
