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


DecodeWorker::DecodeWorker()
{
}

DecodeWorker::~DecodeWorker()
{
	if (fPid <= 0)
		return;
	// Its channel closed, an idle worker ends by itself; one that does not
	// is stopped.
	close(fChannel);
	fChannel = -1;
	int process = (int)syscall(SYS_pidfd_open, fPid, 0);
	if (process >= 0) {
		struct pollfd ended = { process, POLLIN, 0 };
		int64 deadline = NowMilliseconds() + kEndingMilliseconds;
		for (;;) {
			int left = (int)std::max<int64>(0, deadline - NowMilliseconds());
			int ready = poll(&ended, 1, left);
			if (ready < 0 && errno == EINTR)
				continue;
			if (ready <= 0)
				kill(fPid, SIGKILL);
			break;
		}
		close(process);
	} else {
		kill(fPid, SIGKILL);
	}
	_RelayNotices();
	int status;
	while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
	}
	if (fNotices >= 0)
		close(fNotices);
}

bool DecodeWorker::Start(const WorkerSetup& setup)
{
	try {
		return _Start(setup);
	} catch (...) {
		_Stop();
		return _Fail(kNotStarted, "cannot start the decode worker: out of"
			" memory");
	}
}

bool DecodeWorker::_Start(const WorkerSetup& setup)
{
	if (fPid > 0)
		return _Broken("the decode worker was started twice");
	size_t pathBytes = 0;
	for (const std::string& path : setup.addOns)
		pathBytes += path.size() + 1;
	if (setup.addOns.size() > kMaxWorkerAddOns
		|| pathBytes > kMaxAddOnPathBytes) {
		return _Fail(kNotStarted, "cannot start the decode worker: too many"
			" add-ons");
	}
	fCpuSeconds = setup.cpuSeconds != 0 ? setup.cpuSeconds : kWorkerCpuFloor;
	fMemoryLimit = setup.memoryLimit;
	fSilenceSeconds = std::max<uint32>(1, setup.silenceSeconds);
	fNoticeTarget = setup.notices;
	fBuffer.reset(new uint8[kMaxWorkerMessage]);
	if (!_Spawn(setup))
		return false;
	fEnd = kRunning;
	fFailure.clear();

	std::string packet(sizeof(SetupMessage), '\0');
	SetupMessage message = {};
	message.type = kSetupMessage;
	message.searchPath = setup.searchPath;
	message.addOnCount = (uint32)setup.addOns.size();
	message.cpuSeconds = fCpuSeconds;
	message.memoryLimit = fMemoryLimit;
	memcpy(&packet[0], &message, sizeof(message));
	for (const std::string& path : setup.addOns)
		packet.append(path.c_str(), path.size() + 1);
	if (!_Send(packet.data(), packet.size()))
		return false;

	ssize_t size = _Receive(fBuffer.get(), kMaxWorkerMessage, kReadyMessage);
	if (size < 0)
		return false;
	ReadyMessage ready;
	if ((size_t)size < sizeof(ready))
		return _Broken("an unreadable ready message");
	memcpy(&ready, fBuffer.get(), sizeof(ready));
	const char* paths = reinterpret_cast<const char*>(fBuffer.get())
		+ sizeof(ready);
	size_t left = size - sizeof(ready);
	if (ready.addOnCount > kMaxWorkerAddOns)
		return _Broken("too many add-ons");
	for (uint32 i = 0; i < ready.addOnCount; i++) {
		const char* end = static_cast<const char*>(memchr(paths, '\0', left));
		if (end == NULL)
			return _Broken("an unreadable list of add-ons");
		fAddOns.push_back(std::string(paths, end));
		left -= end + 1 - paths;
		paths = end + 1;
	}
	if (!setup.searchPath && fAddOns != setup.addOns)
		return _Broken("other add-ons than those it was given");
	return true;
}

bool DecodeWorker::_Spawn(const WorkerSetup& setup)
{
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
		return _Fail(kNotStarted, std::string("cannot start the decode"
			" worker: ") + strerror(errno));
	}
	int notices[2] = { -1, -1 };
	int null = -1;
	if (pipe2(notices, O_CLOEXEC) != 0
		|| (null = open("/dev/null", O_RDWR | O_CLOEXEC)) < 0) {
		int error = errno;
		for (int descriptor : { pair[0], pair[1], notices[0], notices[1] }) {
			if (descriptor >= 0)
				close(descriptor);
		}
		return _Fail(kNotStarted, std::string("cannot start the decode"
			" worker: ") + strerror(error));
	}
	// Room in the worker's end for its largest packet.
	int room = (int)kMaxWorkerMessage * 2;
	setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
	setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof(room));
	int theirs = Above(pair[1]);
	int noticeEnd = Above(notices[1]);
	null = Above(null);
	fChannel = pair[0];
	fNotices = notices[0];
	fcntl(fNotices, F_SETFL, O_NONBLOCK);

	std::vector<std::string> words = setup.launcher;
	words.push_back(setup.program);
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(&word[0]);
	argv.push_back(NULL);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, null, 0);
	posix_spawn_file_actions_adddup2(&actions, noticeEnd, 1);
	posix_spawn_file_actions_adddup2(&actions, noticeEnd, 2);
	posix_spawn_file_actions_adddup2(&actions, theirs, kWorkerChannel);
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
	pid_t pid;
	int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(),
		environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	close(theirs);
	close(noticeEnd);
	close(null);
	if (error != 0) {
		return _Fail(kNotStarted, "cannot start the decode worker "
			+ std::string(argv[0]) + ": " + strerror(error));
	}
	fPid = pid;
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
	if (!_Send(&request, sizeof(request), &input, 1))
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

bool DecodeWorker::Still(int input, StillPicture* picture)
{
	try {
		return _Still(input, picture);
	} catch (...) {
		_Stop();
		return _Fail(kBroken, "out of memory");
	}
}

bool DecodeWorker::_Still(int input, StillPicture* picture)
{
	StillRequest request = { kStillRequest, 0 };
	if (!_Send(&request, sizeof(request), &input, 1))
		return false;
	Unmap(picture->fBytes, picture->fCapacity);
	picture->fBytes = NULL;
	picture->fSize = picture->fCapacity = 0;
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
			if (!picture->_Reach(piece.offset + length)) {
				_Stop();
				return _Fail(kBroken, "no memory for the picture");
			}
			memcpy(picture->fBytes + piece.offset,
				fBuffer.get() + sizeof(piece), length);
			continue;
		}
		if (type == kPictureCleared && size == sizeof(PictureCleared)) {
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
		if (reply.accepted > 1
			|| (reply.accepted && reply.member >= fAddOns.size())
			|| !SoundInfo(reply.info)
			|| (reply.accepted && reply.outputSize != picture->fSize)) {
			return _Broken("an unreadable answer");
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
		if (!_Send(&request, sizeof(request), &input, 1))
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
	int64 deadline = NowMilliseconds() + (int64)fSilenceSeconds * 1000;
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
				+ std::to_string(fSilenceSeconds) + " s and was stopped");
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
			_Ended();
			return -1;
		}
		if (size < (ssize_t)sizeof(uint32)) {
			_Broken("an unreadable message");
			return -1;
		}
		uint32 got;
		memcpy(&got, buffer, sizeof(got));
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

	uint64 cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
	std::string cpuLimit = "the decoder was stopped at its limit of "
		+ std::to_string(fCpuSeconds) + " s of processor time";
	std::string memoryLimit = "the decoder was stopped at its memory limit"
		" of " + std::to_string(fMemoryLimit / kMiB) + " MiB";
	if (WIFSIGNALED(status)) {
		int signal = WTERMSIG(status);
		if (signal == SIGXCPU || (signal == SIGKILL && cpu >= fCpuSeconds))
			return _Fail(kCpuLimit, cpuLimit);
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
	if (fPid <= 0)
		return;
	// Not yet waited for, the pid is still this worker's.
	kill(fPid, SIGKILL);
	int status;
	while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
	}
	fPid = -1;
	if (fChannel >= 0)
		close(fChannel);
	fChannel = -1;
	if (fNotices >= 0)
		close(fNotices);
	fNotices = -1;
}
