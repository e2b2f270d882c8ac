// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron_bare_convert IN OUT: libmng driven bare (BareDisplay) on the
// whole of IN, the bitmap stream the add-on would give written to OUT: the
// floor a conversion to .bits is held against, as a process.
// kaviron_bare_convert --identify IN: libmng's read of IN without display
// (BareRead), as the add-on's Identify reads; the status is 0 when it
// reached the closing chunk without an error.

#include "testing/BareDecoder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

void PutBigEndian32(uint8_t* out, uint32_t value)
{
	out[0] = (uint8_t)(value >> 24);
	out[1] = (uint8_t)(value >> 16);
	out[2] = (uint8_t)(value >> 8);
	out[3] = (uint8_t)value;
}

void PutBigEndianFloat(uint8_t* out, float value)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	PutBigEndian32(out, bits);
}

bool WriteAll(int descriptor, const uint8_t* data, size_t size)
{
	while (size > 0) {
		ssize_t put = write(descriptor, data, size);
		if (put <= 0)
			return false;
		data += put;
		size -= put;
	}
	return true;
}

}	// namespace


int main(int argc, char** argv)
{
	bool identify = argc == 3 && strcmp(argv[1], "--identify") == 0;
	if (argc != 3) {
		fprintf(stderr, "usage: kaviron_bare_convert IN OUT\n"
			"       kaviron_bare_convert --identify IN\n");
		return 2;
	}
	const char* path = identify ? argv[2] : argv[1];
	int input = open(path, O_RDONLY);
	struct stat info;
	if (input < 0 || fstat(input, &info) != 0) {
		perror(path);
		return 1;
	}
	std::vector<uint8_t> data(info.st_size);
	if (read(input, data.data(), data.size()) != (ssize_t)data.size()) {
		perror(path);
		return 1;
	}
	close(input);

	if (identify) {
		mng_retcode result = BareRead(data.data(), data.size());
		if (result != MNG_NOERROR) {
			fprintf(stderr, "kaviron_bare_convert: %s: libmng error %d\n",
				path, (int)result);
			return 1;
		}
		return 0;
	}

	BareDecode decode = BareDisplay(data.data(), data.size());
	const BareCanvas& canvas = decode.canvas;
	if (!decode.Painted()) {
		fprintf(stderr, "kaviron_bare_convert: %s: nothing painted\n",
			argv[1]);
		return 1;
	}

	// The add-on's header: 'bits', bounds 0, 0, W-1, H-1, rowBytes,
	// B_RGB32, dataSize.
	uint32_t rowBytes = canvas.Width() * 4;
	uint8_t header[32];
	PutBigEndian32(header, 0x62697473);
	PutBigEndianFloat(header + 4, 0);
	PutBigEndianFloat(header + 8, 0);
	PutBigEndianFloat(header + 12, canvas.Width() - 1.0f);
	PutBigEndianFloat(header + 16, canvas.Height() - 1.0f);
	PutBigEndian32(header + 20, rowBytes);
	PutBigEndian32(header + 24, 8);
	PutBigEndian32(header + 28, rowBytes * canvas.Height());

	int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
	bool written = output >= 0 && WriteAll(output, header, sizeof(header))
		&& WriteAll(output, canvas.Pixels(), (size_t)rowBytes * canvas.Height());
	if (output < 0 || close(output) != 0 || !written) {
		perror(argv[2]);
		return 1;
	}
	return 0;
}
