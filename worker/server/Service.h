// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WORKER_SERVICE_H
#define WORKER_SERVICE_H

// The worker's answers to the client's requests (worker/Protocol.h).

#include "roster/Roster.h"

// Answers the requests on the channel, one after the other, until the
// client closes it; the worker's exit status.
int ServeRequests(const Roster& roster);

#endif
