// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Built into the ThreadSanitizer test program only: the first data race
// ends the run and fails it, however the program is started.

extern "C" const char* __tsan_default_options()
{
	return "halt_on_error=1:second_deadlock_stack=1";
}
