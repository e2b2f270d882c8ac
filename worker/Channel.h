// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WORKER_CHANNEL_H
#define WORKER_CHANNEL_H

// One end of the socket between the client and a worker: whole packets,
// with descriptors beside them. Both sides use it; neither keeps state in
// it, so any thread that owns the end may call it.

#include <stddef.h>
#include <sys/types.h>

// The most descriptors one packet carries.
const int kMaxPacketDescriptors = 2;

// Sends size bytes as one packet, with the descriptors given (none when
// count is 0); again after a signal. True when the packet went.
bool SendPacket(int channel, const void* data, size_t size,
	const int* descriptors = NULL, int count = 0);

// Sends a packet of two parts, a record and the bytes after it.
bool SendPacket(int channel, const void* head, size_t headSize,
	const void* body, size_t bodySize);

// Receives one packet into buffer: its size, 0 when the other end has
// closed, -1 on an error or a packet larger than capacity (its end cut
// off). Descriptors that come with it are taken close-on-exec into
// descriptors (up to capacity; those beyond are closed), their number in
// *count; any that come where none are wanted are closed.
ssize_t ReceivePacket(int channel, void* buffer, size_t capacity,
	int* descriptors = NULL, int* count = NULL);

#endif
