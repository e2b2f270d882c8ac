// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Writes the seed inputs into directories below the one given, for the
// fuzzers to start from and the replay binaries to run over: images/ and
// settings/, the project's own seeds; structured/, the seeds that hold
// every chunk of MNG and JNG; and regressions/, the regression table's
// image inputs (NAME.mng), for the fuzzers and bench/robustness.sh.

#include "fuzz/StructuredSeeds.h"
#include "testing/Regressions.h"
#include "testing/Seeds.h"
#include "testing/Files.h"

#include <stdio.h>

#include <filesystem>
#include <system_error>

namespace {

bool WriteAll(const std::filesystem::path& directory,
	const std::vector<NamedInput>& inputs)
{
	std::error_code error;
	std::filesystem::create_directories(directory, error);
	if (error) {
		fprintf(stderr, "fuzz-seeds: %s: %s\n", directory.c_str(),
			error.message().c_str());
		return false;
	}
	for (const NamedInput& input : inputs) {
		std::filesystem::path path = directory / input.name;
		if (!WriteFileBytes(path.string(), input.data)) {
			fprintf(stderr, "fuzz-seeds: %s: cannot be written\n",
				path.c_str());
			return false;
		}
	}
	return true;
}

// The image rows of the regression table, by name.
std::vector<NamedInput> RegressionInputs()
{
	std::vector<NamedInput> inputs;
	for (const Regression& regression : ImageRegressions()) {
		inputs.push_back(NamedInput{ std::string(regression.name) + ".mng",
			RegressionInput(regression) });
	}
	return inputs;
}

}	// namespace


int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: fuzz-seeds DIRECTORY\n");
		return 2;
	}
	std::filesystem::path directory(argv[1]);
	return WriteAll(directory / "images", ImageSeeds())
		&& WriteAll(directory / "settings", SettingsSeeds())
		&& WriteAll(directory / "structured", StructuredSeeds())
		&& WriteAll(directory / "regressions", RegressionInputs()) ? 0 : 1;
}
