// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// What the add-on makes of every corpus file (Identify's answer, Translate's
// status and output bytes, the PNG option on), held against the list in
// CorpusReference.tsv: a change to libmng or its patches that changes a
// picture shows here. A file whose output a mend changed on purpose carries
// its old hash and the reason in the list's last column.
//
// KAVIRON_WRITE_CORPUS_REFERENCE=FILE writes the list of what the add-on
// makes today to FILE instead of comparing (scripts/corpus-reference.sh).

#include "AddOnState.h"
#include "testing/BareDecoder.h"
#include "testing/Corpus.h"
#include "fixtures/Reference.h"
#include "fixtures/TemporaryDirectory.h"
#include "fixtures/TestIO.h"

#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>
#include <png.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SHA-256 of the bytes, in lower-case hex.
std::string SHA256(const uint8_t* data, size_t size)
{
	static const uint32_t kRound[64] = {
		0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
		0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
		0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
		0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
		0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
		0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
		0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
		0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
		0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
		0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
		0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
	};
	uint32_t state[8] = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
		0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };
	auto rotate = [](uint32_t x, int n) { return x >> n | x << (32 - n); };

	Bytes message(data, data + size);
	message.push_back(0x80);
	while (message.size() % 64 != 56)
		message.push_back(0);
	uint64_t bits = (uint64_t)size * 8;
	for (int shift = 56; shift >= 0; shift -= 8)
		message.push_back((uint8_t)(bits >> shift));

	for (size_t block = 0; block < message.size(); block += 64) {
		uint32_t w[64];
		for (int i = 0; i < 16; i++) {
			const uint8_t* p = &message[block + 4 * i];
			w[i] = (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
		}
		for (int i = 16; i < 64; i++) {
			uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18)
				^ w[i - 15] >> 3;
			uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19)
				^ w[i - 2] >> 10;
			w[i] = w[i - 16] + s0 + w[i - 7] + s1;
		}
		uint32_t v[8];
		for (int i = 0; i < 8; i++)
			v[i] = state[i];
		for (int i = 0; i < 64; i++) {
			uint32_t s1 = rotate(v[4], 6) ^ rotate(v[4], 11) ^ rotate(v[4], 25);
			uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
			uint32_t t1 = v[7] + s1 + choice + kRound[i] + w[i];
			uint32_t s0 = rotate(v[0], 2) ^ rotate(v[0], 13) ^ rotate(v[0], 22);
			uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
			for (int j = 7; j > 0; j--)
				v[j] = v[j - 1];
			v[4] += t1;
			v[0] = t1 + s0 + majority;
		}
		for (int i = 0; i < 8; i++)
			state[i] += v[i];
	}

	std::string hex;
	char digits[9];
	for (uint32_t word : state) {
		snprintf(digits, sizeof(digits), "%08x", word);
		hex += digits;
	}
	return hex;
}

std::string StatusName(status_t status)
{
	switch (status) {
		case B_OK:
			return "ok";
		case B_NO_TRANSLATOR:
			return "no-translator";
		default:
			return std::to_string(status);
	}
}

// One file's line of the list, less its note: path, Identify's answer,
// Translate's status, its output's size and hash.
std::string Outcome(const std::string& name, const Bytes& stream)
{
	std::string line;
	CapturedOutput([&] {
		BMemoryIO source(stream.data(), stream.size());
		translator_info info;
		status_t identified = Identify(&source, NULL, NULL, &info,
			B_TRANSLATOR_BITMAP);

		BMemoryIO input(stream.data(), stream.size());
		BMallocIO output;
		status_t translated = Translate(&input, NULL, NULL,
			B_TRANSLATOR_BITMAP, &output);
		const uint8_t* bytes = static_cast<const uint8_t*>(output.Buffer());
		size_t length = output.BufferLength();
		line = name + "\t" + StatusName(identified) + "\t"
			+ StatusName(translated) + "\t" + std::to_string(length) + "\t"
			+ SHA256(length > 0 ? bytes : (const uint8_t*)"", length);
	});
	return line;
}

std::string ReferencePath()
{
	return std::string(KAVIRON_SOURCE_DIR) + "/tests/CorpusReference.tsv";
}

struct ReferenceLine {
	std::string outcome;	// the line less its note
	std::string note;		// "was HASH: why", or empty
};

// The list by path; comment lines (#) skipped.
std::map<std::string, ReferenceLine> ReadReference(const std::string& path)
{
	std::map<std::string, ReferenceLine> lines;
	std::ifstream file(path);
	std::string text;
	while (std::getline(file, text)) {
		if (text.empty() || text[0] == '#')
			continue;
		std::vector<std::string> fields;
		std::stringstream split(text);
		std::string field;
		while (std::getline(split, field, '\t'))
			fields.push_back(field);
		if (fields.size() < 5)
			continue;
		ReferenceLine& line = lines[fields[0]];
		line.outcome = fields[0] + "\t" + fields[1] + "\t" + fields[2] + "\t"
			+ fields[3] + "\t" + fields[4];
		if (fields.size() > 5)
			line.note = fields[5];
	}
	return lines;
}

// The interlaced PNG images a file holds (itself, or those an MNG embeds
// from IHDR to IEND), each as a PNG of its own.
std::vector<Bytes> InterlacedImages(const Bytes& stream)
{
	std::vector<Bytes> images;
	Bytes image;
	bool inside = false;
	for (const ChunkPlace& chunk : ListChunks(stream)) {
		if (chunk.type == "IHDR") {
			inside = chunk.length == 13 && stream[chunk.dataOffset + 12] == 1;
			image = PNGSignature();
		}
		if (!inside)
			continue;
		image.insert(image.end(), stream.begin() + chunk.start,
			stream.begin() + chunk.end);
		if (chunk.type == "IEND") {
			images.push_back(image);
			inside = false;
		}
	}
	return images;
}

struct MemoryPNG {
	const Bytes* bytes;
	size_t position;
};

void ReadMemoryPNG(png_structp png, png_bytep buffer, png_size_t size)
{
	MemoryPNG* source = static_cast<MemoryPNG*>(png_get_io_ptr(png));
	if (size > source->bytes->size() - source->position)
		png_error(png, "unexpected end of data");
	memcpy(buffer, source->bytes->data() + source->position, size);
	source->position += size;
}

void StopOnPNGError(png_structp png, png_const_charp)
{
	png_longjmp(png, 1);
}

// The same PNG with its image data stored without interlacing: libpng
// undoes the passes, samples untouched; every other chunk stays as it was.
// Empty when libpng cannot read it.
Bytes WithoutInterlace(const Bytes& stream)
{
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL,
		StopOnPNGError, StopOnPNGError);
	png_infop info = png_create_info_struct(png);
	MemoryPNG source = { &stream, 0 };
	// On the heap: an error jumps past the destructors of locals.
	struct Buffers {
		Bytes pixels;
		std::vector<png_bytep> rows;
	};
	Buffers* volatile buffers = new Buffers();
	if (info == NULL || setjmp(png_jmpbuf(png))) {
		delete buffers;
		png_destroy_read_struct(&png, &info, NULL);
		return Bytes();
	}
	png_set_read_fn(png, &source, ReadMemoryPNG);
	png_read_info(png, info);
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	png_uint_32 height = png_get_image_height(png, info);
	size_t rowBytes = png_get_rowbytes(png, info);
	buffers->pixels.resize(rowBytes * height);
	for (png_uint_32 y = 0; y < height; y++)
		buffers->rows.push_back(&buffers->pixels[y * rowBytes]);
	png_read_image(png, buffers->rows.data());
	png_destroy_read_struct(&png, &info, NULL);
	Bytes raw;
	for (png_uint_32 y = 0; y < height; y++) {
		raw.push_back(0);
		raw.insert(raw.end(), buffers->rows[y], buffers->rows[y] + rowBytes);
	}
	delete buffers;

	Bytes out = PNGSignature();
	bool dataWritten = false;
	for (const ChunkPlace& chunk : ListChunks(stream)) {
		Bytes data(stream.begin() + chunk.dataOffset,
			stream.begin() + chunk.dataOffset + chunk.length);
		if (chunk.type == "IDAT") {
			if (!dataWritten)
				PutBytes(out, Chunk("IDAT", Compress(raw)));
			dataWritten = true;
			continue;
		}
		if (chunk.type == "IHDR")
			data[12] = 0;
		PutBytes(out, Chunk(chunk.type.c_str(), data));
	}
	return out;
}

// What libmng paints of the two, alike; a text saying where they differ.
std::string Disagreement(const BareDecode& interlaced,
	const BareDecode& plain)
{
	if (!interlaced.error.empty() || !plain.error.empty())
		return "libmng: " + interlaced.error + plain.error;
	Bytes interlacedPixels = interlaced.canvas.RGBA();
	Bytes plainPixels = plain.canvas.RGBA();
	if (interlacedPixels.size() != plainPixels.size())
		return "sizes differ";
	for (size_t i = 0; i < plainPixels.size(); i++) {
		if (interlacedPixels[i] != plainPixels[i])
			return "byte " + std::to_string(i) + " differs";
	}
	return "";
}

}	// namespace


TEST(CorpusReference, EveryFileDecodesAsRecorded)
{
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	std::vector<std::string> files = CorpusFiles();
	ASSERT_GT(files.size(), 400u);
	ScopedSettings settings(true);

	const char* writeTo = getenv("KAVIRON_WRITE_CORPUS_REFERENCE");
	if (writeTo != NULL && *writeTo != '\0') {
		std::map<std::string, ReferenceLine> old
			= ReadReference(ReferencePath());
		std::ofstream out(writeTo);
		out << "# path\tIdentify\tTranslate\toutput bytes\toutput SHA-256"
			"\t[was OLD-SHA-256: why it changed]\n";
		for (const std::string& path : files) {
			std::string name = path.substr(corpus.size() + 1);
			out << Outcome(name, ReadFileBytes(path));
			if (!old[name].note.empty())
				out << "\t" << old[name].note;
			out << "\n";
		}
		ASSERT_TRUE(out.good()) << writeTo;
		return;
	}

	std::map<std::string, ReferenceLine> reference
		= ReadReference(ReferencePath());
	ASSERT_FALSE(reference.empty()) << ReferencePath();
	EXPECT_EQ(reference.size(), files.size())
		<< "the list and the corpus hold different files";
	for (const std::string& path : files) {
		std::string name = path.substr(corpus.size() + 1);
		auto found = reference.find(name);
		if (found == reference.end()) {
			ADD_FAILURE() << name << " is not in the list";
			continue;
		}
		EXPECT_EQ(Outcome(name, ReadFileBytes(path)), found->second.outcome);
	}
}

// The files whose output a mend changed carry a note; those changed by the
// Adam7 mend now paint each of their interlaced images as libmng paints the
// same samples stored without interlacing (libpng undoes the passes), with
// every other chunk, gAMA and the rest, as it was.
TEST(CorpusReference, ChangedFilesHoldTheRightPixels)
{
	std::string corpus = CorpusDirectory();
	if (corpus.empty())
		GTEST_SKIP() << "the corpus is not there";
	int checked = 0;
	for (const auto& entry : ReadReference(ReferencePath())) {
		if (entry.second.note.empty())
			continue;
		SCOPED_TRACE(entry.first);
		ASSERT_NE(entry.second.note.find("Adam7"), std::string::npos)
			<< "a change with no check: " << entry.second.note;
		std::vector<Bytes> images
			= InterlacedImages(ReadFileBytes(corpus + "/" + entry.first));
		EXPECT_FALSE(images.empty());
		for (size_t i = 0; i < images.size(); i++) {
			Bytes plain = WithoutInterlace(images[i]);
			// A delta's or a palette-less embedded image stands not alone.
			if (plain.empty())
				continue;
			EXPECT_EQ(Disagreement(BareDisplay(images[i], { 1000, true }),
				BareDisplay(plain, { 1000, true })), "") << "image " << i;
			checked++;
		}
	}
	EXPECT_GT(checked, 0);
}
