// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Channel.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Moves whole packets, with open descriptors beside them, across a socket and keeps nothing
// between calls. A send counts as done only when the kernel took the full size, since the rest of
// a packet cannot follow later. The receiving side sorts out the descriptors before it judges the
// packet, so one that arrived cut off leaves none of them open.
bool SendPacket(int channel, const void* data, size_t size,
	const int* descriptors, int count)
{
	struct iovec part = { const_cast<void*>(data), size };
	struct msghdr message = {};
	message.msg_iov = &part;
	message.msg_iovlen = 1;
	alignas(struct cmsghdr) char control[CMSG_SPACE(
		sizeof(int) * kMaxPacketDescriptors)];
	// control has room for kMaxPacketDescriptors; a larger count would run the memcpy below past
	// its end.
	if (count > kMaxPacketDescriptors)
		return false;
	if (count > 0) {
		memset(control, 0, sizeof(control));
		message.msg_control = control;
		message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
		struct cmsghdr* header = CMSG_FIRSTHDR(&message);
		header->cmsg_level = SOL_SOCKET;
		header->cmsg_type = SCM_RIGHTS;
		header->cmsg_len = CMSG_LEN(sizeof(int) * count);
		memcpy(CMSG_DATA(header), descriptors, sizeof(int) * count);
	}
	for (;;) {
		// MSG_NOSIGNAL: a peer gone is an error, not a SIGPIPE.
		ssize_t sent = sendmsg(channel, &message, MSG_NOSIGNAL);
		if (sent < 0 && errno == EINTR)
			continue;
		return sent == (ssize_t)size;
	}
}

// Gathers both parts in one sendmsg, so the receiver gets a single packet without the sender first
// joining them in a buffer.
bool SendPacket(int channel, const void* head, size_t headSize,
	const void* body, size_t bodySize)
{
	struct iovec parts[2] = { { const_cast<void*>(head), headSize },
		{ const_cast<void*>(body), bodySize } };
	struct msghdr message = {};
	message.msg_iov = parts;
	message.msg_iovlen = 2;
	for (;;) {
		ssize_t sent = sendmsg(channel, &message, MSG_NOSIGNAL);
		if (sent < 0 && errno == EINTR)
			continue;
		return sent == (ssize_t)(headSize + bodySize);
	}
}

ssize_t ReceivePacket(int channel, void* buffer, size_t capacity,
	int* descriptors, int* count)
{
	struct iovec part = { buffer, capacity };
	struct msghdr message = {};
	message.msg_iov = &part;
	message.msg_iovlen = 1;
	alignas(struct cmsghdr) char control[CMSG_SPACE(
		sizeof(int) * kMaxPacketDescriptors)];
	message.msg_control = control;
	message.msg_controllen = sizeof(control);
	ssize_t received;
	do {
		// Close-on-exec is set as the descriptors arrive, leaving no moment in which a program
		// started by another thread could inherit them.
		received = recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
	} while (received < 0 && errno == EINTR);

	// *count is read here as the room in descriptors, and overwritten below with the number taken.
	int wanted = descriptors != NULL && count != NULL ? *count : 0;
	int taken = 0;
	for (struct cmsghdr* header = CMSG_FIRSTHDR(&message); header != NULL;
			header = CMSG_NXTHDR(&message, header)) {
		if (header->cmsg_level != SOL_SOCKET
			|| header->cmsg_type != SCM_RIGHTS) {
			continue;
		}
		// cmsg_len includes the header: with a 16-byte header and 4-byte ints, 24 gives (24 - 16)
		// / 4 = 2 descriptors.
		size_t number = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
		for (size_t i = 0; i < number; i++) {
			int descriptor;
			memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int),
				sizeof(int));
			// Received descriptors are already open in this process, so one without a place must
			// be closed or it leaks.
			if (taken < wanted)
				descriptors[taken++] = descriptor;
			else
				close(descriptor);
		}
	}
	if (count != NULL)
		*count = taken;
	if (received < 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
		for (int i = 0; i < taken; i++)
			close(descriptors[i]);
		if (count != NULL)
			*count = 0;
		return -1;
	}
	return received;
}
