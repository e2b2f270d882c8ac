// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The host interrupted in the middle of a batch: no temporary file stays.

#include "testing/Paths.h"
#include "fixtures/Process.h"
#include "testing/Streams.h"
#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace {

// An MNG of noise, slow to turn into a PNG, so that the conversion is
// caught while it writes.
Bytes NoisyMNG()
{
	const uint32_t size = 1500;
	MNGHeader header;
	header.width = header.height = size;
	PNGImage image(size, size, kPNGRGBA, 8);
	std::mt19937 random(7);
	image.generator = [&](uint32_t, uint32_t, int) {
		return (uint16_t)(random() & 0xFF);
	};
	return MNGStream(header, PNGBody(image));
}

bool HasPartialFile(const std::string& directory)
{
	return DirectoryListing(directory).find(".part") != std::string::npos;
}

}	// namespace


TEST(HostInterrupt, LeavesNoTemporaryFileBehind)
{
	TemporaryDirectory work;
	std::string output = work.Child("out");
	Bytes noise = NoisyMNG();
	std::vector<std::string> arguments = { "--jobs", "2", "-o", output };
	for (int i = 0; i < 8; i++) {
		std::string input = work.Child("noise" + std::to_string(i) + ".mng");
		ASSERT_TRUE(WriteFileBytes(input, noise));
		arguments.push_back(input);
	}

	for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
		SCOPED_TRACE(signal);
		TerminalProgram host;
		ASSERT_TRUE(host.Start(BuildPath("kaviron"), arguments));

		// Wait until a conversion is writing its temporary file.
		auto deadline = std::chrono::steady_clock::now()
			+ std::chrono::seconds(20);
		while (!HasPartialFile(output)
			&& std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		ASSERT_TRUE(HasPartialFile(output)) << host.Screen();
		kill(host.Child(), signal);

		bool killed = false;
		int status = host.Wait(std::chrono::seconds(20), &killed);
		EXPECT_FALSE(killed);
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
			<< status;
		EXPECT_FALSE(HasPartialFile(output)) << DirectoryListing(output);
	}
}
