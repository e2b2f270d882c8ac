// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The sanitizers' settings, built into every program of the sanitizer
// build so that a replay, a fuzzer and a test all run the same way without
// any environment. Options given in ASAN_OPTIONS and the like still win.

extern "C" {

// allocator_may_return_null: a request too large to be had fails as it
// does without the sanitizer, and libmng sees its null.
const char* __asan_default_options()
{
	return "detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
		":allocator_may_return_null=1";
}

const char* __ubsan_default_options()
{
	return "print_stacktrace=1:halt_on_error=1";
}

// Leaks of libmng's own, out of the add-on's reach, each with the input
// that shows it, until it is mended. Mended in patches/libmng: none left.
const char* __lsan_default_suppressions()
{
	return "";
}

}
