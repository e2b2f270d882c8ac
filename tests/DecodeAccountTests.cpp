// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// The account of one decode, as the add-on's job and the playback keep it:
// budgets that follow the canvas and the bytes read, the refusals, and the
// blocks counted on it.

#include "DecodeAccount.h"

#include <gtest/gtest.h>

namespace {

const uint64 kMiB = 1 << 20;

}	// namespace


TEST(DecodeAccount, BudgetsFollowTheLastCanvasAndEveryByteRead)
{
	// The job's account follows with both budgets, the playback's with its
	// memory only: its work budget is the one it was given.
	DecodeAccount job;
	DecodeAccount playback(1 << 28);
	struct Step {
		const char* name;
		uint64 canvasBytes;	// a header's, or 0 for a read
		uint64 read;
		uint64 memoryBudget;
		uint64 workBudget;	// the job's
	} steps[] = {
		{ "before a header", 0, 0, 32 * kMiB, 64 * kMiB },
		{ "a read before the header", 0, 1000,
			32 * kMiB + 4096 * 1000, 64 * kMiB + 4096 * 1000 },
		// 1000 x 1000 pixels: the work budget reaches its ceiling.
		{ "the header", 4000000, 0,
			32 * kMiB + 16 * 4000000 + 4096 * 1000, 2048 * kMiB },
		{ "a second header, smaller", 400, 0,
			32 * kMiB + 16 * 400 + 4096 * 1000,
			64 * kMiB + 1024 * 400 + 4096 * 1000 },
		{ "a read after it", 0, 24,
			32 * kMiB + 16 * 400 + 4096 * 1024,
			64 * kMiB + 1024 * 400 + 4096 * 1024 },
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.name);
		for (DecodeAccount* account : { &job, &playback }) {
			if (step.canvasBytes != 0)
				account->SetCanvas(step.canvasBytes);
			if (step.read != 0)
				account->CountRead(step.read);
			EXPECT_EQ(account->memoryBudget, step.memoryBudget);
		}
		EXPECT_EQ(job.workBudget, step.workBudget);
		EXPECT_EQ(playback.workBudget, 1u << 28);
	}
	EXPECT_EQ(job.bytesRead, 1024u);
	EXPECT_EQ(job.canvasBytes, 400u);
}

TEST(DecodeAccount, RefusesOnceTheWorkIsSpentAndPastTheMemoryBudget)
{
	struct Case {
		const char* name;
		uint64 held;
		uint64 work;		// against the floor of 64 MiB
		size_t size;
		DecodeRefusal refusal;
	} cases[] = {
		{ "up to the budget", 0, 0, 32 * kMiB, kDecodeAdmitted },
		{ "one byte past it", 0, 0, 32 * kMiB + 1, kDecodeMemoryFull },
		{ "the rest of it", 30 * kMiB, 0, 2 * kMiB, kDecodeAdmitted },
		// A smaller second header left more held than the budget allows.
		{ "held past the budget", 40 * kMiB, 0, 0, kDecodeMemoryFull },
		{ "all the work done", 0, 64 * kMiB, 1, kDecodeAdmitted },
		{ "work past its budget", 0, 64 * kMiB + 1, 1, kDecodeWorkSpent },
		{ "work spent and memory full", 40 * kMiB, 64 * kMiB + 1, 1,
			kDecodeWorkSpent },
	};
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.name);
		DecodeAccount account;
		account.held = entry.held;
		account.work = entry.work;
		EXPECT_EQ(account.Refusal(entry.size), entry.refusal);
		EXPECT_EQ(account.WorkSpent(), entry.refusal == kDecodeWorkSpent);
	}
}

TEST(DecodeAccount, CountedBlocksAreHeldUntilFreedAndNeverBelowNothing)
{
	DecodeAccount account;
	uint8* block = static_cast<uint8*>(AllocateCountedBlock(&account, 100, 7));
	ASSERT_NE(block, nullptr);
	for (int i = 0; i < 100; i++)
		ASSERT_EQ(block[i], 0) << "byte " << i;
	EXPECT_EQ(account.held, 100u);
	EXPECT_EQ(account.work, 7u);

	// A block of no account's, freed while this one is current.
	void* uncounted = AllocateCountedBlock(NULL, 60, 0);
	ASSERT_NE(uncounted, nullptr);
	EXPECT_EQ(account.held, 100u);
	FreeCountedBlock(&account, uncounted);
	EXPECT_EQ(account.held, 40u);

	FreeCountedBlock(&account, block);
	EXPECT_EQ(account.held, 0u);
	FreeCountedBlock(&account, NULL);
	EXPECT_EQ(account.held, 0u);
	EXPECT_EQ(account.work, 7u);
}

// What all decodes hold at once stays under the process's ceiling, however
// each is within its own budget; what a decode still holds at its end is
// given back.
TEST(DecodeAccount, TheProcessCeilingHoldsAcrossDecodes)
{
	ASSERT_EQ(ProcessMemoryHeld(), 0u);
	const uint64 kCanvas = 300 * kMiB;
	{
		DecodeAccount first;
		first.SetCanvas(kCanvas);
		ASSERT_TRUE(first.Reserve(kCanvas));
		EXPECT_EQ(first.reserved, kCanvas);
		EXPECT_EQ(ProcessMemoryHeld(), kCanvas);
		// A block within the budget, refused by the decode's own budget
		// only once canvas and blocks together would pass it.
		void* block = AllocateCountedBlock(&first, 100 * kMiB, 0);
		ASSERT_NE(block, nullptr);
		{
			DecodeAccount second;
			second.SetCanvas(kCanvas);
			ASSERT_TRUE(second.Reserve(kCanvas));
			// 700 MiB held: a third canvas of 300 MiB would pass 832.
			DecodeAccount third;
			third.SetCanvas(kCanvas);
			EXPECT_FALSE(third.Reserve(kCanvas));
			EXPECT_EQ(third.Refusal(kCanvas), kDecodeMemoryFull);
			DecodeRefusal refusal = kDecodeAdmitted;
			EXPECT_EQ(AllocateCountedBlock(&third, kCanvas, 0, &refusal),
				nullptr);
			EXPECT_EQ(refusal, kDecodeMemoryFull);
			EXPECT_EQ(third.held + third.reserved, 0u);
			EXPECT_EQ(ProcessMemoryHeld(), 2 * kCanvas + 100 * kMiB);
		}
		// The second decode's end gave its canvas back.
		EXPECT_EQ(ProcessMemoryHeld(), kCanvas + 100 * kMiB);
		FreeCountedBlock(&first, block);
		first.Unreserve(kCanvas);
		EXPECT_EQ(ProcessMemoryHeld(), 0u);
	}
	// A decode measured without its limits takes nothing on the process.
	DecodeAccount measured;
	measured.bounded = false;
	ASSERT_TRUE(measured.Reserve(2 * kProcessMemoryCeiling));
	void* block = AllocateCountedBlock(&measured, 16, 0);
	EXPECT_EQ(ProcessMemoryHeld(), 0u);
	FreeCountedBlock(&measured, block);
}
