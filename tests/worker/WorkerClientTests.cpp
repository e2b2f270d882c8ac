// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The worker's client as any program uses it (worker/DecodeWorker.h): a
// worker started on its own or forked by a zygote answers as the add-on
// and the player answer in-process, and every way a decoder can go wrong
// comes back as a value, with the caller going on.

#include "testing/Files.h"
#include "testing/Paths.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"

#include <DecodeWorker.h>
#include <Playback.h>

#include <DataIO.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

WorkerSetup KavironSetup()
{
	WorkerSetup setup;
	setup.program = BuildPath("kaviron-worker");
	setup.addOns = { BuildPath("Kaviron.so") };
	return setup;
}

WorkerSetup HostileSetup()
{
	WorkerSetup setup = KavironSetup();
	setup.addOns = { BuildPath("tests/addons/hostile.so") };
	return setup;
}

// An input as a worker takes it, closed when the test is done with it.
class InputFile {
public:
	explicit InputFile(const Bytes& bytes)
		: fDescriptor(WorkerInputOf(bytes.data(), bytes.size())) {}
	explicit InputFile(const std::string& text)
		: fDescriptor(WorkerInputOf(text.data(), text.size())) {}
	~InputFile() { if (fDescriptor >= 0) close(fDescriptor); }
	int Descriptor() const { return fDescriptor; }

private:
	int fDescriptor;
};

// A worker of either kind: started on its own, or forked by a zygote that
// the fixture keeps for the test.
enum Kind { kStarted, kForked };

class WorkerKinds : public ::testing::TestWithParam<Kind> {
protected:
	bool Start(DecodeWorker* worker, const WorkerSetup& setup)
	{
		if (GetParam() == kStarted)
			return worker->Start(setup);
		if (fZygote == NULL) {
			fZygote.reset(new WorkerZygote);
			if (!fZygote->Start(setup)) {
				ADD_FAILURE() << fZygote->Failure();
				return false;
			}
		}
		return worker->Start(fZygote.get(), setup.cpuSeconds);
	}

	std::unique_ptr<WorkerZygote> fZygote;
};

std::string KindName(const ::testing::TestParamInfo<Kind>& info)
{
	return info.param == kStarted ? "Started" : "Forked";
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkerKinds,
	::testing::Values(kStarted, kForked), KindName);


TEST_P(WorkerKinds, AnswersAsTheAddOnDoes)
{
	DecodeWorker worker;
	ASSERT_TRUE(Start(&worker, KavironSetup())) << worker.Failure();
	ASSERT_EQ(worker.AddOns(), KavironSetup().addOns);

	InputFile animation(AnimatedMNG(6, 4, 3, 100));
	IdentifyAnswer answer;
	ASSERT_TRUE(worker.Identify(animation.Descriptor(), 0, &answer))
		<< worker.Failure();
	EXPECT_TRUE(answer.accepted);
	EXPECT_EQ(answer.member, 0u);
	EXPECT_STREQ(answer.info.name, "MNG File format");

	StillPicture picture;
	ASSERT_TRUE(worker.Still(animation.Descriptor(), &picture))
		<< worker.Failure();
	EXPECT_TRUE(picture.accepted);
	EXPECT_EQ(picture.translated, B_OK);
	ASSERT_EQ(picture.Size(), 32u + 6 * 4 * 4);
	EXPECT_EQ(memcmp(picture.Bytes(), "bits", 4), 0);

	InputFile nothing(std::string("not a picture"));
	ASSERT_TRUE(worker.Identify(nothing.Descriptor(), 0, &answer));
	EXPECT_FALSE(answer.accepted);
	ASSERT_TRUE(worker.Still(nothing.Descriptor(), &picture));
	EXPECT_FALSE(picture.accepted);
	EXPECT_EQ(worker.Ended(), DecodeWorker::kRunning);
}

// A frame as a test compares it: the sink's view, pixels included.
struct SeenFrame {
	uint32 index;
	uint64 start;
	uint32 duration;
	uint64 ticks;
	uint32 ticksPerSecond;
	PlaybackRect changed;
	std::vector<uint8> pixels;

	bool operator==(const SeenFrame& other) const
	{
		return index == other.index && start == other.start
			&& duration == other.duration && ticks == other.ticks
			&& ticksPerSecond == other.ticksPerSecond
			&& changed.left == other.changed.left
			&& changed.top == other.changed.top
			&& changed.right == other.changed.right
			&& changed.bottom == other.changed.bottom
			&& pixels == other.pixels;
	}
};

FrameSink Recorder(std::vector<SeenFrame>* frames)
{
	return [frames](const Frame& frame) {
		SeenFrame seen = { frame.index, frame.start, frame.duration,
			frame.ticks, frame.ticksPerSecond, frame.changed,
			std::vector<uint8>(frame.bits,
				frame.bits + (size_t)frame.bytesPerRow * frame.height) };
		frames->push_back(seen);
		return true;
	};
}

TEST_P(WorkerKinds, PlaysAsThePlayerDoes)
{
	Bytes stream = AnimatedMNG(9, 7, 5, 40);
	BMemoryIO memory(stream.data(), stream.size());
	std::vector<SeenFrame> here;
	PlaybackResult played = Play(&memory, Recorder(&here));
	ASSERT_EQ(played.frames, 5u);

	DecodeWorker worker;
	ASSERT_TRUE(Start(&worker, KavironSetup())) << worker.Failure();
	InputFile input(stream);
	std::vector<SeenFrame> there;
	PlaybackResult result;
	ASSERT_TRUE(worker.Play(input.Descriptor(), Recorder(&there),
		PlaybackOptions(), &result)) << worker.Failure();
	EXPECT_TRUE(there == here);
	EXPECT_EQ(result.end, played.end);
	EXPECT_EQ(result.frames, played.frames);
	EXPECT_EQ(result.playTime, played.playTime);
	EXPECT_EQ(result.plays, played.plays);
	EXPECT_EQ(result.width, 9u);
	EXPECT_EQ(result.height, 7u);

	// Without frames, the same result.
	PlaybackResult summary;
	ASSERT_TRUE(worker.Play(input.Descriptor(), Recorder(&there),
		PlaybackOptions(), &summary, false));
	EXPECT_EQ(summary.frames, played.frames);
	EXPECT_EQ(there.size(), 5u);
}

TEST_P(WorkerKinds, TheSinkStopsThePlaybackAndTheWorkerGoesOn)
{
	DecodeWorker worker;
	ASSERT_TRUE(Start(&worker, KavironSetup())) << worker.Failure();
	InputFile input(AnimatedMNG(6, 4, 4, 100));
	uint32 seen = 0;
	PlaybackResult result;
	ASSERT_TRUE(worker.Play(input.Descriptor(), [&](const Frame&) {
		return ++seen < 2;
	}, PlaybackOptions(), &result)) << worker.Failure();
	EXPECT_EQ(seen, 2u);
	EXPECT_EQ(result.end, kPlaybackStopped);
	IdentifyAnswer answer;
	ASSERT_TRUE(worker.Identify(input.Descriptor(), 0, &answer));
	EXPECT_TRUE(answer.accepted);
}

// Each way the hostile add-on goes wrong, the limits that end it soon,
// and how the client says it ended.
const struct Misbehaviour {
	const char* word;
	DecodeWorker::End end;
	const char* failure;
} kMisbehaviours[] = {
	{ "crash", DecodeWorker::kCrashed, "the decoder crashed: SIGSEGV" },
	{ "spin", DecodeWorker::kCpuLimit,
		"the decoder was stopped at its limit of 1 s of processor time" },
	{ "allocate", DecodeWorker::kMemoryLimit,
		"the decoder was stopped at its memory limit of 128 MiB" },
	{ "block", DecodeWorker::kSilent,
		"the decoder gave no sign of life for 3 s and was stopped" },
	{ "open", DecodeWorker::kFiltered, "the decoder was stopped by its"
		" confinement: it made a system call it may not make (SIGSYS)" },
	{ "connect", DecodeWorker::kFiltered, "the decoder was stopped by its"
		" confinement: it made a system call it may not make (SIGSYS)" },
	{ "exec", DecodeWorker::kFiltered, "the decoder was stopped by its"
		" confinement: it made a system call it may not make (SIGSYS)" },
};

TEST_P(WorkerKinds, EveryFailureIsAValueAndTheCallerGoesOn)
{
	WorkerSetup setup = HostileSetup();
	setup.cpuSeconds = 1;
	setup.memoryLimit = 128 << 20;
	setup.silenceSeconds = 1;
	for (const Misbehaviour& test : kMisbehaviours) {
		SCOPED_TRACE(test.word);
		DecodeWorker worker;
		ASSERT_TRUE(Start(&worker, setup)) << worker.Failure();
		InputFile input("KAVIRON-HOSTILE " + std::string(test.word));
		IdentifyAnswer answer;
		EXPECT_FALSE(worker.Identify(input.Descriptor(), 0, &answer));
		EXPECT_EQ(worker.Ended(), test.end);
		EXPECT_EQ(worker.Failure(), test.failure);
		// Gone, it gives the same words to every later call.
		StillPicture picture;
		EXPECT_FALSE(worker.Still(input.Descriptor(), &picture));
		EXPECT_EQ(worker.Failure(), test.failure);

		DecodeWorker next;
		ASSERT_TRUE(Start(&next, setup)) << next.Failure();
		InputFile fine(std::string("KAVIRON-HOSTILE fine"));
		ASSERT_TRUE(next.Still(fine.Descriptor(), &picture))
			<< next.Failure();
		EXPECT_TRUE(picture.accepted);
		EXPECT_EQ(picture.Size(), 36u);
	}
}

// A sink that puts the pieces together where they say they go.
class GatheringSink : public StillSink {
public:
	virtual void Put(uint64 offset, const uint8* bytes, size_t size)
	{
		if (gathered.size() < offset + size)
			gathered.resize(offset + size);
		memcpy(gathered.data() + offset, bytes, size);
		pieces++;
	}

	virtual void Cleared()
	{
		gathered.clear();
		cleared++;
	}

	std::vector<uint8> gathered;
	int pieces = 0;
	int cleared = 0;
};

// The still handed to a sink as it comes, in pieces, is the picture
// byte for byte, and the picture then holds none of it.
TEST_P(WorkerKinds, AStillGoesToASinkAsItComes)
{
	DecodeWorker worker;
	ASSERT_TRUE(Start(&worker, KavironSetup())) << worker.Failure();
	InputFile input(AnimatedMNG(256, 256, 2, 50));
	StillPicture expected;
	ASSERT_TRUE(worker.Still(input.Descriptor(), &expected))
		<< worker.Failure();

	GatheringSink sink;
	StillPicture picture;
	ASSERT_TRUE(worker.Still(input.Descriptor(), &picture, &sink))
		<< worker.Failure();
	EXPECT_TRUE(picture.accepted);
	EXPECT_EQ(picture.translated, B_OK);
	EXPECT_EQ(picture.Bytes(), nullptr);
	EXPECT_GT(sink.pieces, 1);
	EXPECT_EQ(sink.cleared, 0);
	ASSERT_EQ(sink.gathered.size(), expected.Size());
	EXPECT_EQ(memcmp(sink.gathered.data(), expected.Bytes(), expected.Size()),
		0);
}

// What a worker can do to the memfd its still comes back in, and what
// the caller then makes of the answer: nothing it could read as a
// picture.
const struct PictureMisuse {
	const char* word;
	DecodeWorker::End end;
	const char* failure;
} kPictureMisuses[] = {
	{ "hold", DecodeWorker::kBroken,
		"the decode worker sent a picture it would not let go" },
	{ "misstate", DecodeWorker::kBroken,
		"the decode worker sent a picture of another size than it said" },
	{ "swell", DecodeWorker::kMemoryLimit,
		"the decoder was stopped at its memory limit of 128 MiB" },
};

TEST_P(WorkerKinds, ThePictureIsWhatTheWorkerSaidOrNothing)
{
	WorkerSetup setup = HostileSetup();
	setup.memoryLimit = 128 << 20;
	for (const PictureMisuse& test : kPictureMisuses) {
		SCOPED_TRACE(test.word);
		DecodeWorker worker;
		ASSERT_TRUE(Start(&worker, setup)) << worker.Failure();
		InputFile input("KAVIRON-HOSTILE " + std::string(test.word));
		StillPicture picture;
		EXPECT_FALSE(worker.Still(input.Descriptor(), &picture));
		EXPECT_EQ(worker.Ended(), test.end);
		EXPECT_EQ(worker.Failure(), test.failure);
		EXPECT_EQ(picture.Bytes(), nullptr);
	}
}

// A caller held to files smaller than the picture (ulimit -f) still gets
// all of it: the worker, which inherits that limit, sends it through the
// channel instead, in pieces, and the same bytes arrive.
TEST_P(WorkerKinds, APictureLargerThanTheCallersFilesComesBackWhole)
{
	InputFile input(AnimatedMNG(256, 256, 2, 50));
	DecodeWorker roomy;
	ASSERT_TRUE(Start(&roomy, KavironSetup())) << roomy.Failure();
	StillPicture expected;
	ASSERT_TRUE(roomy.Still(input.Descriptor(), &expected))
		<< roomy.Failure();
	ASSERT_EQ(expected.Size(), 32u + 256 * 256 * 4);

	fZygote.reset();
	struct rlimit before;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
	struct rlimit small = before;
	small.rlim_cur = 4096;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	DecodeWorker held;
	bool started = Start(&held, KavironSetup());
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
	ASSERT_TRUE(started) << held.Failure();

	StillPicture picture;
	ASSERT_TRUE(held.Still(input.Descriptor(), &picture)) << held.Failure();
	EXPECT_TRUE(picture.accepted);
	ASSERT_EQ(picture.Size(), expected.Size());
	EXPECT_EQ(memcmp(picture.Bytes(), expected.Bytes(), expected.Size()), 0);
}

TEST_P(WorkerKinds, NoticesArriveAsText)
{
	int notices[2];
	ASSERT_EQ(pipe2(notices, O_CLOEXEC), 0);
	WorkerSetup setup = HostileSetup();
	setup.notices = notices[1];
	{
		DecodeWorker worker;
		ASSERT_TRUE(Start(&worker, setup)) << worker.Failure();
		InputFile input(std::string("KAVIRON-HOSTILE print"));
		IdentifyAnswer answer;
		ASSERT_TRUE(worker.Identify(input.Descriptor(), 0, &answer));
		EXPECT_TRUE(answer.accepted);
		fZygote.reset();
	}
	close(notices[1]);
	std::string text;
	char buffer[256];
	for (ssize_t size; (size = read(notices[0], buffer, sizeof(buffer))) > 0;)
		text.append(buffer, size);
	close(notices[0]);
	EXPECT_EQ(text, "[31mred and plain\n");
}

TEST(Worker, ManyThreadsForkWorkersAtOnce)
{
	WorkerZygote zygote;
	ASSERT_TRUE(zygote.Start(KavironSetup())) << zygote.Failure();
	std::atomic<int> pictures(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&, t] {
			for (int i = 0; i < 4; i++) {
				DecodeWorker worker;
				InputFile input(AnimatedMNG(3 + t, 2 + i, 2, 50));
				StillPicture picture;
				if (worker.Start(&zygote)
					&& worker.Still(input.Descriptor(), &picture)
					&& picture.Size() == 32u + (3 + t) * (2 + i) * 4) {
					pictures++;
				}
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(pictures.load(), 32);
}

// Begun and not waited for, a worker answers the first call all the
// same.
TEST(Worker, ABegunWorkerAnswersItsFirstCall)
{
	DecodeWorker worker;
	ASSERT_TRUE(worker.Begin(KavironSetup())) << worker.Failure();
	InputFile input(AnimatedMNG(5, 3, 2, 100));
	StillPicture picture;
	ASSERT_TRUE(worker.Still(input.Descriptor(), &picture))
		<< worker.Failure();
	EXPECT_EQ(picture.Size(), 32u + 5 * 3 * 4);
	EXPECT_EQ(worker.AddOns(), KavironSetup().addOns);
	EXPECT_TRUE(worker.Ready());
}

// How many descriptors this process holds.
size_t OpenDescriptors()
{
	size_t count = 0;
	if (DIR* folder = opendir("/proc/self/fd")) {
		while (struct dirent* entry = readdir(folder))
			count += entry->d_name[0] != '.';
		closedir(folder);
	}
	return count;
}

// Let go, a worker of either kind answers nothing more, and what this
// process held of it (its channel, its notices' pipe) is closed: at once
// for one forked, which its zygote reaps, once it is waited for for one
// started.
TEST_P(WorkerKinds, ALetGoWorkerAnswersNoMore)
{
	InputFile input(AnimatedMNG(5, 3, 2, 100));
	std::unique_ptr<DecodeWorker> worker(new DecodeWorker);
	ASSERT_TRUE(Start(worker.get(), KavironSetup())) << worker->Failure();
	size_t held = OpenDescriptors();
	worker->LetGo();
	IdentifyAnswer answer;
	EXPECT_FALSE(worker->Identify(input.Descriptor(), 0, &answer));
	EXPECT_EQ(worker->Failure(), "the decode worker was let go");
	if (GetParam() == kForked) {
		EXPECT_EQ(OpenDescriptors(), held - 2);
	}
	worker.reset();
	EXPECT_EQ(OpenDescriptors(), held - 2);
}

TEST(Worker, WithoutItsProgramNothingStarts)
{
	WorkerSetup setup = KavironSetup();
	setup.program = "/nonexistent/kaviron-worker";
	DecodeWorker worker;
	EXPECT_FALSE(worker.Start(setup));
	EXPECT_EQ(worker.Ended(), DecodeWorker::kNotStarted);
	EXPECT_EQ(worker.Failure(), "cannot start the decode worker: cannot start"
		" /nonexistent/kaviron-worker: No such file or directory");
	WorkerZygote zygote;
	EXPECT_FALSE(zygote.Start(setup));
	EXPECT_FALSE(worker.Start(&zygote));
	IdentifyAnswer answer;
	EXPECT_FALSE(worker.Identify(0, 0, &answer));
}

TEST(Worker, AnAddOnItCannotLoadStartsNothing)
{
	WorkerSetup setup = KavironSetup();
	setup.addOns = { BuildPath("tests/addons/no_version.so") };
	DecodeWorker worker;
	setup.notices = -1;
	EXPECT_FALSE(worker.Start(setup));
	EXPECT_EQ(worker.Failure(), "the decode worker could not load its add-ons"
		" or confine itself");
}

}	// namespace
