// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// Writes the sample animation that `make run` converts: a ball crossing a
// sky in eight frames, as an MNG made from scratch with the project's
// stream builders.

#include "testing/Files.h"
#include "testing/Streams.h"

#include <math.h>
#include <stdio.h>

namespace {

const uint32_t kWidth = 160;
const uint32_t kHeight = 96;
const int kFrames = 8;
const uint32_t kTicksPerSecond = 100;
const uint32_t kFrameTicks = 12;

// One frame as an 8-bit RGB image: the sky darkening downwards, the ball
// on its arc.
PNGImage Frame(int frame)
{
	double ballX = 20 + (kWidth - 40) * frame / (double)(kFrames - 1);
	double ballY = kHeight - 24 - 50 * sin(M_PI * frame / (kFrames - 1));
	PNGImage image(kWidth, kHeight, kPNGRGB, 8);
	image.generator = [=](uint32_t x, uint32_t y, int channel) -> uint16_t {
		double dx = x - ballX, dy = y - ballY;
		double distance = sqrt(dx * dx + dy * dy);
		if (distance < 14) {
			double light = 1 - distance / 20;
			const double kBall[3] = { 255, 120, 40 };
			return (uint8_t)(kBall[channel] * light);
		}
		const uint32_t kSky[3] = { 90 + 100 * y / kHeight,
			150 + 80 * y / kHeight, 230 };
		return (uint8_t)kSky[channel];
	};
	return image;
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make-sample OUTPUT.mng\n");
		return 2;
	}

	MNGHeader header;
	header.width = kWidth;
	header.height = kHeight;
	header.ticksPerSecond = kTicksPerSecond;
	header.frameCount = kFrames;
	header.playTime = kFrames * kFrameTicks;
	// Framing mode 1 with a default interframe delay for every frame.
	Bytes body = FRAMChunk(1, kFrameTicks);
	for (int frame = 0; frame < kFrames; frame++)
		PutBytes(body, PNGBody(Frame(frame)));
	Bytes stream = MNGStream(header, body);

	if (!WriteFileBytes(argv[1], stream)) {
		fprintf(stderr, "make-sample: %s: cannot be written\n", argv[1]);
		return 1;
	}
	return 0;
}
