// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "testing/Files.h"

#include <fstream>
#include <iterator>

// Reads and writes whole files in binary mode through std::string; the Bytes versions copy to or
// from a string and call the string ones.
bool ReadWholeFile(const std::string& path, std::string* content)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		return false;
	content->assign(std::istreambuf_iterator<char>(file),
		std::istreambuf_iterator<char>());
	return !file.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& content)
{
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file.write(content.data(), content.size());
	// Closing flushes the buffer, so a write that fails only then still sets the fail state tested
	// below.
	file.close();
	return !file.fail();
}

Bytes ReadFileBytes(const std::string& path)
{
	std::string content;
	if (!ReadWholeFile(path, &content))
		return Bytes();
	return Bytes(content.begin(), content.end());
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
	return WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}
