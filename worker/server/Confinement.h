// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WORKER_CONFINEMENT_H
#define WORKER_CONFINEMENT_H

// What the worker does to itself once its add-ons are loaded and before
// it reads a byte of any input.

#include <SupportDefs.h>

#include <string>

// Closes every descriptor above the channel: the worker starts with
// only its own (standard input on /dev/null, the notices' pipe as
// standard output and error, the channel), whatever its starter left
// open.
void CloseInheritedDescriptors();

// Builds the seccomp allow-list once, before a zygote forks its workers:
// each then loads it as it is, which takes a small part of building it.
// False, with error, when it cannot be built.
bool PrepareFilter(std::string* error);

// No new privileges; limits on processor time (SIGXCPU at cpuSeconds,
// SIGKILL a second later), memory and the size of a file written (both
// memoryLimit), none raised that was lower already; no core file, few
// descriptors; then
// the allow-list of PrepareFilter, whose every other system call kills
// the process with SIGSYS. False, with error, when any of it cannot be
// had: a worker that cannot confine itself decodes nothing.
bool Confine(uint32 cpuSeconds, uint64 memoryLimit, std::string* error);

// Whether, once confined, a picture as large as the memory limit fits in
// a file of the worker's: false when the caller's limit on the size of
// the files it writes was lower.
bool PictureInMemory();

#endif
