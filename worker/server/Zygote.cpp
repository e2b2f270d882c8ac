// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Zygote.h"

#include "Channel.h"
#include "Confinement.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace {

// A forked worker not yet reaped, kept in a map under the id from its fork request, which a kill
// request names.
struct Worker {
	pid_t pid;
	int channel;	// the zygote's hold on it, for the EndedMessage
};

// Tells each worker's client how its worker ended, once it has.
void Reap(std::map<uint32, Worker>* workers)
{
	// One SIGCHLD can stand for several workers ended, so this goes on until wait4 has no more to
	// give.
	for (;;) {
		int status;
		struct rusage usage;
		pid_t pid = wait4(-1, &status, WNOHANG, &usage);
		if (pid < 0 && errno == EINTR)
			continue;
		if (pid <= 0)
			return;
		for (auto it = workers->begin(); it != workers->end(); ++it) {
			if (it->second.pid != pid)
				continue;
			// User and system time together, in microseconds: 1.2 s and 0.3 s make 1500000. The
			// status goes as wait4 gave it.
			EndedMessage ended = { kEndedMessage, status,
				(uint64)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
					* 1000000 + usage.ru_utime.tv_usec
					+ usage.ru_stime.tv_usec };
			SendPacket(it->second.channel, &ended, sizeof(ended));
			close(it->second.channel);
			workers->erase(it);
			break;
		}
	}
}

// Once the zygote has ended, so have its workers.
[[noreturn]] void EndAll(std::map<uint32, Worker>* workers)
{
	// All are killed before the first is waited for, so that they end side by side.
	for (const auto& worker : *workers)
		kill(worker.second.pid, SIGKILL);
	for (const auto& worker : *workers) {
		int status;
		while (waitpid(worker.second.pid, &status, 0) < 0 && errno == EINTR) {
		}
	}
	_exit(kWorkerExitDone);
}

}	// namespace


void ServeForks(ForkRequest* forked)
{
	sigset_t child, before;
	sigemptyset(&child);
	sigaddset(&child, SIGCHLD);
	// Blocked before the first fork: signalfd hands over only signals that are held back, and no
	// worker's end can slip by.
	sigprocmask(SIG_BLOCK, &child, &before);
	int ended = signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
	if (ended < 0)
		_exit(kWorkerExitSetupFailed);

	std::map<uint32, Worker> workers;
	for (;;) {
		struct pollfd watched[2] = { { kWorkerChannel, POLLIN, 0 },
			{ ended, POLLIN, 0 } };
		if (poll(watched, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			EndAll(&workers);
		}
		if (watched[1].revents != 0) {
			struct signalfd_siginfo info;
			// Reads until nothing is left, which the non-blocking descriptor allows; otherwise
			// poll would wake again at once. Which worker ended is left to Reap.
			while (read(ended, &info, sizeof(info)) == sizeof(info)) {
			}
			Reap(&workers);
		}
		if (watched[0].revents == 0)
			continue;

		alignas(8) char buffer[sizeof(ForkRequest)];
		int descriptors[kMaxPacketDescriptors] = { -1, -1 };
		int count = kMaxPacketDescriptors;
		ssize_t size = ReceivePacket(kWorkerChannel, buffer, sizeof(buffer),
			descriptors, &count);
		if (size <= 0)
			EndAll(&workers);
		uint32 type = 0;
		if (size >= (ssize_t)sizeof(type))
			memcpy(&type, buffer, sizeof(type));
		if (type == kKillRequest && size == sizeof(KillRequest)) {
			KillRequest request;
			memcpy(&request, buffer, sizeof(request));
			// An id not found is passed over, as its worker may have ended already. The entry of a
			// killed one stays until Reap reports its end.
			auto worker = workers.find(request.id);
			// Not yet reaped, the pid is still the worker's.
			if (worker != workers.end())
				kill(worker->second.pid, SIGKILL);
			for (int i = 0; i < count; i++)
				close(descriptors[i]);
			continue;
		}
		ForkRequest request;
		memcpy(&request, buffer, sizeof(request));
		if (type == kForkRequest && size == sizeof(request) && count == 2
			&& workers.count(request.id) == 0) {
			// Output still buffered would be copied by the fork and printed twice.
			fflush(NULL);
			pid_t pid = fork();
			if (pid == 0) {
				// The blocked SIGCHLD is inherited across the fork, so the worker takes back the
				// earlier mask.
				sigprocmask(SIG_SETMASK, &before, NULL);
				// The worker's channel takes the place of the zygote's; the originals and the
				// signalfd are then closed with the rest.
				dup2(descriptors[0], kWorkerChannel);
				dup2(descriptors[1], STDOUT_FILENO);
				dup2(descriptors[1], STDERR_FILENO);
				CloseInheritedDescriptors();
				*forked = request;
				return;
			}
			// Kept open here, the pipe would not end for its reader when the worker does.
			close(descriptors[1]);
			if (pid < 0) {
				// No worker exists to be reaped, so the client is told at once, with status -1 and
				// no time used.
				EndedMessage failed = { kEndedMessage, -1, 0 };
				SendPacket(descriptors[0], &failed, sizeof(failed));
				close(descriptors[0]);
			} else {
				workers[request.id] = Worker{ pid, descriptors[0] };
			}
			continue;
		}
		// A request of another shape, or a fork under an id still in use, gets no answer; its
		// descriptors are closed so they do not pile up.
		for (int i = 0; i < count; i++)
			close(descriptors[i]);
	}
}
