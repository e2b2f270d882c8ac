// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron_make_large DIR: writes the valid pictures at the edge of the
// memory ceiling that bench/robustness.sh measures beside the hostile
// ones: DIR/rgba-10000.png (10000 x 10000, 8-bit RGBA), DIR/rgba16-8000.png
// (8000 x 8000, 16-bit RGBA) and DIR/progressive-10000.jng (10000 x 10000,
// a progressive JPEG of colour), each of a smooth pattern that compresses
// well. The same arguments always give the same bytes.

#include "testing/Files.h"
#include "testing/Streams.h"

#include <stdio.h>

#include <string>

namespace {

uint16_t Pattern(uint32_t x, uint32_t y, int channel)
{
	return (uint16_t)((x / 8 + y / 8 + channel * 85) * 257);
}

}	// namespace


int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: kaviron_make_large DIR\n");
		return 2;
	}
	std::string directory = argv[1];

	PNGImage rgba(10000, 10000, kPNGRGBA, 8);
	rgba.rowsPerIDAT = 256;
	rgba.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint16_t)(Pattern(x, y, channel) >> 8);
	};
	PNGImage deep(8000, 8000, kPNGRGBA, 16);
	deep.rowsPerIDAT = 256;
	deep.generator = Pattern;
	JNGImage jng(10000, 10000, kJNGColour);
	jng.progressive = true;
	jng.quality = 50;
	jng.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint8_t)(Pattern(x, y, channel) >> 8);
	};

	const struct {
		const char* name;
		Bytes bytes;
	} kPictures[] = {
		{ "rgba-10000.png", PNGStream(rgba) },
		{ "rgba16-8000.png", PNGStream(deep) },
		{ "progressive-10000.jng", BuildJNG(jng).stream },
	};
	for (const auto& picture : kPictures) {
		std::string path = directory + "/" + picture.name;
		if (!WriteFileBytes(path, picture.bytes)) {
			perror(path.c_str());
			return 1;
		}
		printf("%s (%zu bytes)\n", path.c_str(), picture.bytes.size());
	}
	return 0;
}
