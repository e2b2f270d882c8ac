// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Identify on each input; built twice, with the PNG option off and on
// (KAVIRON_FUZZ_HANDLE_PNG 0 or 1).
#include "testing/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzIdentify(data, size, KAVIRON_FUZZ_HANDLE_PNG != 0);
	return 0;
}
