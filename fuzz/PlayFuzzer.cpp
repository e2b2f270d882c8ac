// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The host's playback of whole animations on each input.
#include "testing/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzPlay(data, size);
	return 0;
}
