// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// BEntry: a name in a directory, whose last symbolic link is never followed
// unless traverse is asked for; BDirectory's listing of its entries.

#include "fixtures/TemporaryDirectory.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <StorageDefs.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

// Checks BEntry and BDirectory against real files, links, pipes and folders. Each test builds its
// own TemporaryDirectory with plain POSIX calls, acts through the storage classes, and then looks
// at the result with lstat, DirectoryListing or ReadWholeFile, so the classes are not their own
// witnesses. The setup steps use ASSERT, since the checks after them mean nothing if the files are
// not there.
TEST(BEntry, NamesALinkItselfUnlessTraverseIsAsked)
{
	TemporaryDirectory directory;
	std::string target = directory.Child("target");
	std::string link = directory.Child("link");
	ASSERT_TRUE(WriteWholeFile(target, "x"));
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

	// A node_ref identifies the file itself rather than its name, so a link and its target compare
	// unequal unless the link was followed.
	node_ref file, itself, followed;
	ASSERT_EQ(BEntry(target.c_str()).GetNodeRef(&file), B_OK);
	ASSERT_EQ(BEntry(link.c_str()).GetNodeRef(&itself), B_OK);
	ASSERT_EQ(BEntry(link.c_str(), true).GetNodeRef(&followed), B_OK);
	EXPECT_NE(itself, file);
	EXPECT_EQ(followed, file);

	// A dangling link exists as an entry; followed, it leads nowhere.
	ASSERT_EQ(unlink(target.c_str()), 0);
	EXPECT_TRUE(BEntry(link.c_str()).Exists());
	EXPECT_NE(BEntry(link.c_str(), true).InitCheck(), B_OK);
	EXPECT_EQ(BEntry(link.c_str()).Remove(), B_OK);
	// Both names are gone by now: the target through unlink, the link through Remove.
	EXPECT_EQ(DirectoryListing(directory.Path()), "");
}

TEST(BEntry, TellsWhatTheEntryItselfIs)
{
	TemporaryDirectory directory;
	std::string file = directory.Child("file");
	ASSERT_TRUE(WriteWholeFile(file, "x"));
	ASSERT_EQ(symlink(file.c_str(), directory.Child("link").c_str()), 0);
	ASSERT_EQ(mkfifo(directory.Child("pipe").c_str(), 0600), 0);

	// The link appears twice: taken as itself it is a link and no file, followed it is a file and
	// no link. The pipe and the missing name are neither.
	const struct {
		const char* leaf;
		bool traverse;
		bool isFile;
		bool isLink;
	} kCases[] = {
		{ "file", false, true, false },
		{ "link", false, false, true },
		{ "link", true, true, false },
		{ "pipe", false, false, false },
		{ "missing", false, false, false },
		{ "", false, false, false },		// the directory
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(testing::Message() << entry.leaf << " " << entry.traverse);
		BEntry named(directory.Child(entry.leaf).c_str(), entry.traverse);
		EXPECT_EQ(named.IsFile(), entry.isFile);
		EXPECT_EQ(named.IsSymLink(), entry.isLink);
	}
}

TEST(BEntry, GivesThePermissionsOfTheEntryItself)
{
	TemporaryDirectory directory;
	std::string file = directory.Child("file");
	std::string link = directory.Child("link");
	ASSERT_TRUE(WriteWholeFile(file, "x"));
	ASSERT_EQ(chmod(file.c_str(), 0444), 0);
	ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

	mode_t permissions = 0;
	ASSERT_EQ(BEntry(file.c_str()).GetPermissions(&permissions), B_OK);
	EXPECT_EQ(permissions, 0444u);
	ASSERT_EQ(BEntry(link.c_str()).GetPermissions(&permissions), B_OK);
	// On Linux a symbolic link's own mode reads 0777, whatever its target allows, so this value
	// cannot have come from the 0444 file.
	EXPECT_EQ(permissions, 0777u);
	ASSERT_EQ(BEntry(link.c_str(), true).GetPermissions(&permissions), B_OK);
	EXPECT_EQ(permissions, 0444u);
	EXPECT_EQ(BEntry(directory.Child("missing").c_str())
		.GetPermissions(&permissions), B_ENTRY_NOT_FOUND);
}

// Setting an entry needs only a usable path, so InitCheck succeeds for a name that does not exist
// and the calls that need the file report B_ENTRY_NOT_FOUND. An empty path is refused at once with
// B_BAD_VALUE.
TEST(BEntry, AMissingEntryIsSetButAbsent)
{
	TemporaryDirectory directory;
	BEntry entry(directory.Child("missing").c_str());
	EXPECT_EQ(entry.InitCheck(), B_OK);
	EXPECT_FALSE(entry.Exists());
	uid_t owner;
	EXPECT_EQ(entry.GetOwner(&owner), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
}

TEST(BEntry, RenameReplacesOnlyWhenToldAndNeverFollows)
{
	TemporaryDirectory directory;
	std::string source = directory.Child("source");
	std::string victim = directory.Child("victim");
	std::string link = directory.Child("link");
	ASSERT_TRUE(WriteWholeFile(source, "new"));
	ASSERT_TRUE(WriteWholeFile(victim, "old"));
	ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

	BEntry entry(source.c_str());
	// The link counts as an existing entry, so without the replace flag the rename is refused and
	// the source stays in place for the next call.
	EXPECT_EQ(entry.Rename(link.c_str(), false), B_FILE_EXISTS);
	ASSERT_EQ(entry.Rename(link.c_str(), true), B_OK);

	std::string content;
	// Had the rename gone through the link, the victim would now hold "new".
	ASSERT_TRUE(ReadWholeFile(victim, &content));
	EXPECT_EQ(content, "old");
	struct stat info;
	// lstat does not follow links, so a regular file here proves that the link itself was
	// replaced.
	ASSERT_EQ(lstat(link.c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(DirectoryListing(directory.Path()), "link victim");

	// The entry follows its file to the new name.
	EXPECT_TRUE(entry.Exists());
	EXPECT_EQ(info.st_uid, geteuid());
	uid_t owner;
	ASSERT_EQ(entry.GetOwner(&owner), B_OK);
	EXPECT_EQ(owner, geteuid());
}

}	// namespace

// Names in an open directory stay in it, whatever its path names later.
TEST(BEntry, NamesInAnOpenDirectoryFollowIt)
{
	TemporaryDirectory root;
	std::string folder = root.Child("folder");
	ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
	// Opened before the folder is renamed: from here on the object must reach the folder without
	// its old path, which no longer exists.
	BDirectory directory(folder.c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	ASSERT_EQ(rename(folder.c_str(), root.Child("moved").c_str()), 0);

	BFile file(&directory, "made", B_WRITE_ONLY | B_CREATE_FILE
		| B_FAIL_IF_EXISTS);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BEntry entry(&directory, "made");
	EXPECT_TRUE(entry.IsFile());
	// A bare name is taken within the entry's own directory, so the file stays in "moved".
	EXPECT_EQ(entry.Rename("renamed"), B_OK);
	EXPECT_EQ(DirectoryListing(root.Child("moved")), "renamed");
	EXPECT_EQ(entry.Remove(), B_OK);
	EXPECT_EQ(DirectoryListing(root.Child("moved")), "");

	// A directory that failed to open passes its error on to the entries and files named through
	// it.
	BDirectory missing(root.Child("nowhere").c_str());
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry(&missing, "made").InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BFile(&missing, "made", B_READ_ONLY).InitCheck(),
		B_ENTRY_NOT_FOUND);
}

// A directory's entries, each once, and again after Rewind; each names
// its file in the directory, whose last component GetName gives.
TEST(BDirectory, ListsEachEntryOnceAndAgainAfterRewind)
{
	TemporaryDirectory root;
	std::set<std::string> made = { "a", "b.png", ".hidden", "dangling" };
	for (const std::string& name : made) {
		// The dangling name is left free for the symlink below, which would fail on an existing
		// file.
		if (name != "dangling") {
			ASSERT_TRUE(WriteWholeFile(root.Child(name), name));
		}
	}
	ASSERT_EQ(symlink("nowhere", root.Child("dangling").c_str()), 0);
	ASSERT_EQ(mkdir(root.Child("sub").c_str(), 0777), 0);
	made.insert("sub");

	BDirectory directory(root.Path().c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass);
		// Starts empty on each pass, so the second pass must list everything again. A "." or ".."
		// among the entries would make it differ from the names made.
		std::set<std::string> listed;
		BEntry entry;
		status_t status;
		while ((status = directory.GetNextEntry(&entry)) == B_OK) {
			char name[B_FILE_NAME_LENGTH];
			ASSERT_EQ(entry.GetName(name), B_OK);
			EXPECT_TRUE(listed.insert(name).second) << name;
			EXPECT_TRUE(entry.Exists() || std::string(name) == "dangling")
				<< name;
		}
		EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
		EXPECT_EQ(listed, made);
		// Also done after the last pass, so that the GetNextEntry below finds a first entry again.
		EXPECT_EQ(directory.Rewind(), B_OK);
	}

	// What GetNextEntry gives can be removed through it.
	BEntry entry;
	ASSERT_EQ(directory.GetNextEntry(&entry), B_OK);
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	// The listing order is not fixed, so any name may come first; the folder is passed over.
	if (std::string(name) != "sub") {
		EXPECT_EQ(entry.Remove(), B_OK);
		struct stat info;
		// lstat again, since stat would fail for the dangling link even if it were still there.
		EXPECT_NE(lstat(root.Child(name).c_str(), &info), 0);
	}

	BDirectory unset;
	EXPECT_EQ(unset.GetNextEntry(&entry), B_NO_INIT);
	char leaf[B_FILE_NAME_LENGTH];
	// GetName works from the path alone; nothing has to exist there.
	EXPECT_EQ(BEntry("/some/path/leaf").GetName(leaf), B_OK);
	EXPECT_STREQ(leaf, "leaf");
}
