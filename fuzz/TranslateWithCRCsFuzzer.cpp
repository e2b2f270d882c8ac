// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Translate on each input with its chunks' CRCs made right, the PNG option
// on: mutations reach the display code instead of stopping at the CRC.
#include "testing/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzTranslateWithCRCs(data, size, true);
	return 0;
}
