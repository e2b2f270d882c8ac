// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WORKER_ZYGOTE_H
#define WORKER_ZYGOTE_H

// A worker that has loaded the add-ons once and forks a worker for each
// input: a fork of a loaded process costs a fraction of a millisecond, a
// worker started anew some milliseconds (bench/RESULTS.md). The zygote
// itself reads no input and stays as it started; each worker it forks
// confines itself before it reads a byte, as one started anew does.

#include "Protocol.h"

// Serves the client's fork and kill requests on the channel; returns only
// in a worker just forked, with its request and with its channel on the
// channel's descriptor and its notices' pipe as standard output and
// error, nothing else open. When the client closes the channel the
// workers still running are killed and the zygote exits.
void ServeForks(ForkRequest* forked);

#endif
