// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Roster.h"

#include <FindDirectory.h>
#include <Path.h>
#include <StorageDefs.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace {

const char kTranslatorsFolder[] = "kaviron/translators";
const char kSystemFolder[] = "/usr/lib/kaviron/translators";

// The folder the running program is in, symbolic links resolved; empty
// when it cannot be told.
std::string ProgramFolder()
{
	char program[B_PATH_NAME_LENGTH];
	BPath folder;
	if (find_path(B_APP_IMAGE_SYMBOL, B_FIND_PATH_IMAGE_PATH, NULL, program,
			sizeof(program)) != B_OK
		|| BPath(program).GetParent(&folder) != B_OK) {
		return std::string();
	}
	return folder.Path();
}

bool IsRegularFile(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The names in a folder that may be add-ons: regular files (links to them
// too) not hidden by a leading dot, sorted, so that the order does not
// depend on the file system's. Nothing when the folder cannot be read.
std::vector<std::string> CandidateNames(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* directory = opendir(folder.c_str());
	if (directory == NULL)
		return names;
	while (struct dirent* entry = readdir(directory)) {
		if (entry->d_name[0] == '.')
			continue;
		// A FIFO or a device would hang or misbehave in dlopen.
		if (IsRegularFile(folder + "/" + entry->d_name))
			names.push_back(entry->d_name);
	}
	closedir(directory);
	std::sort(names.begin(), names.end());
	return names;
}

// Whether the program in folder runs from its build tree, with its add-on
// beside it.
bool InBuildTree(const std::string& folder)
{
	return !folder.empty() && IsRegularFile(folder + "/CMakeCache.txt")
		&& IsRegularFile(folder + "/Kaviron.so");
}

// PREFIX/lib/kaviron/translators for a program in the folder PREFIX/bin;
// empty when that folder is not known.
std::string OwnFolder(const std::string& folder)
{
	BPath prefix;
	if (folder.empty() || BPath(folder.c_str()).GetParent(&prefix) != B_OK)
		return std::string();
	// A program in /bin has the root as its prefix: /lib, not //lib.
	std::string root = prefix.Path();
	if (root == "/")
		root.clear();
	return root + "/lib/" + kTranslatorsFolder;
}

}	// namespace


std::string OwnAddOn()
{
	std::string program = ProgramFolder();
	if (InBuildTree(program))
		return program + "/Kaviron.so";
	std::string own = OwnFolder(program);
	return own.empty() ? own : own + "/Kaviron.so";
}

std::vector<std::string> AddOnFolders()
{
	std::vector<std::string> folders;
	const char* list = getenv("TRANSLATORS");
	if (list != NULL && list[0] != '\0') {
		std::string text = list;
		size_t start = 0;
		while (start <= text.size()) {
			size_t colon = text.find(':', start);
			if (colon == std::string::npos)
				colon = text.size();
			// An empty entry is no folder (not the working one, as in PATH).
			if (colon > start)
				folders.push_back(text.substr(start, colon - start));
			start = colon + 1;
		}
		return folders;
	}

	const char* dataHome = getenv("XDG_DATA_HOME");
	if (dataHome != NULL && dataHome[0] == '/')
		folders.push_back(std::string(dataHome) + "/" + kTranslatorsFolder);
	else {
		BPath home;
		if (find_directory(B_USER_DIRECTORY, &home) == B_OK) {
			folders.push_back(std::string(home.Path()) + "/.local/share/"
				+ kTranslatorsFolder);
		}
	}

	// Installed under /usr, the program's own is the system's folder:
	// searched once.
	std::string own = OwnFolder(ProgramFolder());
	if (!own.empty() && own != kSystemFolder)
		folders.push_back(own);
	folders.push_back(kSystemFolder);
	return folders;
}


std::string AddOnLoadPath(const std::string& path)
{
	return path.find('/') == std::string::npos ? "./" + path : path;
}


bool Roster::LoadOne(const std::string& path, uint32 needs, std::string* error)
{
	std::string written = AddOnLoadPath(path);
	std::unique_ptr<TranslatorImage> image(new TranslatorImage);
	if (!image->Load(written.c_str(), needs)) {
		// The message names the add-on as the user wrote it.
		*error = image->Error();
		if (written != path && error->find(written) != std::string::npos)
			error->replace(error->find(written), written.size(), path);
		return false;
	}
	fMembers.push_back(Member{ path, std::move(image) });
	return true;
}

void Roster::LoadSearchPath(uint32 needs)
{
	fFolders = AddOnFolders();
	std::set<std::string> taken;

	// From its build tree the program's own add-on comes first, so that a
	// build runs what it built.
	const char* list = getenv("TRANSLATORS");
	std::string program = ProgramFolder();
	if ((list == NULL || list[0] == '\0') && InBuildTree(program)) {
		_Add(program + "/Kaviron.so", needs);
		taken.insert("Kaviron.so");
	}

	for (const std::string& folder : fFolders) {
		for (const std::string& name : CandidateNames(folder)) {
			std::string path = folder + "/" + name;
			if (!taken.insert(name).second) {
				fSkipped.push_back(Skipped{ path, "hidden by the " + name
					+ " found before it" });
				continue;
			}
			_Add(path, needs);
		}
	}
}

void Roster::_Add(const std::string& path, uint32 needs)
{
	std::unique_ptr<TranslatorImage> image(new TranslatorImage);
	if (!image->Load(path.c_str(), needs)) {
		fSkipped.push_back(Skipped{ path, image->Error() });
		return;
	}
	fMembers.push_back(Member{ path, std::move(image) });
}

const Roster::Member* Roster::Identify(BPositionIO* source, uint32 outType,
	translator_info* info) const
{
	const Member* best = NULL;
	float bestScore = 0;
	for (const Member& member : fMembers) {
		if (member.image->Identify() == NULL)
			continue;
		if (source->Seek(0, SEEK_SET) != 0)
			return NULL;
		translator_info answer = {};
		if (member.image->Identify()(source, NULL, NULL, &answer, outType)
				!= B_OK) {
			continue;
		}
		float score = answer.quality * answer.capability;
		if (best == NULL || score > bestScore) {
			best = &member;
			bestScore = score;
			*info = answer;
		}
	}
	return best;
}
