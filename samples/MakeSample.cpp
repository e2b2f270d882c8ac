// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Writes the sample animation that `make run` converts: a ball crossing a
// sky in eight frames, as an MNG made here from scratch.

#include <zlib.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

const uint32_t kWidth = 160;
const uint32_t kHeight = 96;
const int kFrames = 8;
const uint32_t kTicksPerSecond = 100;
const uint32_t kFrameTicks = 12;

void Put32(Bytes& bytes, uint32_t value)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		bytes.push_back((uint8_t)(value >> shift));
}

void AddChunk(Bytes& stream, const char type[4], const Bytes& data)
{
	Put32(stream, (uint32_t)data.size());
	Bytes body(type, type + 4);
	body.insert(body.end(), data.begin(), data.end());
	stream.insert(stream.end(), body.begin(), body.end());
	Put32(stream, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
}

// One frame as 8-bit RGB rows, each behind its filter byte.
Bytes FrameRows(int frame)
{
	double x = 20 + (kWidth - 40) * frame / (double)(kFrames - 1);
	double y = kHeight - 24 - 50 * sin(M_PI * frame / (kFrames - 1));
	Bytes rows;
	for (uint32_t row = 0; row < kHeight; row++) {
		rows.push_back(0);
		for (uint32_t column = 0; column < kWidth; column++) {
			double dx = column - x, dy = row - y;
			double distance = sqrt(dx * dx + dy * dy);
			uint8_t red = (uint8_t)(90 + 100 * row / kHeight);
			uint8_t green = (uint8_t)(150 + 80 * row / kHeight);
			uint8_t blue = 230;
			if (distance < 14) {
				double light = 1 - distance / 20;
				red = (uint8_t)(255 * light);
				green = (uint8_t)(120 * light);
				blue = (uint8_t)(40 * light);
			}
			rows.insert(rows.end(), { red, green, blue });
		}
	}
	return rows;
}

Bytes Compress(const Bytes& data)
{
	uLongf length = compressBound((uLong)data.size());
	Bytes compressed(length);
	if (compress2(compressed.data(), &length, data.data(), (uLong)data.size(),
			9) != Z_OK) {
		return Bytes();
	}
	compressed.resize(length);
	return compressed;
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make-sample OUTPUT.mng\n");
		return 2;
	}

	Bytes stream = { 0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
	Bytes header;
	for (uint32_t value : { kWidth, kHeight, kTicksPerSecond, 0u,
			(uint32_t)kFrames, kFrames * kFrameTicks, 0u }) {
		Put32(header, value);
	}
	AddChunk(stream, "MHDR", header);

	// Framing mode 1 with a default interframe delay for every frame.
	Bytes framing = { 1, 0, 2, 0, 0, 0 };
	Put32(framing, kFrameTicks);
	AddChunk(stream, "FRAM", framing);

	for (int frame = 0; frame < kFrames; frame++) {
		Bytes imageHeader;
		Put32(imageHeader, kWidth);
		Put32(imageHeader, kHeight);
		imageHeader.insert(imageHeader.end(), { 8, 2, 0, 0, 0 });
		AddChunk(stream, "IHDR", imageHeader);
		Bytes compressed = Compress(FrameRows(frame));
		if (compressed.empty()) {
			fprintf(stderr, "make-sample: zlib failed\n");
			return 1;
		}
		AddChunk(stream, "IDAT", compressed);
		AddChunk(stream, "IEND", Bytes());
	}
	AddChunk(stream, "MEND", Bytes());

	FILE* file = fopen(argv[1], "wb");
	if (file == NULL || fwrite(stream.data(), 1, stream.size(), file)
			!= stream.size() || fclose(file) != 0) {
		perror(argv[1]);
		return 1;
	}
	return 0;
}
