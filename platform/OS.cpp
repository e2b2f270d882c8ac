// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <OS.h>

#include <sched.h>
#include <unistd.h>

status_t get_system_info(system_info* info)
{
	cpu_set_t allowed;
	CPU_ZERO(&allowed);
	int count = 0;
	if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
		count = CPU_COUNT(&allowed);
	// Beyond what one set holds, or when the call is refused: every
	// processor online.
	if (count <= 0)
		count = (int)sysconf(_SC_NPROCESSORS_ONLN);
	info->cpu_count = count > 0 ? (uint32)count : 1;
	return B_OK;
}
