// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron_make_capture FILE FRAMES [WIDTH HEIGHT [RATE [whole]]]: writes an
// emulator's screen capture of FRAMES frames (testing/Capture.h) of WIDTH x
// HEIGHT (160 x 144), one tick each at RATE ticks a second (60), each frame
// after the first a delta image of the block that changed, or with `whole`
// every frame a whole PNG. It is written as it is made, so a capture of any
// length takes the memory of a frame. The same arguments always give the
// same bytes.

#include "testing/Capture.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
	if (argc != 3 && argc != 5 && argc != 6 && argc != 7) {
		fprintf(stderr, "usage: kaviron_make_capture FILE FRAMES [WIDTH HEIGHT"
			" [RATE [whole]]]\n");
		return 2;
	}
	CaptureShape shape;
	long frames = atol(argv[2]);
	long width = argc >= 5 ? atol(argv[3]) : shape.width;
	long height = argc >= 5 ? atol(argv[4]) : shape.height;
	long rate = argc >= 6 ? atol(argv[5]) : shape.ticksPerSecond;
	if (frames < 1 || frames > 100000000 || width < 16 || width > 4096
		|| height < 16 || height > 4096 || rate < 1 || rate > 1000
		|| (argc == 7 && strcmp(argv[6], "whole") != 0)) {
		fprintf(stderr, "kaviron_make_capture: FRAMES is 1 to 10^8, WIDTH and"
			" HEIGHT 16 to 4096, RATE 1 to 1000, and the last word whole\n");
		return 2;
	}
	shape.frames = (uint32_t)frames;
	shape.width = (uint32_t)width;
	shape.height = (uint32_t)height;
	shape.ticksPerSecond = (uint32_t)rate;
	shape.deltas = argc != 7;

	FILE* file = fopen(argv[1], "wb");
	if (file == NULL) {
		perror(argv[1]);
		return 1;
	}
	size_t bytes = 0;
	bool written = WriteCapture(shape, [&](const Bytes& piece) {
		bytes += piece.size();
		return fwrite(piece.data(), 1, piece.size(), file) == piece.size();
	});
	if (fclose(file) != 0 || !written) {
		perror(argv[1]);
		return 1;
	}
	printf("%s: %u frames of %u x %u at %u a second (%zu bytes)\n", argv[1],
		shape.frames, shape.width, shape.height, shape.ticksPerSecond, bytes);
	return 0;
}
