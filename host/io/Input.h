// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef INPUT_H
#define INPUT_H

// An input as the translators read it: a file, or standard input for "-".

#include <DataIO.h>
#include <File.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Standard input and the files that cannot seek (a FIFO, a socket:
// /dev/stdin on a pipe, a shell's <(...)), each read whole the first time
// a run opens it, since the translators seek in what they read and every
// add-on reads it from its start: every Input of it then reads the same
// bytes. Any thread may open inputs through one set at once.
class TakenInputs {
public:
	struct Taken {
		std::once_flag read;
		std::vector<char> bytes;
		status_t status = B_OK;
	};

	// The input at path, read the first time it is asked for.
			const Taken&	Take(const std::string& path);

private:
			std::mutex		fLock;
			std::map<std::string, std::unique_ptr<Taken>> fTaken;
};

class Input {
public:
							~Input();

	// Opens the file, or takes it into memory through taken when it cannot
	// seek or is "-". B_OK or why not.
			status_t		Open(const std::string& path, TakenInputs* taken);
			BPositionIO*	Stream();
	// The input as a decode worker takes it (worker/DecodeWorker.h): the
	// file opened again for reading, or a sealed memfd of what was
	// taken; made at the first call, closed with the input. -1, with
	// errno, when it cannot be had.
			int				Descriptor();

	// Whether the stream starts with the PNG signature.
			bool			IsPNG();

private:
			std::string		fPath;
			BFile			fFile;
			const TakenInputs::Taken* fTaken = NULL;
			std::unique_ptr<BMemoryIO> fMemory;
			int				fDescriptor = -1;
};

// Whether the two names lead to one file.
bool SameFile(const std::string& a, const std::string& b);

// The line refusing an open input whose picture is too large for any
// decode to hold (PictureHeader.h), before anything is decoded; empty
// when it may be decoded.
std::string RefuseIfTooLarge(const std::string& file, Input* input);

// Opens the input of a conversion to output, unless the output would
// replace it or the picture is too large: empty, or the line that says why
// the conversion cannot go on.
std::string OpenInput(const std::string& input, const std::string& output,
	TakenInputs* taken, Input* reader);

#endif
