// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "DecodeAccount.h"

#include "SizedBlock.h"

namespace {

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

}	// namespace


DecodeAccount::DecodeAccount()
	:
	held(0),
	memoryBudget(kMemoryFloor),
	work(0),
	workBudget(kWorkFloor),
	canvasBytes(0),
	bytesRead(0),
	workBudgetFollows(true)
{
}

DecodeAccount::DecodeAccount(uint64 fixedWorkBudget)
	:
	held(0),
	memoryBudget(kMemoryFloor),
	work(0),
	workBudget(fixedWorkBudget),
	canvasBytes(0),
	bytesRead(0),
	workBudgetFollows(false)
{
}

DecodeRefusal DecodeAccount::Refusal(size_t size) const
{
	if (WorkSpent())
		return kDecodeWorkSpent;
	// A second header may have given a smaller budget than is held.
	if (held > memoryBudget || size > memoryBudget - held)
		return kDecodeMemoryFull;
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


void* AllocateCountedBlock(DecodeAccount* account, size_t size, uint64 work)
{
	void* block = AllocateSizedBlock(size);
	if (block != NULL && account != NULL) {
		account->held += size;
		account->Spend(work);
	}
	return block;
}

void FreeCountedBlock(DecodeAccount* account, void* block)
{
	size_t size = FreeSizedBlock(block);
	if (account != NULL)
		account->held -= size < account->held ? size : account->held;
}
