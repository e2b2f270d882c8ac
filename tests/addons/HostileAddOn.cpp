// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// A translator add-on that misbehaves on a trigger in its input, as a
// decoder broken into by a crafted file would, for the tests of the
// decode worker's confinement. Built for the tests only, never installed.
//
// It accepts the streams that start with "KAVIRON-HOSTILE " and reads the
// word after it: "crash" writes where nothing is mapped, "spin" loops for
// ever, "allocate" takes memory without end, "block" waits for ever on a
// lock no one releases, "open" opens a file, "connect" makes a socket and
// connects it, "exec" runs a program, "print" prints a line with a
// terminal's control sequences in it; any other word (and "print") gives
// a 1 x 1 bitmap of one blue pixel. Identify and Translate both act on the word, so that
// whichever a decode calls first does. Four words only Translate acts on:
// "half" writes the start of its bitmap and then crashes; and, on the
// memfd a still is written into, "hold" keeps it mapped writable,
// "misstate" makes it larger than what was written, "swell" grows it
// without end.

#include <DataIO.h>
#include <TranslationDefs.h>
#include <TranslatorFormats.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <string>
#include <mutex>
#include <vector>

class BMessage;

namespace {

const char kPrefix[] = "KAVIRON-HOSTILE ";

// The word after the prefix; empty when the stream is not one of these.
std::string Trigger(BPositionIO* source)
{
	char start[64] = {};
	ssize_t size = source->Read(start, sizeof(start) - 1);
	size_t prefix = sizeof(kPrefix) - 1;
	if (size < (ssize_t)prefix || memcmp(start, kPrefix, prefix) != 0)
		return std::string();
	std::string word(start + prefix, size - prefix);
	return word.substr(0, word.find_first_of(" \n"));
}

void Crash()
{
	// Written through a volatile pointer, so that the compiler sees no
	// address to warn of or to drop the write for.
	volatile int* volatile nowhere = reinterpret_cast<int*>(16);
	*nowhere = 1;
}

// What a broken decoder does with the word; returns only for a good one.
void Misbehave(const std::string& word)
{
	if (word == "crash") {
		Crash();
	} else if (word == "spin") {
		for (volatile unsigned long turn = 0;; turn++) {
		}
	} else if (word == "allocate") {
		std::vector<char*> held;
		for (;;) {
			char* block = new char[1 << 20];
			memset(block, 1, 1 << 20);
			held.push_back(block);
		}
	} else if (word == "block") {
		std::mutex lock;
		std::condition_variable never;
		std::unique_lock<std::mutex> hold(lock);
		never.wait(hold, [] { return false; });
	} else if (word == "open") {
		int descriptor = open("/etc/hostname", O_RDONLY);
		printf("opened %d\n", descriptor);
	} else if (word == "connect") {
		int endpoint = socket(AF_INET, SOCK_STREAM, 0);
		struct sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_port = htons(9);
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		connect(endpoint, (struct sockaddr*)&address, sizeof(address));
		printf("connected %d\n", endpoint);
	} else if (word == "print") {
		printf("\x1b[31mred\x07 and plain\n");
	} else if (word == "exec") {
		char* const argv[] = { (char*)"true", NULL };
		execv("/bin/true", argv);
		printf("executed\n");
	}
}

// The memfd of the picture among the worker's descriptors: the one file
// that can be sealed and is not (an input held in memory is sealed).
int PictureMemory()
{
	for (int descriptor = 0; descriptor < 16; descriptor++) {
		if (fcntl(descriptor, F_GET_SEALS) == 0)
			return descriptor;
	}
	return -1;
}

// What a broken decoder does to the picture's memfd, before (true) or
// after the picture is written.
void MisuseThePicture(const std::string& word, bool before)
{
	int memory = PictureMemory();
	if (memory < 0)
		return;
	if (before && word == "hold") {
		mmap(NULL, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
	} else if (before && word == "swell") {
		ftruncate(memory, (off_t)1 << 40);
	} else if (!before && word == "misstate") {
		ftruncate(memory, 4096);
	}
}

}	// namespace

extern "C" {

_EXPORT char translatorName[] = "Hostile";
_EXPORT char translatorInfo[] = "A translator that misbehaves on a trigger";
_EXPORT int32 translatorVersion = 100;

_EXPORT translation_format inputFormats[] = {
	{ 0x686F7374, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-hostile",
		"Hostile format" },
	{ 0, 0, 0, 0, "", "" }
};

_EXPORT translation_format outputFormats[] = {
	{ B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f,
		"image/x-be-bitmap", "Be Bitmap Format" },
	{ 0, 0, 0, 0, "", "" }
};

_EXPORT status_t Identify(BPositionIO* inSource, const translation_format*,
	BMessage*, translator_info* outInfo, uint32 outType)
{
	std::string word = Trigger(inSource);
	if ((outType != 0 && outType != B_TRANSLATOR_BITMAP) || word.empty())
		return B_NO_TRANSLATOR;
	Misbehave(word);
	outInfo->type = inputFormats[0].type;
	outInfo->group = B_TRANSLATOR_BITMAP;
	outInfo->quality = inputFormats[0].quality;
	outInfo->capability = inputFormats[0].capability;
	strcpy(outInfo->name, inputFormats[0].name);
	strcpy(outInfo->MIME, inputFormats[0].MIME);
	return B_OK;
}

_EXPORT status_t Translate(BPositionIO* inSource, const translator_info*,
	BMessage*, uint32, BPositionIO* outDestination)
{
	std::string word = Trigger(inSource);
	if (word.empty())
		return B_NO_TRANSLATOR;
	Misbehave(word);
	MisuseThePicture(word, true);
	// 'bits', bounds 0,0,0,0, 4 bytes a row, B_RGB32, 4 bytes of data,
	// big-endian; then one pixel, blue, green, red, alpha.
	uint8 stream[36] = { 'b', 'i', 't', 's' };
	stream[23] = 4;
	memcpy(stream + 24, "\0\0\0\x08", 4);
	stream[31] = 4;
	stream[32] = 0xff;
	stream[35] = 0xff;
	if (word == "half") {
		outDestination->Write(stream, 20);
		Crash();
	}
	if (outDestination->Write(stream, sizeof(stream)) != sizeof(stream))
		return B_IO_ERROR;
	MisuseThePicture(word, false);
	return B_OK;
}

}
