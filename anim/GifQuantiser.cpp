// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "GifQuantiser.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

// libimagequant's speed, 1 to 10. Its default of 4 takes two and a half
// times as long as 7 for a PSNR higher by 0.3 dB (over 32 dB on a
// photo-like picture, where ImageMagick's GIF gets 29); from 8 on it
// drops colours' low bits first.
const int kSpeed = 7;

// libimagequant's threads are OpenMP's, which wait for work busily: past
// 4 they gain little, and on a machine with other work they cost many
// times the time (a 1024 x 768 frame: 0.5 s alone, 0.3 s on 4 threads for
// half as much processor time again, 1.2 s on 15 for 30 times as much).
// Set for what the calling thread starts, and put back.
const int kMostThreads = 4;

class OpenMPThreads {
public:
	explicit				OpenMPThreads(int threads);
							~OpenMPThreads();

private:
			int				fBefore;
};

OpenMPThreads::OpenMPThreads(int threads)
	:
	fBefore(omp_get_max_threads())
{
	if (threads <= 0) {
		threads = std::min(kMostThreads,
			(int)std::max(1u, std::thread::hardware_concurrency()));
	}
	omp_set_num_threads(threads);
}

OpenMPThreads::~OpenMPThreads()
{
	omp_set_num_threads(fBefore);
}

template<typename Type, void (*Free)(Type*)>
struct Freeing {
	void operator()(Type* object) const { Free(object); }
};

typedef std::unique_ptr<liq_attr, Freeing<liq_attr, liq_attr_destroy>>
	Attributes;
typedef std::unique_ptr<liq_image, Freeing<liq_image, liq_image_destroy>>
	Image;
typedef std::unique_ptr<liq_result, Freeing<liq_result, liq_result_destroy>>
	Result;

liq_color LiqColour(uint32 colour)
{
	return { (unsigned char)(colour >> 16), (unsigned char)(colour >> 8),
		(unsigned char)colour, (unsigned char)(colour >> 24) };
}

uint32 ColourOf(const liq_color& entry)
{
	if (entry.a < kOpaqueFrom)
		return kTransparent;
	return 0xFF000000 | (uint32)entry.r << 16 | (uint32)entry.g << 8
		| entry.b;
}

int NearestOpaque(const std::vector<uint32>& palette, uint32 colour)
{
	int nearest = -1;
	uint32 least = UINT32_MAX;
	for (size_t i = 0; i < palette.size(); i++) {
		if (palette[i] == kTransparent)
			continue;
		uint32 distance = 0;
		for (int shift = 0; shift < 24; shift += 8) {
			int difference = (int)(colour >> shift & 0xFF)
				- (int)(palette[i] >> shift & 0xFF);
			distance += (uint32)(difference * difference);
		}
		if (distance < least) {
			least = distance;
			nearest = (int)i;
		}
	}
	return nearest;
}

// libimagequant weighs alpha as a colour: an opaque pixel may land on a
// palette entry GIF shows as transparent, which is moved to the nearest
// opaque one, and all transparent pixels go to one index.
bool SettleTransparency(const std::vector<uint32>& colours,
	IndexedPicture* picture, std::string* error)
{
	const std::vector<uint32>& palette = picture->colours;
	for (size_t i = 0; i < palette.size() && picture->transparent < 0; i++) {
		if (palette[i] == kTransparent)
			picture->transparent = (int)i;
	}
	if (picture->transparent < 0) {
		*error = "libimagequant lost the transparent colour";
		return false;
	}
	for (size_t i = 0; i < colours.size(); i++) {
		uint8& index = picture->indices[i];
		if (colours[i] == kTransparent)
			index = (uint8)picture->transparent;
		else if (palette[index] == kTransparent) {
			int nearest = NearestOpaque(palette, colours[i]);
			if (nearest < 0) {
				*error = "libimagequant gave no opaque colour";
				return false;
			}
			index = (uint8)nearest;
		}
	}
	return true;
}

}	// namespace


bool Quantise(const std::vector<uint32>& colours, uint32 width,
	uint32 height, int threads, IndexedPicture* picture, std::string* error)
{
	std::vector<liq_color> pixels(colours.size());
	bool anyTransparent = false;
	for (size_t i = 0; i < colours.size(); i++) {
		pixels[i] = LiqColour(colours[i]);
		anyTransparent |= colours[i] == kTransparent;
	}
	OpenMPThreads threadCount(threads);
	Attributes attributes(liq_attr_create());
	if (attributes != NULL)
		liq_set_speed(attributes.get(), kSpeed);
	Image image(attributes == NULL ? NULL : liq_image_create_rgba(
		attributes.get(), pixels.data(), (int)width, (int)height, 0));
	if (image == NULL) {
		*error = "libimagequant cannot take a picture of " + std::to_string(
			width) + " x " + std::to_string(height);
		return false;
	}
	// The transparent colour is one the palette must have as it is.
	if (anyTransparent)
		liq_image_add_fixed_color(image.get(), LiqColour(kTransparent));

	liq_result* quantised = NULL;
	liq_error status = liq_image_quantize(image.get(), attributes.get(),
		&quantised);
	Result result(quantised);
	picture->indices.resize(colours.size());
	if (status == LIQ_OK) {
		status = liq_write_remapped_image(result.get(), image.get(),
			picture->indices.data(), picture->indices.size());
	}
	if (status != LIQ_OK) {
		*error = "libimagequant failed with code " + std::to_string(status);
		return false;
	}
	const liq_palette* palette = liq_get_palette(result.get());
	picture->local = true;
	picture->colours.clear();
	for (unsigned int i = 0; i < palette->count; i++)
		picture->colours.push_back(ColourOf(palette->entries[i]));
	picture->transparent = -1;
	return !anyTransparent || SettleTransparency(colours, picture, error);
}
