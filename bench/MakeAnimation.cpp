// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron_make_animation FILE [FRAMES [WIDTH HEIGHT]]: writes an MNG of
// FRAMES (100 by default) frames of WIDTH x HEIGHT (320 x 240), 40 ms
// each: a ball rolling over a shaded floor, every frame a whole RGB image
// of the default delay, one tick of 25 a second, as the simple MNG writers
// store animations (those of qtimageformats in the corpus): the stream's
// frames are ImageMagick's too, which gives up on one with FRAM chunks.
// The same arguments always give the same bytes.

#include "testing/Files.h"
#include "testing/Streams.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

const double kPi = 3.14159265358979323846;

uint8_t Clamp(double value)
{
	return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : lround(value));
}

// Channel c of pixel (px, py) of frame `frame` of `frames`.
uint16_t Paint(uint32_t px, uint32_t py, int c, int frame, int frames,
	uint32_t width, uint32_t height)
{
	double x = (px + 0.5) / width;
	double y = (py + 0.5) / height;
	double t = (double)frame / frames;
	// A sky over a floor of tiles that scroll with the ball.
	double value;
	if (y < 0.6) {
		value = c == 0 ? 60 + 80 * y : c == 1 ? 120 + 90 * y : 220 - 40 * y;
	} else {
		int tile = (int)((x + t) * 10) + (int)(y * 20);
		double shade = tile % 2 == 0 ? 0.7 : 1.0;
		value = (c == 0 ? 150 : c == 1 ? 120 : 90) * shade * (0.6 + y * 0.5);
	}
	// The ball bounces across, shaded, its edge smoothed over a pixel.
	double bx = 0.1 + 0.8 * t;
	double by = 0.55 - 0.35 * fabs(sin(t * 3 * kPi));
	double radius = 0.09;
	double dx = (x - bx) * width / height, dy = y - by;
	double distance = sqrt(dx * dx + dy * dy);
	double cover = (radius - distance) * height + 0.5;
	if (cover > 0) {
		cover = cover > 1 ? 1 : cover;
		double light = 1 - distance / radius * 0.6;
		double ball = (c == 0 ? 230 : c == 1 ? 60 : 50) * light;
		value += (ball - value) * cover;
	}
	return Clamp(value);
}

}	// namespace


int main(int argc, char** argv)
{
	if (argc != 2 && argc != 3 && argc != 5) {
		fprintf(stderr, "usage: kaviron_make_animation FILE [FRAMES"
			" [WIDTH HEIGHT]]\n");
		return 2;
	}
	int frames = argc >= 3 ? atoi(argv[2]) : 100;
	uint32_t width = argc == 5 ? (uint32_t)atoi(argv[3]) : 320;
	uint32_t height = argc == 5 ? (uint32_t)atoi(argv[4]) : 240;
	if (frames < 1 || frames > 10000 || width < 1 || width > 4096
		|| height < 1 || height > 4096) {
		fprintf(stderr, "kaviron_make_animation: FRAMES is 1 to 10000,"
			" WIDTH and HEIGHT 1 to 4096\n");
		return 2;
	}

	MNGHeader header;
	header.width = width;
	header.height = height;
	// No FRAM: each image is a frame of the default delay, one tick.
	header.ticksPerSecond = 25;
	header.frameCount = (uint32_t)frames;
	header.playTime = 40 * (uint32_t)frames;
	header.simplicity = 9;
	Bytes body;
	for (int frame = 0; frame < frames; frame++) {
		PNGImage image(width, height, kPNGRGB, 8);
		image.generator = [&](uint32_t x, uint32_t y, int c) {
			return Paint(x, y, c, frame, frames, width, height);
		};
		// Paeth on every row, as most encoders would pick for a drawing.
		image.filter = 4;
		body = Join({ body, PNGBody(image) });
	}
	Bytes mng = MNGStream(header, body);
	if (!WriteFileBytes(argv[1], mng)) {
		perror("kaviron_make_animation");
		return 1;
	}
	printf("%s: %d frames of %u x %u (%zu bytes)\n", argv[1], frames, width,
		height, mng.size());
	return 0;
}
