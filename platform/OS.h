// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

// What the system says of itself; of it, only what the programs here ask.
typedef struct {
	// The processors this program may run on: fewer than the machine has
	// when it is confined to some (taskset, a container's share); at
	// least 1.
	uint32 cpu_count;
} system_info;

// Fills info; B_OK (it cannot fail here).
status_t get_system_info(system_info* info);

#endif
