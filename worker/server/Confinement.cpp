// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Confinement.h"

#include "Protocol.h"

#include <errno.h>
#include <stddef.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Room for the input and the canvas that come with a request, and the
// descriptors the worker starts with.
const rlim_t kDescriptorLimit = 16;

// Lowers a limit to soft and hard, never raising one the worker was
// started under (a user's ulimit holds).
bool Limit(int resource, rlim_t soft, rlim_t hard, const char* name,
	std::string* error)
{
	struct rlimit limit;
	if (getrlimit(resource, &limit) == 0) {
		limit.rlim_max = std::min(limit.rlim_max, hard);
		limit.rlim_cur = std::min({ limit.rlim_cur, soft, limit.rlim_max });
		if (setrlimit(resource, &limit) == 0)
			return true;
	}
	*error = std::string("cannot limit ") + name + ": " + strerror(errno);
	return false;
}

struct FilterDeleter {
	void operator()(void* filter) const { seccomp_release(filter); }
};

// What decoding needs, and nothing that reaches outside the process: no
// open, no socket, no exec, no fork, no signal to another process, no
// executable memory. Reading and writing go only to the descriptors the
// worker holds: the channel, its notices, the input and the canvas the
// client handed it.
bool AllowDecoding(scmp_filter_ctx filter)
{
	const int plain[] = {
		// Reading the input, writing notices and the picture.
		SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv),
		SCMP_SYS(write), SCMP_SYS(pwrite64), SCMP_SYS(writev),
		SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(fcntl), SCMP_SYS(close),
		// Emptying the picture's memfd; no other descriptor it holds is
		// open for writing or may change its size.
		SCMP_SYS(ftruncate),
		// The channel.
		SCMP_SYS(sendmsg), SCMP_SYS(recvmsg),
		// Memory; mmap and mprotect below, without PROT_EXEC.
		SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap),
		SCMP_SYS(madvise),
		// Threads (clone below, for threads only), and their locks.
		SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
		SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
		SCMP_SYS(getpid), SCMP_SYS(gettid),
		SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
		SCMP_SYS(rt_sigaction),
		SCMP_SYS(clock_gettime), SCMP_SYS(getrandom),
		SCMP_SYS(exit), SCMP_SYS(exit_group),
	};
	for (int call : plain) {
		if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0)
			return false;
	}
	// fstat as glibc makes it: on a descriptor, with no path.
	if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
			SCMP_A3(SCMP_CMP_EQ, AT_EMPTY_PATH)) != 0) {
		return false;
	}
	for (int call : { SCMP_SYS(mmap), SCMP_SYS(mprotect) }) {
		if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
				SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) != 0) {
			return false;
		}
	}
	// A thread, never a process: glibc's pthread_create clones with
	// CLONE_THREAD. clone3 passes its flags in memory a filter cannot
	// read, so it is answered ENOSYS, and glibc falls back on clone.
	if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
			SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) != 0
		|| seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3),
			0) != 0) {
		return false;
	}
	// abort() signals its own process: OwnProcessOnly() holds tgkill to
	// that, this filter being the same for every worker of a zygote.
	return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 0) == 0;
}

// The allow-list as BPF, built once a process.
std::vector<struct sock_filter> g_filter;
bool g_picture_in_memory = false;

// A filter of its own for each worker, loaded before the allow-list: a
// tgkill whose process is not this one kills it, everything else passes
// on to the allow-list. The kernel reads the process as a 32-bit int.
bool OwnProcessOnly()
{
	uint32 self = (uint32)getpid();
	struct sock_filter program[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_tgkill, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
			offsetof(struct seccomp_data, args[0])),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
	};
	struct sock_fprog filter = { sizeof(program) / sizeof(program[0]),
		program };
	return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

bool LoadFilter()
{
	struct sock_fprog filter = { (unsigned short)g_filter.size(),
		g_filter.data() };
	return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

}	// namespace


bool PrepareFilter(std::string* error)
{
	std::unique_ptr<void, FilterDeleter> filter(
		seccomp_init(SCMP_ACT_KILL_PROCESS));
	if (filter == NULL || !AllowDecoding(filter.get())) {
		*error = "cannot build the system-call filter";
		return false;
	}
	// libseccomp writes the program to a descriptor only.
	int program = memfd_create("kaviron-filter", MFD_CLOEXEC);
	struct stat info;
	bool exported = program >= 0 && seccomp_export_bpf(filter.get(), program) == 0
		&& fstat(program, &info) == 0 && info.st_size > 0
		&& info.st_size % sizeof(struct sock_filter) == 0
		&& info.st_size / sizeof(struct sock_filter) <= BPF_MAXINSNS;
	if (exported) {
		g_filter.resize(info.st_size / sizeof(struct sock_filter));
		exported = pread(program, g_filter.data(), info.st_size, 0)
			== info.st_size;
	}
	if (program >= 0)
		close(program);
	if (!exported) {
		*error = "cannot build the system-call filter";
		return false;
	}
	return true;
}

void CloseInheritedDescriptors()
{
	syscall(SYS_close_range, kWorkerChannel + 1, ~0U, 0);
}

bool Confine(uint32 cpuSeconds, uint64 memoryLimit, std::string* error)
{
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
		*error = std::string("cannot give up new privileges: ")
			+ strerror(errno);
		return false;
	}
	// No core file, even to a pipe that would take one whatever the
	// limit: a dump would hold the input.
	if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
		*error = std::string("cannot give up core files: ") + strerror(errno);
		return false;
	}
	// RLIMIT_DATA counts what malloc and mmap give (thread stacks
	// included), not the program's own text, nor the memfd of a picture,
	// which RLIMIT_FSIZE holds to the same limit: the only file the worker
	// writes.
	if (!Limit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1, "processor time",
			error)
		|| !Limit(RLIMIT_DATA, memoryLimit, memoryLimit, "memory", error)
		|| !Limit(RLIMIT_FSIZE, memoryLimit, memoryLimit, "file size", error)
		|| !Limit(RLIMIT_CORE, 0, 0, "core files", error)
		|| !Limit(RLIMIT_NOFILE, kDescriptorLimit, kDescriptorLimit,
			"descriptors", error)) {
		return false;
	}
	struct rlimit files;
	g_picture_in_memory = getrlimit(RLIMIT_FSIZE, &files) == 0
		&& files.rlim_cur >= memoryLimit;

	if (g_filter.empty() || !OwnProcessOnly() || !LoadFilter()) {
		*error = std::string("cannot load the system-call filter: ")
			+ strerror(errno);
		return false;
	}
	return true;
}

bool PictureInMemory()
{
	return g_picture_in_memory;
}
