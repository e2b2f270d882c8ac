// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef OUTPUT_BUDGET_H
#define OUTPUT_BUDGET_H

// The bytes one conversion of an animation may write, all its files
// together: a small file that plays a large canvas for long would
// otherwise fill a disk (a 788 KB MNG made 63 GB of frames).

#include <DataIO.h>

#include <string>

// Without --max-output: kOutputFloor, and kOutputPerInputByte for each
// byte of the input. The corpus's animations write at most 199 times their
// size (a 2 KB scroll of 903 frames, its frames and lists; its animated
// PNG 129 times) and 2.2 MB at most in all, far under the floor; an
// emulator's capture writes 9 times its size as frames. An input of 1 MB
// may so write 192 MiB: the PNG writer's work for that, where nothing
// compresses, keeps --frames and the animated PNG of such an input within
// a few seconds.
const uint64 kOutputFloor = 64ull << 20;
const uint64 kOutputPerInputByte = 128;

// The bound for an input of inputBytes: asked when it is not 0, else the
// default above.
uint64 OutputBound(uint64 inputBytes, uint64 asked);

// What a conversion has written against its bound, shared by every file
// it writes (not across threads).
class OutputBudget {
public:
	explicit				OutputBudget(uint64 bound) : fBound(bound) {}

	// Counts size bytes as written; false, and Exceeded() from then on,
	// when they would pass the bound: they are then not counted.
			bool			Take(uint64 size);
	// Gives back bytes taken but not written after all.
			void			GiveBack(uint64 size) { fUsed -= size; }
			bool			Exceeded() const { return fExceeded; }

			uint64			Bound() const { return fBound; }
			uint64			Used() const { return fUsed; }

private:
			uint64			fBound;
			uint64			fUsed = 0;
			bool			fExceeded = false;
};

// A stream that passes writes on to destination while the budget takes
// them; a write past the bound passes nothing on and fails with
// B_FILE_TOO_LARGE. Where destination has a position, so has this stream,
// and a write over bytes written before takes only what it adds.
class BoundedOutput : public BPositionIO {
public:
							BoundedOutput(BDataIO* destination,
								OutputBudget* budget);

	virtual	ssize_t			Write(const void* buffer, size_t size);

	virtual	ssize_t			ReadAt(off_t position, void* buffer,
								size_t size);
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	// B_NOT_SUPPORTED where destination has none.
	virtual	off_t			Position() const;

private:
			ssize_t			_Taken(uint64 size, ssize_t written);

			BDataIO*		fDestination;
			BPositionIO*	fPositioned;
			OutputBudget*	fBudget;
};

// "the output bound of N bytes for the M bytes of the input (--max-output
// raises it)", for the line that reports a conversion stopped there.
std::string OutputBoundText(const OutputBudget& budget, uint64 inputBytes);

#endif
