// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "PlayedFiles.h"

#include "Reports.h"

// Opens the input before the output, so that an input that fails leaves the output unopened.
// Commit and IsDirect go by the name kept here, so Open must come first.
std::string PlayedFiles::Open(const std::string& input,
	const std::string& output)
{
	fOutput = output;
	std::string failure = OpenInput(input, output, fRun.taken, &fReader);
	if (!failure.empty())
		return failure;
	fDestination = &fStandardOutput;
	if (output != "-") {
		status_t status = fFile.Open(output);
		if (status != B_OK)
			return WriteFailure(output, status);
		// Set only once the file is open; after a failure above, the destination is still standard
		// output.
		fDestination = &fFile.File();
	}
	return "";
}

std::string PlayedFiles::Commit()
{
	if (fOutput == "-")
		return "";
	status_t status = fFile.Commit();
	return status == B_OK ? "" : WriteFailure(fOutput, status);
}

bool PlayedFiles::IsDirect() const
{
	return fOutput == "-" || fFile.IsDirect();
}
