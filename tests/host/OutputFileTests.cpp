// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// An output put in place whole, or not at all: its temporary file is taken
// away, or renamed over the target, in the directory it was made in, also
// when that directory is moved and its path given to another meanwhile.

#include "io/OutputFile.h"

#include "fixtures/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <string>

namespace {

// Writes a few bytes to an output of dir/out.png, then moves dir away and
// makes a new one in its place, before the output is committed or not.
void WriteThenReplaceTheFolder(TemporaryDirectory* root, bool commit,
	status_t* committed)
{
	std::string folder = root->Child("out");
	ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
	OutputFile file;
	ASSERT_EQ(file.Open(folder + "/out.png"), B_OK);
	ASSERT_EQ(file.File().Write("picture", 7), 7);
	ASSERT_EQ(rename(folder.c_str(), root->Child("moved").c_str()), 0);
	ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
	if (commit)
		*committed = file.Commit();
}

TEST(OutputFile, LeavesNothingBehindWhenItsFolderIsReplaced)
{
	for (bool commit : { false, true }) {
		SCOPED_TRACE(commit ? "committed" : "abandoned");
		TemporaryDirectory root;
		status_t committed = B_ERROR;
		WriteThenReplaceTheFolder(&root, commit, &committed);
		// The new folder never saw the file; the moved one holds it whole,
		// or nothing at all.
		EXPECT_EQ(DirectoryListing(root.Child("out")), "");
		if (commit) {
			EXPECT_EQ(committed, B_OK);
			EXPECT_EQ(DirectoryListing(root.Child("moved")), "out.png");
		} else {
			EXPECT_EQ(DirectoryListing(root.Child("moved")), "");
		}
	}
}

}	// namespace
