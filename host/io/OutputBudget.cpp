// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "OutputBudget.h"

#include <Errors.h>

#include <algorithm>

// Caps what one conversion writes: OutputBound sets the limit, and BoundedOutput takes a write's
// growth from the OutputBudget before passing it on, then returns what was not written. Streams
// sharing a budget stop together, since one refusal makes later takes fail. Positioned calls work
// only if the destination is a BPositionIO.
uint64 OutputBound(uint64 inputBytes, uint64 asked)
{
	if (asked != 0)
		return asked;
	// Divides first, as the product below could wrap.
	if (inputBytes > (UINT64_MAX - kOutputFloor) / kOutputPerInputByte)
		return UINT64_MAX;
	return kOutputFloor + kOutputPerInputByte * inputBytes;
}

bool OutputBudget::Take(uint64 size)
{
	// fUsed stays within fBound, so the subtraction cannot wrap: with 90 of 100 used, 20 is
	// refused, and then even 5.
	if (fExceeded || size > fBound - fUsed) {
		fExceeded = true;
		return false;
	}
	fUsed += size;
	return true;
}

BoundedOutput::BoundedOutput(BDataIO* destination, OutputBudget* budget)
	:
	fDestination(destination),
	fPositioned(dynamic_cast<BPositionIO*>(destination)),
	fBudget(budget)
{
}

ssize_t BoundedOutput::Write(const void* buffer, size_t size)
{
	if (!fBudget->Take(size))
		return B_FILE_TOO_LARGE;
	return _Taken(size, fDestination->Write(buffer, size));
}

ssize_t BoundedOutput::ReadAt(off_t position, void* buffer, size_t size)
{
	return fPositioned != NULL ? fPositioned->ReadAt(position, buffer, size)
		: (ssize_t)B_NOT_SUPPORTED;
}

ssize_t BoundedOutput::WriteAt(off_t position, const void* buffer,
	size_t size)
{
	off_t end;
	if (fPositioned == NULL || position < 0
		|| fPositioned->GetSize(&end) != B_OK) {
		return B_NOT_SUPPORTED;
	}
	// With the end at 100, 30 bytes at 90 add 20; at 150 they add 30, the gap uncounted.
	uint64 added = (uint64)position + size > (uint64)end
		? (uint64)position + size - (uint64)std::max(end, position) : 0;
	if (!fBudget->Take(added))
		return B_FILE_TOO_LARGE;
	return _Taken(added, fPositioned->WriteAt(position, buffer, size));
}

off_t BoundedOutput::Seek(off_t position, uint32 seekMode)
{
	return fPositioned != NULL ? fPositioned->Seek(position, seekMode)
		: (off_t)B_NOT_SUPPORTED;
}

off_t BoundedOutput::Position() const
{
	return fPositioned != NULL ? fPositioned->Position()
		: (off_t)B_NOT_SUPPORTED;
}

// Gives back what was taken for size bytes but not written.
ssize_t BoundedOutput::_Taken(uint64 size, ssize_t written)
{
	// An overwrite can return more than it added, 30 against 20; the min then gives back 0.
	fBudget->GiveBack(written < 0 ? size
		: size - std::min<uint64>(size, (uint64)written));
	return written;
}

std::string OutputBoundText(const OutputBudget& budget, uint64 inputBytes)
{
	return "the output bound of " + std::to_string(budget.Bound())
		+ " bytes for the " + std::to_string(inputBytes) + " bytes of the"
		" input (--max-output raises it)";
}
