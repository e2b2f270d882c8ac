// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Stripes compressed on their own joined into one deflate stream: each
// stream's final block made to go on, whatever blocks it holds.

#include "png/PngDeflate.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Deflated(const Bytes& data, int level)
{
	libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
	Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
	out.resize(libdeflate_deflate_compress(compressor, data.data(),
		data.size(), out.data(), out.size()));
	libdeflate_free_compressor(compressor);
	return out;
}

// The raw deflate stream inflated; empty with ok false when zlib finds it
// broken or not ended.
Bytes Inflated(const Bytes& stream, bool* ok)
{
	z_stream z;
	memset(&z, 0, sizeof(z));
	inflateInit2(&z, -15);
	Bytes out;
	uint8_t buffer[65536];
	z.next_in = const_cast<Bytef*>(stream.data());
	z.avail_in = (uInt)stream.size();
	int result;
	do {
		z.next_out = buffer;
		z.avail_out = sizeof(buffer);
		result = inflate(&z, Z_NO_FLUSH);
		out.insert(out.end(), buffer, z.next_out);
	} while (result == Z_OK);
	inflateEnd(&z);
	*ok = result == Z_STREAM_END && z.avail_in == 0;
	return out;
}

Bytes Noise(size_t length, uint32_t seed)
{
	Bytes out(length);
	for (uint8_t& byte : out) {
		seed = seed * 1103515245 + 12345;
		byte = (uint8_t)(seed >> 16);
	}
	return out;
}

// Text-like data whose statistics change along it: several dynamic
// blocks.
Bytes Words(size_t length)
{
	static const char* const kWords[] = { "stripe ", "filter ", "deflate ",
		"row ", "canvas ", "PNG " };
	Bytes out;
	for (size_t i = 0; out.size() < length; i++) {
		const char* word = kWords[(i * 7 + i / 1000) % 6];
		out.insert(out.end(), word, word + strlen(word));
		if (i % 13 == 0)
			out.push_back((uint8_t)(i >> (i / 5000 % 8)));
	}
	out.resize(length);
	return out;
}

TEST(DeflateJoin, AStreamMadeToGoOnInflatesWithTheNextAsOne)
{
	struct JoinCase {
		const char* name;
		Bytes data;
	} cases[] = {
		{ "noise: stored blocks", Noise(200000, 1) },
		{ "words: dynamic blocks", Words(400000) },
		{ "three bytes: a fixed block", { 'a', 'b', 'c' } },
		{ "nothing", {} },
		{ "one byte again and again", Bytes(1 << 20, 7) },
		{ "noise, then words", [] {
			Bytes both = Noise(70000, 2);
			Bytes words = Words(90000);
			both.insert(both.end(), words.begin(), words.end());
			return both; }() },
	};
	Bytes next = Words(5000);
	for (const JoinCase& test : cases) {
		SCOPED_TRACE(test.name);
		for (int level : { 1, 6, 12 }) {
			SCOPED_TRACE(level);
			// Behind a few bytes of the stream before it, as a stripe
			// lies in its picture's data.
			Bytes joined = { 1, 2, 3 };
			Bytes first = Deflated(test.data, level);
			joined.insert(joined.end(), first.begin(), first.end());
			ASSERT_TRUE(OpenDeflateEnding(&joined, 3));
			EXPECT_EQ(std::vector<uint8_t>(joined.begin(), joined.begin() + 3),
				Bytes({ 1, 2, 3 }));
			Bytes second = Deflated(next, level);
			joined.insert(joined.end(), second.begin(), second.end());

			bool ok = false;
			Bytes inflated = Inflated(Bytes(joined.begin() + 3, joined.end()),
				&ok);
			EXPECT_TRUE(ok);
			Bytes wanted = test.data;
			wanted.insert(wanted.end(), next.begin(), next.end());
			EXPECT_TRUE(inflated == wanted);
		}
	}
}

TEST(DeflateJoin, WhatIsNoWholeStreamIsRefusedAndLeftAlone)
{
	Bytes whole = Deflated(Words(100000), 6);
	struct BrokenCase {
		const char* name;
		Bytes data;
	} cases[] = {
		{ "cut short", Bytes(whole.begin(), whole.begin() + whole.size() / 2) },
		{ "no final block", [&] {
			Bytes open = whole;
			OpenDeflateEnding(&open, 0);
			return open; }() },
		{ "block type 3", { 0x07 } },
		{ "a stored block's length not matched", { 0x01, 0x05, 0x00, 0x00,
			0x00 } },
		{ "nothing", {} },
	};
	for (const BrokenCase& test : cases) {
		SCOPED_TRACE(test.name);
		Bytes data = test.data;
		EXPECT_FALSE(OpenDeflateEnding(&data, 0));
		EXPECT_TRUE(data == test.data);
	}
}

}	// namespace
