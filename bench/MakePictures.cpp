// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron_make_pictures [--all] DIR [SIDE]: writes DIR/picture.mng, one RGB
// image of SIDE x SIDE (2048 by default) with the structure of a drawing,
// and DIR/picture.jng, the same pixels as a JPEG of quality 90. With --all
// it writes the decoder's set besides (see WriteDecoderSet). The same
// arguments always give the same bytes.

#include "testing/Files.h"
#include "testing/Streams.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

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

uint8_t Clamp(double value)
{
	return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : lround(value));
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
	uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
	h ^= h >> 15;
	h *= 0x85EBCA6Bu;
	h ^= h >> 13;
	h *= 0xC2B2AE35u;
	return h ^ (h >> 16);
}

// Smoothly interpolated lattice noise, 0 to 1, one lattice cell per
// scale pixels.
double ValueNoise(double x, double y, double scale, uint32_t seed)
{
	double fx = x / scale;
	double fy = y / scale;
	uint32_t ix = (uint32_t)fx;
	uint32_t iy = (uint32_t)fy;
	double tx = fx - ix;
	double ty = fy - iy;
	tx = tx * tx * (3 - 2 * tx);
	ty = ty * ty * (3 - 2 * ty);
	auto at = [seed](uint32_t u, uint32_t v) {
		return Hash(u, v, seed) / 4294967296.0;
	};
	double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
	double bottom = at(ix, iy + 1)
		+ (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
	return top + (bottom - top) * ty;
}

// Octaves of noise from the scale down to 4 pixels, each half as strong
// as the one above: texture at every size, like a landscape's.
double Fractal(double x, double y, double scale, uint32_t seed)
{
	double sum = 0;
	double weight = 1;
	double total = 0;
	for (; scale >= 4; scale /= 2, weight *= 0.6, seed++) {
		sum += ValueNoise(x, y, scale, seed) * weight;
		total += weight;
	}
	return sum / total;
}

// A landscape as a camera would take it: a sky with clouds over a wavy
// horizon, textured ground below, and sensor grain on every sample.
Bytes PhotoSamples(uint32_t side)
{
	Bytes samples((size_t)side * side * 3);
	double unit = side / 2048.0;
	for (uint32_t py = 0; py < side; py++) {
		for (uint32_t px = 0; px < side; px++) {
			double x = px / unit;
			double y = py / unit;
			double horizon = 1100 + 220 * (Fractal(x, 0, 512, 11) - 0.5);
			double r, g, b;
			if (y < horizon) {
				double t = y / horizon;
				double cloud = Fractal(x, y, 256, 21);
				cloud = cloud > 0.5 ? (cloud - 0.5) * 2 : 0;
				r = 70 + 90 * t + 150 * cloud;
				g = 120 + 70 * t + 120 * cloud;
				b = 200 + 30 * t + 25 * cloud;
			} else {
				double ground = Fractal(x, y, 512, 31);
				double detail = Fractal(x, y, 32, 41);
				double depth = (y - horizon) / (2048 - horizon);
				double light = 50 + 140 * ground + 60 * (detail - 0.5);
				r = light * (0.75 + 0.2 * depth);
				g = light * (0.9 - 0.1 * depth) + 15;
				b = light * 0.45;
			}
			size_t at = ((size_t)py * side + px) * 3;
			double colour[3] = { r, g, b };
			for (int c = 0; c < 3; c++) {
				int grain = (int)(Hash(px, py, 51 + c) & 7) - 4;
				samples[at + c] = Clamp(colour[c] + grain);
			}
		}
	}
	return samples;
}

// The photo's alpha: opaque in an ellipse, fading to nothing over a band
// around it, transparent outside and in a hole near its top.
uint16_t PhotoAlpha(uint32_t px, uint32_t py, uint32_t side)
{
	double x = (px + 0.5) / side - 0.5;
	double y = (py + 0.5) / side - 0.5;
	double edge = hypot(x / 0.48, y / 0.40);
	double alpha = edge < 0.85 ? 1 : edge > 1 ? 0 : (1 - edge) / 0.15;
	if (hypot(x - 0.1, y + 0.2) < 0.06)
		alpha = 0;
	return Clamp(alpha * 255);
}

// Few colours in large areas, hard edges: a chart or a diagram, as a
// palette image.
Bytes FlatIndices(uint32_t side)
{
	Bytes indices((size_t)side * side);
	for (uint32_t py = 0; py < side; py++) {
		for (uint32_t px = 0; px < side; px++) {
			double x = (px + 0.5) / side;
			double y = (py + 0.5) / side;
			uint8_t index = 0;
			if (y > 0.08 && y < 0.14 && x > 0.1 && x < 0.9)
				index = 1;
			for (int bar = 0; bar < 6; bar++) {
				double left = 0.12 + bar * 0.13;
				double top = 0.85 - 0.1 * (bar + 1);
				if (x > left && x < left + 0.09 && y > top && y < 0.85)
					index = 2 + bar % 3;
			}
			if (y > 0.85 && y < 0.853)
				index = 5;
			if (hypot(x - 0.8, y - 0.3) < 0.1)
				index = 6;
			if (hypot(x - 0.8, y - 0.3) < 0.05)
				index = 7;
			indices[(size_t)py * side + px] = index;
		}
	}
	return indices;
}

int Paeth(int left, int up, int upLeft)
{
	int estimate = left + up - upLeft;
	int toLeft = abs(estimate - left);
	int toUp = abs(estimate - up);
	int toUpLeft = abs(estimate - upLeft);
	if (toLeft <= toUp && toLeft <= toUpLeft)
		return left;
	return toUp <= toUpLeft ? up : upLeft;
}

// The scanlines of 8-bit samples, each row with the filter an encoder's
// adaptive choice would give it: the one whose bytes, taken as signed,
// sum to the least.
std::vector<Bytes> AdaptiveScanlines(const Bytes& samples, uint32_t width,
	uint32_t height, int bytesPerPixel)
{
	size_t rowSize = (size_t)width * bytesPerPixel;
	std::vector<Bytes> scanlines;
	Bytes zeroes(rowSize, 0);
	for (uint32_t y = 0; y < height; y++) {
		const uint8_t* row = samples.data() + y * rowSize;
		const uint8_t* up = y > 0 ? row - rowSize : zeroes.data();
		Bytes best;
		long bestSum = -1;
		for (int filter = 0; filter <= 4; filter++) {
			Bytes line(1, filter);
			long sum = 0;
			for (size_t i = 0; i < rowSize; i++) {
				int a = i >= (size_t)bytesPerPixel ? row[i - bytesPerPixel] : 0;
				int b = up[i];
				int c = i >= (size_t)bytesPerPixel ? up[i - bytesPerPixel] : 0;
				int predictor = filter == 1 ? a : filter == 2 ? b
					: filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c)
					: 0;
				uint8_t value = (uint8_t)(row[i] - predictor);
				line.push_back(value);
				sum += value < 128 ? value : 256 - value;
			}
			if (bestSum < 0 || sum < bestSum) {
				bestSum = sum;
				best.swap(line);
			}
		}
		scanlines.push_back(best);
	}
	return scanlines;
}

// IHDR, the scanlines as IDATs of rowsPerIDAT rows each (a full flush
// between them, as PNGBody makes them), IEND.
Bytes BodyInRowGroups(const PNGImage& header,
	const std::vector<Bytes>& scanlines, uint32_t rowsPerIDAT,
	const Bytes& beforeIDAT = Bytes())
{
	std::vector<Bytes> groups;
	for (size_t i = 0; i < scanlines.size(); i++) {
		if (i % rowsPerIDAT == 0)
			groups.push_back(Bytes());
		PutBytes(groups.back(), scanlines[i]);
	}
	Bytes body = IHDRChunk(header);
	PutBytes(body, beforeIDAT);
	for (const Bytes& piece : CompressInPieces(groups))
		PutBytes(body, Chunk("IDAT", piece));
	PutBytes(body, IENDChunk());
	return body;
}

// The scanlines as one zlib stream cut into count IDATs of equal size
// whatever the rows, as ImageMagick writes an image's data; with the
// sRGB, gAMA and cHRM chunks it writes before them.
Bytes BodyInEqualIDATs(const PNGImage& header,
	const std::vector<Bytes>& scanlines, size_t count)
{
	Bytes rows;
	for (const Bytes& scanline : scanlines)
		PutBytes(rows, scanline);
	Bytes data = Compress(rows);
	size_t size = (data.size() + count - 1) / count;
	Bytes body = IHDRChunk(header);
	PutBytes(body, SRGBChunk());
	PutBytes(body, GAMAChunk(45455));
	PutBytes(body, SRGBPrimariesCHRMChunk());
	for (size_t start = 0; start < data.size(); start += size) {
		size_t end = std::min(data.size(), start + size);
		PutBytes(body, Chunk("IDAT", Bytes(data.begin() + start,
			data.begin() + end)));
	}
	PutBytes(body, IENDChunk());
	return body;
}

Bytes OneImageMNG(uint32_t side, const Bytes& body)
{
	MNGHeader header;
	header.width = side;
	header.height = side;
	return MNGStream(header, body);
}

struct Picture {
	std::string name;
	Bytes stream;
};

// The inputs the decoder's speed is measured on, beside the drawing:
//   photo.mng          the landscape, RGB, adaptive filters, 64 rows an IDAT
//   photo-185.mng      the same rows in 185 IDATs of one zlib stream, with
//                      sRGB, gAMA and cHRM, as ImageMagick writes them
//   photo-alpha.mng    the landscape with an alpha channel, RGBA
//   flat.mng           flat graphics, 8 palette colours, unfiltered rows
//   photo.jng          the landscape as a JPEG of quality 90
//   photo-alpha.jng    the same with its 8-bit alpha in IDAT
std::vector<Picture> DecoderSet(uint32_t side)
{
	const uint32_t rowsPerIDAT = 64;
	std::vector<Picture> pictures;
	Bytes photo = PhotoSamples(side);

	PNGImage rgb(side, side, kPNGRGB, 8);
	std::vector<Bytes> rgbRows = AdaptiveScanlines(photo, side, side, 3);
	pictures.push_back({ "photo.mng",
		OneImageMNG(side, BodyInRowGroups(rgb, rgbRows, rowsPerIDAT)) });
	pictures.push_back({ "photo-185.mng",
		OneImageMNG(side, BodyInEqualIDATs(rgb, rgbRows, 185)) });

	Bytes rgba((size_t)side * side * 4);
	std::vector<uint16_t> alpha((size_t)side * side);
	for (uint32_t y = 0; y < side; y++) {
		for (uint32_t x = 0; x < side; x++) {
			size_t pixel = (size_t)y * side + x;
			alpha[pixel] = PhotoAlpha(x, y, side);
			memcpy(&rgba[pixel * 4], &photo[pixel * 3], 3);
			rgba[pixel * 4 + 3] = (uint8_t)alpha[pixel];
		}
	}
	PNGImage withAlpha(side, side, kPNGRGBA, 8);
	pictures.push_back({ "photo-alpha.mng", OneImageMNG(side,
		BodyInRowGroups(withAlpha,
			AdaptiveScanlines(rgba, side, side, 4), rowsPerIDAT)) });

	PNGImage flat(side, side, kPNGPalette, 8);
	Bytes indices = FlatIndices(side);
	flat.samples.assign(indices.begin(), indices.end());
	flat.rowsPerIDAT = rowsPerIDAT;
	flat.beforeIDAT = PLTEChunk({ { 250, 250, 245 }, { 40, 40, 60 },
		{ 200, 60, 50 }, { 60, 120, 200 }, { 240, 180, 40 }, { 0, 0, 0 },
		{ 90, 170, 90 }, { 255, 255, 255 } });
	pictures.push_back({ "flat.mng", OneImageMNG(side, PNGBody(flat)) });

	JNGImage jng(side, side, kJNGColour);
	jng.quality = 90;
	jng.samples = photo;
	pictures.push_back({ "photo.jng", BuildJNG(jng).stream });
	jng.colourType = kJNGColourAlpha;
	jng.alpha = alpha;
	pictures.push_back({ "photo-alpha.jng", BuildJNG(jng).stream });
	return pictures;
}

}	// namespace


int main(int argc, char** argv)
{
	bool all = argc > 1 && strcmp(argv[1], "--all") == 0;
	int first = all ? 2 : 1;
	if (argc - first < 1 || argc - first > 2) {
		fprintf(stderr, "usage: kaviron_make_pictures [--all] DIR [SIDE]\n");
		return 2;
	}
	std::string directory = argv[first];
	uint32_t side = argc - first == 2 ? (uint32_t)atoi(argv[first + 1]) : 2048;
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
	std::vector<Picture> pictures;
	pictures.push_back({ "picture.mng", OneImageMNG(side, PNGBody(image)) });

	JNGImage jng(side, side, kJNGColour);
	jng.quality = 90;
	jng.samples = samples;
	pictures.push_back({ "picture.jng", BuildJNG(jng).stream });

	if (all) {
		for (Picture& picture : DecoderSet(side))
			pictures.push_back(std::move(picture));
	}
	for (const Picture& picture : pictures) {
		std::string path = directory + "/" + picture.name;
		if (!WriteFileBytes(path, picture.stream)) {
			perror(path.c_str());
			return 1;
		}
		printf("%s (%zu bytes)\n", path.c_str(), picture.stream.size());
	}
	return 0;
}
