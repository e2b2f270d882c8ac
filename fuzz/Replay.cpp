// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Runs a fuzz target over the files named on the command line, and over
// every file below the directories named there, the way a libFuzzer binary
// runs over its arguments; so the targets build and replay with any
// compiler, without libFuzzer. Exit status: 0 when every input ran, 1 when
// one could not be read, 2 for a wrong command line. A target that breaks
// its contract aborts, as under libFuzzer.

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc,
	char*** argv);

namespace {

namespace fs = std::filesystem;

// The files below path in name order, or path itself when it is a file.
bool CollectInputs(const std::string& path, std::vector<std::string>* inputs)
{
	std::error_code error;
	if (!fs::is_directory(path, error)) {
		if (!fs::exists(path, error)) {
			fprintf(stderr, "replay: %s: no such file or directory\n",
				path.c_str());
			return false;
		}
		inputs->push_back(path);
		return true;
	}

	std::vector<std::string> found;
	fs::recursive_directory_iterator entry(path, error), end;
	for (; !error && entry != end; entry.increment(error)) {
		if (entry->is_regular_file(error))
			found.push_back(entry->path().string());
	}
	if (error) {
		fprintf(stderr, "replay: %s: %s\n", path.c_str(),
			error.message().c_str());
		return false;
	}
	std::sort(found.begin(), found.end());
	inputs->insert(inputs->end(), found.begin(), found.end());
	return true;
}

bool ReadInput(const std::string& path, std::vector<uint8_t>* data)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		return false;
	data->assign(std::istreambuf_iterator<char>(file),
		std::istreambuf_iterator<char>());
	return !file.bad();
}

}	// namespace


int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...\n", argv[0]);
		return 2;
	}
	if (LLVMFuzzerInitialize != NULL)
		LLVMFuzzerInitialize(&argc, &argv);

	std::vector<std::string> inputs;
	bool complete = true;
	for (int i = 1; i < argc; i++)
		complete = CollectInputs(argv[i], &inputs) && complete;

	size_t executed = 0;
	for (const std::string& path : inputs) {
		std::vector<uint8_t> data;
		if (!ReadInput(path, &data)) {
			fprintf(stderr, "replay: %s: cannot be read\n", path.c_str());
			complete = false;
			continue;
		}
		// Named before it runs, so that a crash report follows its input.
		fprintf(stderr, "Running: %s\n", path.c_str());
		LLVMFuzzerTestOneInput(data.data(), data.size());
		executed++;
	}
	fprintf(stderr, "Executed %zu inputs\n", executed);
	return complete ? 0 : 1;
}
