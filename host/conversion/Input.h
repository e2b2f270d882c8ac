// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef INPUT_H
#define INPUT_H

// An input as the translators read it: a file, or standard input for "-".

#include <DataIO.h>
#include <File.h>

#include <memory>
#include <string>

class Input {
public:
	// Opens the file. Standard input ("-") and a file that cannot seek (a
	// FIFO, a socket: /dev/stdin on a pipe, a shell's <(...)) are taken
	// into memory instead, since the translators seek in what they read
	// and every add-on reads it from its start: each is read once per
	// run, and every Input of it reads the same bytes. B_OK or why not.
			status_t		Open(const std::string& path);
			BPositionIO*	Stream();

	// Whether the stream starts with the PNG signature.
			bool			IsPNG();

private:
			BFile			fFile;
			std::unique_ptr<BMemoryIO> fMemory;
};

#endif
