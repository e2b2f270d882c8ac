// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Each input as the settings file's content.
#include "testing/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzSettings(data, size);
	return 0;
}
