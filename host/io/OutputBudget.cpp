// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "OutputBudget.h"

#include <Errors.h>

uint64 OutputBound(uint64 inputBytes, uint64 asked)
{
	if (asked != 0)
		return asked;
	if (inputBytes > (UINT64_MAX - kOutputFloor) / kOutputPerInputByte)
		return UINT64_MAX;
	return kOutputFloor + kOutputPerInputByte * inputBytes;
}

bool OutputBudget::Take(uint64 size)
{
	if (fExceeded || size > fBound - fUsed) {
		fExceeded = true;
		return false;
	}
	fUsed += size;
	return true;
}

ssize_t BoundedOutput::Write(const void* buffer, size_t size)
{
	if (!fBudget->Take(size))
		return B_FILE_TOO_LARGE;
	ssize_t written = fDestination->Write(buffer, size);
	fBudget->GiveBack(written < 0 ? size : size - (size_t)written);
	return written;
}

std::string OutputBoundText(const OutputBudget& budget, uint64 inputBytes)
{
	return "the output bound of " + std::to_string(budget.Bound())
		+ " bytes for the " + std::to_string(inputBytes) + " bytes of the"
		" input (--max-output raises it)";
}
