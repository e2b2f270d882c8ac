// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DecodeWorker.h"

#include "Channel.h"
#include "Protocol.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>

extern char** environ;

namespace {

const uint64 kMiB = 1 << 20;
// How long a worker whose channel was closed may take to end by itself.
const int kEndingMilliseconds = 2000;

// A descriptor moved above the standard ones and the channel's number, so
// that the spawn's dup2s onto 0 to 3 never overwrite one another.
int Above(int descriptor)
{
	if (descriptor < 0 || descriptor > kWorkerChannel)
		return descriptor;
	int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, kWorkerChannel + 1);
	close(descriptor);
	return moved;
}

int64 NowMilliseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

std::string SignalName(int signal)
{
	const char* abbreviation = sigabbrev_np(signal);
	if (abbreviation == NULL)
		return "signal " + std::to_string(signal);
	return std::string("SIG") + abbreviation;
}

bool HasNul(const char* text, size_t size)
{
	return memchr(text, '\0', size) != NULL;
}

bool SoundInfo(const translator_info& info)
{
	return HasNul(info.name, sizeof(info.name))
		&& HasNul(info.MIME, sizeof(info.MIME));
}

// Writes all of it, again after a signal; what cannot be written is lost,
// as a notice to a closed stream is.
void WriteAllTo(int descriptor, const char* text, size_t size)
{
	while (size > 0) {
		ssize_t written = write(descriptor, text, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		text += written;
		size -= written;
	}
}

void Unmap(void* mapping, size_t size)
{
	if (mapping != NULL && size > 0)
		munmap(mapping, size);
}

}	// namespace


uint32 WorkerCpuSecondsFor(uint64 inputBytes)
{
	uint64 mebibytes = (inputBytes + kMiB - 1) / kMiB;
	uint64 seconds = kWorkerCpuFloor + kWorkerCpuPerMiB * mebibytes;
	return (uint32)std::min<uint64>(seconds, 24 * 3600);
}

std::string DefaultWorkerProgram()
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return "kaviron-worker";
	std::string program(self, length);
	std::string folder = program.substr(0, program.rfind('/'));
	std::string beside = folder + "/kaviron-worker";
	if (access(beside.c_str(), X_OK) == 0)
		return beside;
	std::string prefix = folder.substr(0, folder.rfind('/'));
	return prefix + "/libexec/kaviron-worker";
}

int WorkerInputOf(const char* path)
{
	return open(path, O_RDONLY | O_CLOEXEC);
}

int WorkerInputOf(const void* bytes, size_t size)
{
	int memory = memfd_create("kaviron-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	if (memory < 0)
		return -1;
	const char* from = static_cast<const char*>(bytes);
	size_t left = size;
	while (left > 0) {
		ssize_t written = write(memory, from, left);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			int error = written < 0 ? errno : EIO;
			close(memory);
			errno = error;
			return -1;
		}
		from += written;
		left -= written;
	}
	// The worker reads it with pread, and may change none of it.
	if (fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE
			| F_SEAL_SEAL) != 0) {
		int error = errno;
		close(memory);
		errno = error;
		return -1;
	}
	return memory;
}


StillPicture::~StillPicture()
{
	Unmap(fBytes, fCapacity);
}

bool StillPicture::_Reach(size_t end)
{
	if (end > fSize)
		fSize = end;
	if (end <= fCapacity)
		return true;
	size_t page = (size_t)sysconf(_SC_PAGESIZE);
	size_t capacity = std::max(end, 2 * fCapacity);
	capacity = (capacity + page - 1) / page * page;
	void* grown = fBytes == NULL
		? mmap(NULL, capacity, PROT_READ | PROT_WRITE,
			MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
		: mremap(fBytes, fCapacity, capacity, MREMAP_MAYMOVE);
	if (grown == MAP_FAILED)
		return false;
	fBytes = static_cast<uint8*>(grown);
	fCapacity = capacity;
	return true;
}


// The memfd a worker writes a still into: once it has answered, sealed,
// so that the worker can neither write to it nor change its size under
// this process's mapping, and mapped as the picture, which then takes no
// copy through the channel.
class DecodeWorker::PictureMemory {
public:
	explicit PictureMemory(bool wanted)
		:
		fDescriptor(wanted ? memfd_create("kaviron-picture",
			MFD_CLOEXEC | MFD_ALLOW_SEALING) : -1)
	{
	}

	~PictureMemory()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
	}

	int Descriptor() const { return fDescriptor; }

	// Holds the worker to the size bytes it says it wrote; false, with what
	// it did wrong, when the memfd is not so or the worker keeps a hold on
	// it (F_SEAL_WRITE is refused while it maps it writable).
	bool Seal(uint64 size, std::string* failure)
	{
		if (fcntl(fDescriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW
				| F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
			*failure = "a picture it would not let go";
			return false;
		}
		struct stat info;
		if (fstat(fDescriptor, &info) != 0 || (uint64)info.st_size != size) {
			*failure = "a picture of another size than it said";
			return false;
		}
		return true;
	}

	// The sealed memfd as the picture; false when it cannot be mapped.
	bool Map(uint64 size, StillPicture* picture)
	{
		if (size == 0)
			return true;
		void* bytes = mmap(NULL, size, PROT_READ, MAP_SHARED | MAP_POPULATE,
			fDescriptor, 0);
		if (bytes == MAP_FAILED)
			return false;
		picture->fBytes = static_cast<uint8*>(bytes);
		picture->fSize = picture->fCapacity = size;
		return true;
	}

private:
	PictureMemory(const PictureMemory&) = delete;
	PictureMemory& operator=(const PictureMemory&) = delete;

	int fDescriptor;
};


// One playback's memory on this side: the canvas the worker paints into,
// mapped read-only, and the copy the sink is handed, which only this
// process writes.
class DecodeWorker::Playing {
public:
	~Playing()
	{
		Unmap(fShared, fSize);
	}

	bool Has() const { return fShared != NULL; }
	uint32 Width() const { return fWidth; }
	uint32 Height() const { return fHeight; }
	const uint8* Shared() const { return static_cast<const uint8*>(fShared); }
	uint8* Copy() { return fCopy.get(); }

	// A canvas of width x height made, sized and sealed at that size, so
	// that the worker can neither shrink it under this mapping nor grow
	// it; its descriptor, for the worker, or -1.
	int Make(uint32 width, uint32 height)
	{
		Unmap(fShared, fSize);
		fShared = NULL;
		fCopy.reset();
		fSize = (size_t)width * height * 4;
		fWidth = width;
		fHeight = height;
		int memory = memfd_create("kaviron-canvas",
			MFD_CLOEXEC | MFD_ALLOW_SEALING);
		if (memory < 0)
			return -1;
		void* shared = MAP_FAILED;
		if (ftruncate(memory, fSize) == 0
			&& fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW
				| F_SEAL_SEAL) == 0) {
			shared = mmap(NULL, fSize, PROT_READ, MAP_SHARED, memory, 0);
		}
		fCopy.reset(new (std::nothrow) uint8[fSize]);
		if (shared == MAP_FAILED || fCopy == NULL) {
			if (shared != MAP_FAILED)
				munmap(shared, fSize);
			fCopy.reset();
			close(memory);
			return -1;
		}
		fShared = shared;
		return memory;
	}

	// Takes the rows of changed from the worker's canvas into the copy.
	void Take(const PlaybackRect& changed)
	{
		size_t rowBytes = (size_t)fWidth * 4;
		size_t width = (size_t)(changed.right - changed.left) * 4;
		for (uint32 row = changed.top; row < changed.bottom; row++) {
			size_t at = row * rowBytes + (size_t)changed.left * 4;
			memcpy(fCopy.get() + at, Shared() + at, width);
		}
	}

private:
	void* fShared = NULL;
	size_t fSize = 0;
	uint32 fWidth = 0;
	uint32 fHeight = 0;
	std::unique_ptr<uint8[]> fCopy;
};


namespace {

std::string Why(const char* what, int error)
{
	return std::string(what) + ": " + strerror(error);
}

// Waits for a worker or a zygote that was told to end: killed when it has
// not within kEndingMilliseconds.
void AwaitEnd(pid_t pid)
{
	int process = (int)syscall(SYS_pidfd_open, pid, 0);
	if (process >= 0) {
		struct pollfd ended = { process, POLLIN, 0 };
		int64 deadline = NowMilliseconds() + kEndingMilliseconds;
		for (;;) {
			int left = (int)std::max<int64>(0, deadline - NowMilliseconds());
			int ready = poll(&ended, 1, left);
			if (ready < 0 && errno == EINTR)
				continue;
			if (ready <= 0)
				kill(pid, SIGKILL);
			break;
		}
		close(process);
	} else {
		kill(pid, SIGKILL);
	}
	int status;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
}

// A channel for a worker: this side's end, the worker's end moved above
// the descriptors it is given, and room in it for the largest packet.
bool MakeChannel(int* mine, int* theirs, std::string* error)
{
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
		*error = Why("cannot make its channel", errno);
		return false;
	}
	int room = (int)kMaxWorkerMessage * 2;
	setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
	setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof(room));
	*mine = pair[0];
	*theirs = Above(pair[1]);
	return true;
}

// The pipe of a worker's notices: this side's end, not blocking, and the
// worker's.
bool MakeNotices(int* mine, int* theirs, std::string* error)
{
	int notices[2];
	if (pipe2(notices, O_CLOEXEC) != 0) {
		*error = Why("cannot make the pipe of its notices", errno);
		return false;
	}
	fcntl(notices[0], F_SETFL, O_NONBLOCK);
	*mine = notices[0];
	*theirs = Above(notices[1]);
	return true;
}

// Starts the worker program with its channel and what it prints as
// standard output and error (-1: /dev/null), standard input on
// /dev/null, every signal at its default and none blocked.
bool Spawn(const WorkerSetup& setup, int channel, int output, pid_t* pid,
	std::string* error)
{
	int null = Above(open("/dev/null", O_RDWR | O_CLOEXEC));
	if (null < 0) {
		*error = Why("cannot open /dev/null", errno);
		return false;
	}
	std::vector<std::string> words = setup.launcher;
	words.push_back(setup.program);
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(&word[0]);
	argv.push_back(NULL);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, null, 0);
	posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : null, 1);
	posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : null, 2);
	posix_spawn_file_actions_adddup2(&actions, channel, kWorkerChannel);
	// Whatever else this program holds open without close-on-exec.
	posix_spawn_file_actions_addclosefrom_np(&actions, kWorkerChannel + 1);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t none, all;
	sigemptyset(&none);
	sigfillset(&all);
	// The caller's blocked and ignored signals are its own: the worker
	// starts with every signal's default, so that an interruption ends it.
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setsigdefault(&attributes, &all);
	posix_spawnattr_setflags(&attributes,
		POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
	int failed = posix_spawn(pid, argv[0], &actions, &attributes, argv.data(),
		environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	close(null);
	if (failed != 0) {
		*error = "cannot start " + std::string(argv[0]) + ": "
			+ strerror(failed);
		return false;
	}
	return true;
}

// The setup message: what to load, the limits, whether to be a zygote.
std::string SetupPacket(const WorkerSetup& setup, uint32 cpuSeconds,
	bool zygote)
{
	SetupMessage message = {};
	message.type = kSetupMessage;
	message.searchPath = setup.searchPath;
	message.addOnCount = (uint32)setup.addOns.size();
	message.cpuSeconds = cpuSeconds;
	message.memoryLimit = setup.memoryLimit;
	message.zygote = zygote;
	std::string packet(reinterpret_cast<const char*>(&message),
		sizeof(message));
	for (const std::string& path : setup.addOns)
		packet.append(path.c_str(), path.size() + 1);
	return packet;
}

bool TooManyAddOns(const WorkerSetup& setup)
{
	size_t pathBytes = 0;
	for (const std::string& path : setup.addOns)
		pathBytes += path.size() + 1;
	return setup.addOns.size() > kMaxWorkerAddOns
		|| pathBytes > kMaxAddOnPathBytes;
}

// The add-on paths of a ready message; false when it is not one.
bool ReadReady(const uint8* packet, size_t size,
	std::vector<std::string>* addOns)
{
	ReadyMessage ready;
	if (size < sizeof(ready))
		return false;
	memcpy(&ready, packet, sizeof(ready));
	if (ready.type != kReadyMessage || ready.addOnCount > kMaxWorkerAddOns)
		return false;
	const char* paths = reinterpret_cast<const char*>(packet) + sizeof(ready);
	size_t left = size - sizeof(ready);
	addOns->clear();
	for (uint32 i = 0; i < ready.addOnCount; i++) {
		const char* end = static_cast<const char*>(memchr(paths, '\0', left));
		if (end == NULL)
			return false;
		addOns->push_back(std::string(paths, end));
		left -= end + 1 - paths;
		paths = end + 1;
	}
	return true;
}

}	// namespace


WorkerZygote::~WorkerZygote()
{
	if (fPid <= 0)
		return;
	// Its channel closed, it kills its workers and ends.
	if (fControl >= 0)
		close(fControl);
	AwaitEnd(fPid);
}

bool WorkerZygote::Start(const WorkerSetup& setup)
{
	return Begin(setup) && Ready();
}

bool WorkerZygote::Begin(const WorkerSetup& setup)
{
	try {
		return _Begin(setup);
	} catch (...) {
		fFailure = "cannot start the decode workers: out of memory";
		return false;
	}
}

bool WorkerZygote::Ready()
{
	try {
		return _Ready();
	} catch (...) {
		fFailure = "cannot start the decode workers: out of memory";
		return false;
	}
}

bool WorkerZygote::_Begin(const WorkerSetup& setup)
{
	if (fPid > 0 || TooManyAddOns(setup)) {
		fFailure = "cannot start the decode workers: too many add-ons";
		return false;
	}
	fSetup = setup;
	if (fSetup.cpuSeconds == 0)
		fSetup.cpuSeconds = kWorkerCpuFloor;
	std::string error;
	int theirs = -1;
	bool spawned = MakeChannel(&fControl, &theirs, &error)
		&& Spawn(fSetup, theirs, fSetup.notices, &fPid, &error);
	if (theirs >= 0)
		close(theirs);
	if (!spawned) {
		if (fControl >= 0)
			close(fControl);
		fControl = -1;
		fPid = -1;
		fFailure = "cannot start the decode workers: " + error;
		return false;
	}
	std::string packet = SetupPacket(fSetup, fSetup.cpuSeconds, true);
	if (!SendPacket(fControl, packet.data(), packet.size())) {
		fFailure = "the decode workers could not load their add-ons";
		return false;
	}
	return true;
}

bool WorkerZygote::_Ready()
{
	if (fPid <= 0)
		return false;
	if (fReady)
		return true;
	std::unique_ptr<uint8[]> buffer(new uint8[kMaxWorkerMessage]);
	ssize_t size = -1;
	struct pollfd ready = { fControl, POLLIN, 0 };
	int64 deadline = NowMilliseconds()
		+ (int64)std::max<uint32>(1, fSetup.silenceSeconds) * 1000;
	int waited;
	do {
		int left = (int)std::max<int64>(0, deadline - NowMilliseconds());
		waited = poll(&ready, 1, left);
	} while (waited < 0 && errno == EINTR);
	if (waited > 0)
		size = ReceivePacket(fControl, buffer.get(), kMaxWorkerMessage);
	if (size <= 0 || !ReadReady(buffer.get(), size, &fAddOns)
		|| (!fSetup.searchPath && fAddOns != fSetup.addOns)) {
		close(fControl);
		fControl = -1;
		kill(fPid, SIGKILL);
		AwaitEnd(fPid);
		fPid = -1;
		fFailure = "the decode workers could not load their add-ons";
		return false;
	}
	fReady = true;
	fFailure.clear();
	return true;
}

bool WorkerZygote::_Fork(uint32 cpuSeconds, int channel, int notices,
	uint32* id)
{
	if (!fReady)
		return false;
	ForkRequest request = {};
	request.type = kForkRequest;
	request.id = *id = fNextId++;
	request.cpuSeconds = cpuSeconds;
	request.memoryLimit = fSetup.memoryLimit;
	int descriptors[2] = { channel, notices };
	return SendPacket(fControl, &request, sizeof(request), descriptors, 2);
}

void WorkerZygote::_Kill(uint32 id)
{
	KillRequest request = { kKillRequest, id };
	if (fReady)
		SendPacket(fControl, &request, sizeof(request));
}


DecodeWorker::DecodeWorker()
{
}

DecodeWorker::~DecodeWorker()
{
	if (fZygote != NULL && fEnd == kRunning) {
		// Its channel closed, an idle worker ends by itself; the kill is
		// for one that would not.
		close(fChannel);
		fZygote->_Kill(fId);
		if (fNotices >= 0)
			close(fNotices);
		return;
	}
	if (fPid <= 0)
		return;
	close(fChannel);
	fChannel = -1;
	AwaitEnd(fPid);
	_RelayNotices();
	if (fNotices >= 0)
		close(fNotices);
}

void DecodeWorker::LetGo()
{
	if (fEnd != kRunning)
		return;
	if (fZygote != NULL) {
		// Forked, it is the zygote's to reap: nothing is left to wait for.
		_RelayNotices();
		_Stop();
	} else {
		close(fChannel);
		fChannel = -1;
	}
	_Fail(kBroken, "the decode worker was let go");
}

namespace {

// The limits as the worker will have them: it inherits this process's
// own, and never raises one.
uint64 Within(int resource, uint64 wanted)
{
	struct rlimit own;
	if (getrlimit(resource, &own) != 0 || own.rlim_cur == RLIM_INFINITY)
		return wanted;
	return std::min<uint64>(wanted, own.rlim_cur);
}

}	// namespace


void DecodeWorker::_Take(const WorkerSetup& setup)
{
	fCpuSeconds = (uint32)Within(RLIMIT_CPU,
		setup.cpuSeconds != 0 ? setup.cpuSeconds : kWorkerCpuFloor);
	fMemoryLimit = Within(RLIMIT_DATA, setup.memoryLimit);
	fSilenceSeconds = std::max<uint32>(1, setup.silenceSeconds);
	fNoticeTarget = setup.notices;
	fBuffer.reset(new uint8[kMaxWorkerMessage]);
}

bool DecodeWorker::Start(const WorkerSetup& setup)
{
	return Begin(setup) && Ready();
}

bool DecodeWorker::Begin(const WorkerSetup& setup)
{
	try {
		return _Begin(setup);
	} catch (...) {
		_Stop();
		return _Fail(kNotStarted, "cannot start the decode worker: out of"
			" memory");
	}
}

bool DecodeWorker::Ready()
{
	try {
		return _Readied();
	} catch (...) {
		_Stop();
		return _Fail(kBroken, "out of memory");
	}
}

bool DecodeWorker::Start(WorkerZygote* zygote, uint32 cpuSeconds)
{
	try {
		return _Fork(zygote, cpuSeconds);
	} catch (...) {
		_Stop();
		return _Fail(kNotStarted, "cannot start the decode worker: out of"
			" memory");
	}
}

bool DecodeWorker::_Begin(const WorkerSetup& setup)
{
	if (fEnd != kNotStarted)
		return _Broken("a start twice over");
	if (TooManyAddOns(setup)) {
		return _Fail(kNotStarted, "cannot start the decode worker: too many"
			" add-ons");
	}
	_Take(setup);
	std::string error;
	int theirs = -1;
	int noticeEnd = -1;
	bool made = MakeChannel(&fChannel, &theirs, &error)
		&& MakeNotices(&fNotices, &noticeEnd, &error);
	bool spawned = made && Spawn(setup, theirs, noticeEnd, &fPid, &error);
	for (int descriptor : { theirs, noticeEnd }) {
		if (descriptor >= 0)
			close(descriptor);
	}
	if (!spawned) {
		fPid = -1;
		return _Fail(kNotStarted, "cannot start the decode worker: " + error);
	}
	fEnd = kRunning;
	fFailure.clear();
	std::string packet = SetupPacket(setup, fCpuSeconds, false);
	if (!_Send(packet.data(), packet.size()))
		return false;
	fAwaitingReady = true;
	fSearchPath = setup.searchPath;
	fGiven = setup.addOns;
	return true;
}

bool DecodeWorker::_Readied()
{
	if (!fAwaitingReady)
		return fEnd == kRunning;
	fAwaitingReady = false;
	return _Ready(fSearchPath ? NULL : &fGiven);
}

bool DecodeWorker::_Fork(WorkerZygote* zygote, uint32 cpuSeconds)
{
	if (fEnd != kNotStarted)
		return _Broken("a start twice over");
	WorkerSetup setup = zygote->fSetup;
	if (cpuSeconds != 0)
		setup.cpuSeconds = cpuSeconds;
	_Take(setup);
	std::string error;
	int theirs = -1;
	int noticeEnd = -1;
	bool made = MakeChannel(&fChannel, &theirs, &error)
		&& MakeNotices(&fNotices, &noticeEnd, &error);
	bool forked = made && zygote->_Fork(fCpuSeconds, theirs, noticeEnd, &fId);
	for (int descriptor : { theirs, noticeEnd }) {
		if (descriptor >= 0)
			close(descriptor);
	}
	if (!forked) {
		return _Fail(kNotStarted, "cannot start the decode worker: "
			+ (made ? "its zygote is gone" : error));
	}
	fZygote = zygote;
	fEnd = kRunning;
	fFailure.clear();
	return _Ready(&zygote->AddOns());
}

bool DecodeWorker::_Ready(const std::vector<std::string>* expected)
{
	ssize_t size = _Receive(fBuffer.get(), kMaxWorkerMessage, kReadyMessage);
	if (size < 0)
		return false;
	if (!ReadReady(fBuffer.get(), size, &fAddOns))
		return _Broken("an unreadable ready message");
	if (expected != NULL && fAddOns != *expected)
		return _Broken("other add-ons than those it was given");
	return true;
}

bool DecodeWorker::Identify(int input, uint32 outType, IdentifyAnswer* answer)
{
	try {
		return _Identify(input, outType, answer);
	} catch (...) {
		_Stop();
		return _Fail(kBroken, "out of memory");
	}
}

bool DecodeWorker::_Identify(int input, uint32 outType,
	IdentifyAnswer* answer)
{
	IdentifyRequest request = { kIdentifyRequest, outType };
	if (!_Readied() || !_Send(&request, sizeof(request), &input, 1))
		return false;
	IdentifyReply reply;
	ssize_t size = _Receive(&reply, sizeof(reply), kIdentifyReply);
	if (size < 0)
		return false;
	if (size != sizeof(reply) || reply.accepted > 1
		|| (reply.accepted && reply.member >= fAddOns.size())
		|| !SoundInfo(reply.info)) {
		return _Broken("an unreadable answer");
	}
	answer->accepted = reply.accepted;
	answer->member = reply.member;
	answer->info = reply.info;
	return true;
}

bool DecodeWorker::Still(int input, StillPicture* picture, StillSink* sink)
{
	try {
		return _Still(input, picture, sink);
	} catch (...) {
		_Stop();
		return _Fail(kBroken, "out of memory");
	}
}

bool DecodeWorker::_Still(int input, StillPicture* picture,
	StillSink* sink)
{
	// Without a memfd the picture comes through the channel: to a sink,
	// whose bytes are better written on as they come than mapped.
	PictureMemory memory(sink == NULL);
	int descriptors[2] = { input, memory.Descriptor() };
	StillRequest request = { kStillRequest, 0 };
	if (!_Readied() || !_Send(&request, sizeof(request), descriptors,
			memory.Descriptor() >= 0 ? 2 : 1)) {
		return false;
	}
	Unmap(picture->fBytes, picture->fCapacity);
	picture->fBytes = NULL;
	picture->fSize = picture->fCapacity = 0;
	bool pieces = false;
	// How far the pieces reached, since they were last cleared.
	uint64 reached = 0;
	for (;;) {
		ssize_t size = _Receive(fBuffer.get(), kMaxWorkerMessage, 0);
		if (size < 0)
			return false;
		uint32 type;
		memcpy(&type, fBuffer.get(), sizeof(type));
		if (type == kPictureBytes && (size_t)size >= sizeof(PictureBytes)) {
			PictureBytes piece;
			memcpy(&piece, fBuffer.get(), sizeof(piece));
			size_t length = size - sizeof(piece);
			if (piece.offset > fMemoryLimit
				|| length > fMemoryLimit - piece.offset) {
				return _Broken("a picture larger than its memory limit");
			}
			pieces = true;
			reached = std::max(reached, piece.offset + length);
			if (sink != NULL) {
				sink->Put(piece.offset, fBuffer.get() + sizeof(piece), length);
				continue;
			}
			if (!picture->_Reach(piece.offset + length)) {
				_Stop();
				return _Fail(kBroken, "no memory for the picture");
			}
			memcpy(picture->fBytes + piece.offset,
				fBuffer.get() + sizeof(piece), length);
			continue;
		}
		if (type == kPictureCleared && size == sizeof(PictureCleared)) {
			reached = 0;
			if (sink != NULL) {
				sink->Cleared();
				continue;
			}
			// What was there is gone: as a file emptied, it reads as zeros
			// where it is written again only in part.
			if (picture->fBytes != NULL)
				memset(picture->fBytes, 0, picture->fSize);
			picture->fSize = 0;
			continue;
		}
		StillReply reply;
		if (type != kStillReply || size != sizeof(reply))
			return _Broken("an unreadable answer");
		memcpy(&reply, fBuffer.get(), sizeof(reply));
		bool inMemory = reply.inMemory == 1;
		if (reply.accepted > 1 || reply.inMemory > 1
			|| (reply.accepted && reply.member >= fAddOns.size())
			|| !SoundInfo(reply.info)
			|| (inMemory && (memory.Descriptor() < 0 || pieces))
			|| (reply.accepted && !inMemory && reply.outputSize != reached)) {
			return _Broken("an unreadable answer");
		}
		if (reply.accepted && inMemory) {
			if (reply.outputSize > fMemoryLimit)
				return _Broken("a picture larger than its memory limit");
			std::string failure;
			if (!memory.Seal(reply.outputSize, &failure))
				return _Broken(failure);
			if (!memory.Map(reply.outputSize, picture)) {
				_Stop();
				return _Fail(kBroken, "no memory for the picture");
			}
		}
		picture->accepted = reply.accepted;
		picture->member = reply.member;
		picture->info = reply.info;
		picture->translated = reply.translated;
		return true;
	}
}

bool DecodeWorker::Play(int input, const FrameSink& sink,
	const PlaybackOptions& options, PlaybackResult* result, bool frames)
{
	Playing playing;
	uint32 next = 0;
	try {
		PlayRequest request = {};
		request.type = kPlayRequest;
		request.wantsFrames = frames;
		request.maxFrames = options.maxFrames;
		request.maxPlayTime = options.maxPlayTime;
		if (!_Readied() || !_Send(&request, sizeof(request), &input, 1))
			return false;
		for (;;) {
			ssize_t size = _Receive(fBuffer.get(), kMaxWorkerMessage, 0);
			if (size < 0)
				return false;
			uint32 type;
			memcpy(&type, fBuffer.get(), sizeof(type));
			if (type == kCanvasMessage && frames
				&& size == sizeof(CanvasMessage)) {
				CanvasMessage canvas;
				memcpy(&canvas, fBuffer.get(), sizeof(canvas));
				if (canvas.width == 0 || canvas.height == 0
					|| (uint64)canvas.width * canvas.height * 4
						> fMemoryLimit) {
					return _Broken("a canvas it cannot have");
				}
				int memory = playing.Make(canvas.width, canvas.height);
				if (memory < 0) {
					_Stop();
					return _Fail(kBroken, "no memory for the canvas of "
						+ std::to_string(canvas.width) + " x "
						+ std::to_string(canvas.height));
				}
				CanvasReply reply = { kCanvasReply, 1 };
				bool sent = _Send(&reply, sizeof(reply), &memory, 1);
				close(memory);
				if (!sent)
					return false;
				continue;
			}
			if (type == kFrameMessage && frames
				&& size == sizeof(FrameMessage)) {
				FrameMessage message;
				memcpy(&message, fBuffer.get(), sizeof(message));
				PlaybackRect changed;
				changed.left = message.changedLeft;
				changed.top = message.changedTop;
				changed.right = message.changedRight;
				changed.bottom = message.changedBottom;
				if (!playing.Has() || message.index != next
					|| changed.IsEmpty() || changed.right > playing.Width()
					|| changed.bottom > playing.Height()) {
					return _Broken("a frame it cannot have played");
				}
				playing.Take(changed);
				Frame frame;
				frame.index = message.index;
				frame.width = playing.Width();
				frame.height = playing.Height();
				frame.bytesPerRow = playing.Width() * 4;
				frame.bits = playing.Copy();
				frame.start = message.start;
				frame.duration = message.duration;
				frame.ticks = message.ticks;
				frame.ticksPerSecond = message.ticksPerSecond;
				frame.changed = changed;
				bool goOn;
				try {
					goOn = sink(frame);
				} catch (...) {
					_Stop();
					_Fail(kBroken, "the playback was abandoned");
					throw;
				}
				next++;
				FrameReply reply = { kFrameReply, goOn };
				if (!_Send(&reply, sizeof(reply)))
					return false;
				continue;
			}
			if (type != kPlayReply || size != sizeof(PlayReply))
				return _Broken("an unreadable message");
			PlayReply reply;
			memcpy(&reply, fBuffer.get(), sizeof(reply));
			if (reply.end > kPlaybackStopped
				|| (frames && reply.frames != next)
				|| (frames && next > 0 && (reply.width != playing.Width()
					|| reply.height != playing.Height()))) {
				return _Broken("a playback it cannot have made");
			}
			reply.error[kMaxPlaybackError - 1] = '\0';
			PlaybackResult played;
			played.end = (PlaybackEnd)reply.end;
			played.plays = reply.plays;
			played.frames = reply.frames;
			played.playTime = reply.playTime;
			played.playTicks = reply.playTicks;
			played.ticksPerSecond = reply.ticksPerSecond;
			played.bytesRead = reply.bytesRead;
			played.frameBound = reply.frameBound;
			played.workBound = reply.workBound;
			played.width = reply.width;
			played.height = reply.height;
			played.errorCode = reply.errorCode;
			played.error = reply.error;
			played.peakCanvases = reply.peakCanvases;
			*result = played;
			return true;
		}
	} catch (const std::bad_alloc&) {
		_Stop();
		return _Fail(kBroken, "out of memory");
	}
}

bool DecodeWorker::_Send(const void* data, size_t size,
	const int* descriptors, int count)
{
	if (fEnd != kRunning)
		return false;
	if (SendPacket(fChannel, data, size, descriptors, count))
		return true;
	// Gone, most likely: what it died of says more than the send.
	if (errno == EPIPE || errno == ECONNRESET)
		return _Ended();
	_Stop();
	return _Fail(kBroken, std::string("cannot reach the decode worker: ")
		+ strerror(errno));
}

ssize_t DecodeWorker::_Receive(void* buffer, size_t capacity, uint32 type,
	int* descriptors, int* count)
{
	if (fEnd != kRunning)
		return -1;
	int64 deadline = NowMilliseconds()
		+ ((int64)fSilenceSeconds + 2 * (int64)fCpuSeconds) * 1000;
	for (;;) {
		struct pollfd watched[2] = { { fChannel, POLLIN, 0 },
			{ fNotices, POLLIN, 0 } };
		int left = (int)std::max<int64>(0, deadline - NowMilliseconds());
		int ready = poll(watched, fNotices >= 0 ? 2 : 1, left);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready < 0) {
			_Stop();
			_Fail(kBroken, std::string("cannot wait for the decode worker: ")
				+ strerror(errno));
			return -1;
		}
		if (ready == 0) {
			_Stop();
			_Fail(kSilent, "the decoder gave no sign of life for "
				+ std::to_string(fSilenceSeconds + 2 * fCpuSeconds)
				+ " s and was stopped");
			return -1;
		}
		// What it printed before it answered comes first.
		if (fNotices >= 0 && watched[1].revents != 0) {
			_RelayNotices();
			continue;
		}
		ssize_t size = ReceivePacket(fChannel, buffer, capacity, descriptors,
			count);
		if (size == 0 || (size < 0 && errno == ECONNRESET)) {
			if (fZygote != NULL) {
				_Stop();
				_Fail(kBroken, "the decode worker was lost with its zygote");
			} else {
				_Ended();
			}
			return -1;
		}
		if (size < (ssize_t)sizeof(uint32)) {
			_Broken("an unreadable message");
			return -1;
		}
		uint32 got;
		memcpy(&got, buffer, sizeof(got));
		// From the zygote, after all the worker sent; or from a worker
		// that would end itself so, which changes nothing but its words.
		if (fZygote != NULL && got == kEndedMessage
			&& size == sizeof(EndedMessage)) {
			EndedMessage ended;
			memcpy(&ended, buffer, sizeof(ended));
			_RelayNotices();
			_Stop();
			_EndedWith(ended.status, ended.cpuMicroseconds);
			return -1;
		}
		if (type != 0 && got != type) {
			_Broken("an answer to another question");
			return -1;
		}
		return size;
	}
}

void DecodeWorker::_RelayNotices()
{
	char text[4096];
	while (fNotices >= 0) {
		ssize_t size = read(fNotices, text, sizeof(text));
		if (size < 0 && errno == EINTR)
			continue;
		if (size < 0 && errno == EAGAIN)
			return;
		if (size <= 0) {
			close(fNotices);
			fNotices = -1;
			return;
		}
		// A terminal takes control characters as commands: only text
		// passes.
		size_t kept = 0;
		for (ssize_t i = 0; i < size; i++) {
			unsigned char c = text[i];
			if (c >= 0x20 ? c != 0x7f : c == '\n' || c == '\t')
				text[kept++] = text[i];
		}
		if (fNoticeTarget >= 0)
			WriteAllTo(fNoticeTarget, text, kept);
	}
}

bool DecodeWorker::_Fail(End end, const std::string& why)
{
	if (fEnd == kRunning || fEnd == kNotStarted) {
		fEnd = end;
		fFailure = why;
	}
	return false;
}

bool DecodeWorker::_Broken(const std::string& what)
{
	_Stop();
	return _Fail(kBroken, "the decode worker sent " + what);
}

// The worker has gone: why, from how it ended.
bool DecodeWorker::_Ended()
{
	_RelayNotices();
	int status = 0;
	struct rusage usage = {};
	pid_t reaped;
	do {
		reaped = wait4(fPid, &status, 0, &usage);
	} while (reaped < 0 && errno == EINTR);
	fPid = -1;
	close(fChannel);
	fChannel = -1;
	_RelayNotices();
	if (fNotices >= 0) {
		close(fNotices);
		fNotices = -1;
	}
	if (reaped < 0)
		return _Fail(kBroken, "the decode worker was lost");
	return _EndedWith(status,
		(uint64)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
			+ usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Why a worker that ended so gave no answer.
bool DecodeWorker::_EndedWith(int status, uint64 cpuMicroseconds)
{
	// The kernel's SIGKILL at the hard limit (the first signal when the
	// caller's own limit has soft and hard alike) is read as the limit
	// when most of it was used: the times a wait gives are sampled, and
	// read up to a tenth short of the limit on a busy machine.
	bool cpuSpent = cpuMicroseconds * 4 >= (uint64)fCpuSeconds * 3000000;
	if (status == -1)
		return _Fail(kNotStarted, "the decode worker could not be forked");
	std::string cpuLimit = "the decoder was stopped at its limit of "
		+ std::to_string(fCpuSeconds) + " s of processor time";
	std::string memoryLimit = "the decoder was stopped at its memory limit"
		" of " + std::to_string(fMemoryLimit / kMiB) + " MiB";
	if (WIFSIGNALED(status)) {
		int signal = WTERMSIG(status);
		if (signal == SIGXCPU || (signal == SIGKILL && cpuSpent)) {
			return _Fail(kCpuLimit, cpuLimit);
		}
		if (signal == SIGXFSZ)
			return _Fail(kMemoryLimit, memoryLimit);
		if (signal == SIGSYS) {
			return _Fail(kFiltered, "the decoder was stopped by its"
				" confinement: it made a system call it may not make"
				" (SIGSYS)");
		}
		return _Fail(kCrashed, "the decoder crashed: " + SignalName(signal));
	}
	int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	if (code == kWorkerExitMemoryLimit)
		return _Fail(kMemoryLimit, memoryLimit);
	if (code == kWorkerExitSetupFailed) {
		return _Fail(kBroken, "the decode worker could not load its add-ons"
			" or confine itself");
	}
	return _Fail(kBroken, "the decoder ended without an answer (exit status "
		+ std::to_string(code) + ")");
}

void DecodeWorker::_Stop()
{
	if (fZygote != NULL) {
		fZygote->_Kill(fId);
		fZygote = NULL;
	} else if (fPid > 0) {
		// Not yet waited for, the pid is still this worker's.
		kill(fPid, SIGKILL);
		int status;
		while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
		}
	}
	fPid = -1;
	if (fChannel >= 0)
		close(fChannel);
	fChannel = -1;
	if (fNotices >= 0)
		close(fNotices);
	fNotices = -1;
}
