// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Playbacks on several threads at once, one of them running out of work.
// Built a second time against the ThreadSanitizer build
// (kaviron_tsan_tests), where a race between playbacks fails the test.

#include "Playback.h"
#include "testing/Streams.h"

#include <DataIO.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const int kPlayingThreads = 3;

PlaybackResult PlayBytes(const Bytes& stream)
{
	BMemoryIO input(stream.data(), stream.size());
	return Play(&input, [](const Frame&) { return true; });
}

}	// namespace


TEST(PlaybackThreads, EachPlaybackKeepsItsOwnWorkCeiling)
{
	// 140000 images of 64 x 64 without a delay: twice what the work bound
	// lets through, so that a bound another thread cleared lets it end by
	// itself instead. While it paints, the others play whole.
	MNGHeader header;
	header.width = header.height = 64;
	Bytes body;
	for (int i = 0; i < 2; i++) {
		PutBytes(body, FRAMChunk(1, 0));
		PutBytes(body, SolidPNGBody(64, 64, FrameColour(i)));
	}
	Bytes timeless = MNGStream(header, Join({ LOOPChunk(0, 70000), body,
		ENDLChunk(0) }));
	Bytes animation = AnimatedMNG(5, 4, 7, 40);

	std::atomic<bool> spinning(true);
	PlaybackEnd timelessEnd = kPlaybackRefused;
	std::thread spinner([&] {
		timelessEnd = PlayBytes(timeless).end;
		spinning = false;
	});
	std::atomic<int> plays(0);
	std::atomic<int> whole(0);
	std::vector<std::thread> players;
	for (int i = 0; i < kPlayingThreads; i++) {
		players.emplace_back([&] {
			do {
				PlaybackResult result = PlayBytes(animation);
				plays++;
				if (result.end == kPlaybackComplete && result.frames == 7)
					whole++;
			} while (spinning);
		});
	}
	spinner.join();
	for (std::thread& player : players)
		player.join();
	EXPECT_EQ(timelessEnd, kPlaybackWorkCeiling);
	EXPECT_EQ(whole.load(), plays.load());
}
