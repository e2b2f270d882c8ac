// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TESTING_FUZZ_TARGETS_H
#define TESTING_FUZZ_TARGETS_H

// The bodies of the fuzz targets. Each feeds one input to one entry point
// of the add-on, or to the host's playback, in-process, and aborts when the
// answer breaks that entry point's contract, so that a fuzzer counts a
// broken contract as a crash.
// The libFuzzer entry points, the replay main and the sanitizer tests all
// call these. They set g_settings.handlePNG themselves (under its lock) and
// may be called from one thread at a time.

#include <stddef.h>
#include <stdint.h>

// Identify on the bytes (a BMemoryIO), with the option as given.
void FuzzIdentify(const uint8_t* data, size_t size, bool handlePNG);

// Translate on the bytes into a BMallocIO, with the option as given.
void FuzzTranslate(const uint8_t* data, size_t size, bool handlePNG);

// FuzzTranslate on a copy of the bytes in which every whole chunk's CRC is
// made right: Translate stops at the first CRC mismatch, so without this
// nearly every mutation ends the decode at the chunk it touched.
void FuzzTranslateWithCRCs(const uint8_t* data, size_t size, bool handlePNG);

// Play on the bytes (a BMemoryIO), each frame checked as it comes: one after
// another from 0, a canvas of one size, and a changed rectangle that is
// exactly where the frame differs from the one before.
void FuzzPlay(const uint8_t* data, size_t size);

// The bytes as a settings file: the line reader and the line parser in
// memory, then LoadSettingsFile on a file holding the same bytes, which
// must come to the same option.
void FuzzSettings(const uint8_t* data, size_t size);

#endif
