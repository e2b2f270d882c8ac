// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DecodeAccount.h"

#include "SizedBlock.h"

#include <atomic>

namespace {

std::atomic<uint64> sProcessHeld(0);

// Takes bytes on the process's ceiling; false, with nothing taken, when
// they do not fit.
bool TakeFromProcess(uint64 bytes)
{
	uint64 held = sProcessHeld.load();
	do {
		if (held > kProcessMemoryCeiling
			|| bytes > kProcessMemoryCeiling - held) {
			return false;
		}
	} while (!sProcessHeld.compare_exchange_weak(held, held + bytes));
	return true;
}

void GiveToProcess(uint64 bytes)
{
	sProcessHeld -= bytes;
}

// The budgets of the account's canvas and what its stream gave so far.
void FollowBudgets(DecodeAccount* account)
{
	account->memoryBudget = MemoryBudgetFor(account->canvasBytes,
		account->bytesRead);
	if (account->workBudgetFollows) {
		account->workBudget = WorkBudgetFor(account->canvasBytes,
			account->bytesRead);
	}
}

// Takes bytes for the account: on the process too when it is bounded.
bool Take(DecodeAccount* account, uint64 bytes)
{
	if (!account->bounded)
		return true;
	if (!TakeFromProcess(bytes))
		return false;
	account->onProcess += bytes;
	return true;
}

// Gives back what was taken, as far as the process lent it.
void Give(DecodeAccount* account, uint64 bytes)
{
	uint64 lent = bytes < account->onProcess ? bytes : account->onProcess;
	account->onProcess -= lent;
	GiveToProcess(lent);
}

}	// namespace


DecodeAccount::DecodeAccount()
	:
	held(0),
	reserved(0),
	memoryBudget(kMemoryFloor),
	work(0),
	workBudget(kWorkFloor),
	canvasBytes(0),
	bytesRead(0),
	workBudgetFollows(true),
	bounded(true),
	onProcess(0)
{
}

DecodeAccount::DecodeAccount(uint64 fixedWorkBudget)
	:
	DecodeAccount()
{
	workBudget = fixedWorkBudget;
	workBudgetFollows = false;
}

DecodeAccount::~DecodeAccount()
{
	GiveToProcess(onProcess);
}

DecodeRefusal DecodeAccount::Refusal(size_t size) const
{
	if (!bounded)
		return kDecodeAdmitted;
	if (WorkSpent())
		return kDecodeWorkSpent;
	// A second header may have given a smaller budget than is held.
	uint64 taken = held + reserved;
	if (taken > memoryBudget || size > memoryBudget - taken)
		return kDecodeMemoryFull;
	uint64 process = sProcessHeld.load();
	if (process > kProcessMemoryCeiling
		|| size > kProcessMemoryCeiling - process) {
		return kDecodeMemoryFull;
	}
	return kDecodeAdmitted;
}

void DecodeAccount::CountRead(uint64 bytes)
{
	bytesRead += bytes;
	FollowBudgets(this);
}

void DecodeAccount::SetCanvas(uint64 bytes)
{
	canvasBytes = bytes;
	FollowBudgets(this);
}

bool DecodeAccount::Reserve(uint64 bytes)
{
	if (bounded) {
		uint64 taken = held + reserved;
		if (taken > memoryBudget || bytes > memoryBudget - taken)
			return false;
	}
	if (!Take(this, bytes))
		return false;
	reserved += bytes;
	return true;
}

void DecodeAccount::Unreserve(uint64 bytes)
{
	if (bytes > reserved)
		bytes = reserved;
	reserved -= bytes;
	Give(this, bytes);
}

uint64 ProcessMemoryHeld()
{
	return sProcessHeld.load();
}


void* AllocateCountedBlock(DecodeAccount* account, size_t size, uint64 work,
	DecodeRefusal* refusal)
{
	if (account == NULL)
		return AllocateSizedBlock(size);
	DecodeRefusal answer = account->Refusal(size);
	// The process's room may have gone to another thread's decode since.
	if (answer == kDecodeAdmitted && !Take(account, size))
		answer = kDecodeMemoryFull;
	if (refusal != NULL)
		*refusal = answer;
	if (answer != kDecodeAdmitted)
		return NULL;
	void* block = AllocateSizedBlock(size);
	if (block == NULL) {
		Give(account, size);
		return NULL;
	}
	account->held += size;
	account->Spend(work);
	return block;
}

void FreeCountedBlock(DecodeAccount* account, void* block)
{
	size_t size = FreeSizedBlock(block);
	if (account == NULL)
		return;
	uint64 freed = size < account->held ? size : account->held;
	account->held -= freed;
	Give(account, freed);
}
