// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// kaviron-worker: the decode worker (worker/DecodeWorker.h). Started by a
// client with its channel as descriptor 3; loads the add-ons the client
// names, confines itself, then answers requests until the channel closes;
// or, as a zygote, forks a worker that does so for each request.
// Never run by hand.

#include "Channel.h"
#include "Confinement.h"
#include "Protocol.h"
#include "Service.h"
#include "Zygote.h"

#include "roster/Roster.h"

#include <FindDirectory.h>

#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Line by line, so that each line an add-on prints reaches the client
// before the answer that follows it; a buffer of its own, so that stdio
// asks the system nothing on the first print, after the filter.
char g_notice_buffer[BUFSIZ];

// Past the memory limit an allocation that cannot fail by returning NULL
// ends the worker in a way the client reads as that limit.
void MemoryLimitReached()
{
	_exit(kWorkerExitMemoryLimit);
}

[[noreturn]] void SetupFailed(const std::string& why)
{
	fprintf(stderr, "kaviron-worker: %s\n", why.c_str());
	fflush(stderr);
	_exit(kWorkerExitSetupFailed);
}

bool LoadAddOns(const SetupMessage& setup, const char* paths, size_t size,
	Roster* roster)
{
	if (setup.searchPath) {
		roster->LoadSearchPath(0);
		return true;
	}
	for (uint32 i = 0; i < setup.addOnCount; i++) {
		const char* end = static_cast<const char*>(memchr(paths, '\0', size));
		if (end == NULL)
			SetupFailed("an unreadable list of add-ons");
		std::string error;
		if (!roster->LoadOne(std::string(paths, end), 0, &error))
			SetupFailed(error);
		size -= end + 1 - paths;
		paths = end + 1;
	}
	return true;
}

bool SendReady(const Roster& roster)
{
	ReadyMessage ready = { kReadyMessage,
		(uint32)roster.Members().size() };
	std::string packet(reinterpret_cast<const char*>(&ready), sizeof(ready));
	for (const Roster::Member& member : roster.Members())
		packet.append(member.path.c_str(), member.path.size() + 1);
	fflush(stdout);
	fflush(stderr);
	return SendPacket(kWorkerChannel, packet.data(), packet.size());
}

}	// namespace


int main()
{
	CloseInheritedDescriptors();
	// One arena for every thread: glibc's other arenas read
	// /proc/sys/vm/overcommit_memory the first time one shrinks, which
	// would be an open after the filter.
	mallopt(M_ARENA_MAX, 1);
	setvbuf(stdout, g_notice_buffer, _IOLBF, sizeof(g_notice_buffer));
	std::set_new_handler(MemoryLimitReached);

	std::unique_ptr<char[]> packet(new char[kMaxWorkerMessage]);
	ssize_t size = ReceivePacket(kWorkerChannel, packet.get(),
		kMaxWorkerMessage);
	SetupMessage setup;
	if (size < (ssize_t)sizeof(setup))
		return kWorkerExitBroken;
	memcpy(&setup, packet.get(), sizeof(setup));
	if (setup.type != kSetupMessage || setup.addOnCount > kMaxWorkerAddOns)
		return kWorkerExitBroken;

	// A worker only reads: an add-on loading its settings makes no folder.
	set_settings_directory_made(false);
	Roster roster;
	LoadAddOns(setup, packet.get() + sizeof(setup), size - sizeof(setup),
		&roster);
	packet.reset();
	std::string error;
	uint32 cpuSeconds = setup.cpuSeconds;
	uint64 memoryLimit = setup.memoryLimit;
	if (setup.zygote) {
		// Ready first: the client has its own loading to finish meanwhile.
		if (!SendReady(roster))
			_exit(kWorkerExitDone);
		if (!PrepareFilter(&error))
			SetupFailed(error);
		ForkRequest forked;
		ServeForks(&forked);
		cpuSeconds = forked.cpuSeconds;
		memoryLimit = forked.memoryLimit;
	} else if (!PrepareFilter(&error)) {
		SetupFailed(error);
	}
	if (!Confine(cpuSeconds, memoryLimit, &error))
		SetupFailed(error);
	if (!SendReady(roster))
		_exit(kWorkerExitDone);
	// No destructor runs after the filter: unloading an add-on may write
	// its settings, which the worker may not.
	_exit(ServeRequests(roster));
}
