// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTING_FILES_H
#define TESTING_FILES_H

#include "testing/Streams.h"

#include <string>

// Whole files at once, for the tests and for the programs that write
// their inputs.

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* content);
// Replaces the file's content with these bytes; false on any failure.
bool WriteWholeFile(const std::string& path, const std::string& content);
// The same for streams held as Bytes: a file that cannot be read gives no
// bytes.
Bytes ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const Bytes& bytes);

#endif
