// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

// What Haiku's own C library headers give its API headers, and Linux's do
// not: included before anything else when the add-on's sources are
// compiled against Haiku's headers on Linux.

#include <config/types.h>
#include <stddef.h>

typedef __haiku_addr_t addr_t;
