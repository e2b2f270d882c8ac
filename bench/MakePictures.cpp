// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron_make_pictures DIR [SIDE]: writes DIR/picture.mng, one RGB image
// of SIDE x SIDE (2048 by default) with the structure of a drawing, and
// DIR/picture.jng, the same pixels as a JPEG of quality 90. The same
// arguments always give the same bytes.

#include "testing/Files.h"
#include "testing/Streams.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <string>

namespace {

typedef std::array<uint8_t, 3> Colour;

struct Disc {
	double x, y, radius;
	Colour inner, outer;
};

// A sky-to-ground gradient, a grid of tiles, a few shaded discs and a
// ring; edges smoothed over a pixel, as a renderer would leave them.
Colour Paint(uint32_t px, uint32_t py, uint32_t side)
{
	double x = (px + 0.5) / side;
	double y = (py + 0.5) / side;
	double r = 40 + 150 * y + 40 * x;
	double g = 90 + 120 * (1 - y);
	double b = 200 - 120 * y + 30 * x;

	// Tiles in the lower third, alternate ones darker.
	if (y > 0.66) {
		int tile = (int)(x * 12) + (int)(y * 24);
		double shade = tile % 2 == 0 ? 0.75 : 1.0;
		r *= shade;
		g *= shade;
		b *= shade;
	}

	static const Disc discs[] = {
		{ 0.25, 0.30, 0.16, { 255, 230, 120 }, { 220, 120, 30 } },
		{ 0.70, 0.40, 0.22, { 120, 200, 255 }, { 20, 60, 160 } },
		{ 0.50, 0.80, 0.12, { 250, 250, 250 }, { 120, 120, 120 } },
		{ 0.85, 0.85, 0.08, { 200, 40, 60 }, { 90, 10, 20 } },
	};
	double pixel = 1.0 / side;
	for (const Disc& disc : discs) {
		double distance = hypot(x - disc.x, y - disc.y);
		double cover = (disc.radius - distance) / pixel + 0.5;
		if (cover <= 0)
			continue;
		cover = cover > 1 ? 1 : cover;
		double t = distance / disc.radius;
		double dr = disc.inner[0] + (disc.outer[0] - disc.inner[0]) * t;
		double dg = disc.inner[1] + (disc.outer[1] - disc.inner[1]) * t;
		double db = disc.inner[2] + (disc.outer[2] - disc.inner[2]) * t;
		r += (dr - r) * cover;
		g += (dg - g) * cover;
		b += (db - b) * cover;
	}

	// A dark ring around the second disc.
	double ring = fabs(hypot(x - 0.70, y - 0.40) - 0.26) / pixel;
	if (ring < 6) {
		double cover = ring < 5 ? 1 : 6 - ring;
		r -= r * 0.8 * cover;
		g -= g * 0.8 * cover;
		b -= b * 0.8 * cover;
	}

	auto clamp = [](double value) {
		return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : lround(value));
	};
	return { clamp(r), clamp(g), clamp(b) };
}

}	// namespace


int main(int argc, char** argv)
{
	if (argc < 2 || argc > 3) {
		fprintf(stderr, "usage: kaviron_make_pictures DIR [SIDE]\n");
		return 2;
	}
	std::string directory = argv[1];
	uint32_t side = argc == 3 ? (uint32_t)atoi(argv[2]) : 2048;
	if (side < 1 || side > 16384) {
		fprintf(stderr, "kaviron_make_pictures: SIDE is 1 to 16384\n");
		return 2;
	}

	std::vector<uint8_t> samples((size_t)side * side * 3);
	for (uint32_t y = 0; y < side; y++) {
		for (uint32_t x = 0; x < side; x++) {
			Colour colour = Paint(x, y, side);
			for (int c = 0; c < 3; c++)
				samples[((size_t)y * side + x) * 3 + c] = colour[c];
		}
	}

	PNGImage image(side, side, kPNGRGB, 8);
	image.samples.assign(samples.begin(), samples.end());
	// Paeth on every row, as most encoders would pick for a drawing.
	image.filter = 4;
	image.rowsPerIDAT = 64;
	MNGHeader header;
	header.width = side;
	header.height = side;
	Bytes mng = MNGStream(header, PNGBody(image));

	JNGImage jng(side, side, kJNGColour);
	jng.quality = 90;
	jng.samples = samples;
	Bytes jngStream = BuildJNG(jng).stream;

	if (!WriteFileBytes(directory + "/picture.mng", mng)
		|| !WriteFileBytes(directory + "/picture.jng", jngStream)) {
		perror("kaviron_make_pictures");
		return 1;
	}
	printf("%s/picture.mng (%zu bytes), %s/picture.jng (%zu bytes)\n",
		directory.c_str(), mng.size(), directory.c_str(), jngStream.size());
	return 0;
}
