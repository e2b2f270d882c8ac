// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef ROSTER_H
#define ROSTER_H

// The add-ons kaviron uses, found and chosen between as the kit's
// roster does: every add-on of the search path is loaded, each is asked to
// identify an input, and the best answer wins.

#include "TranslatorImage.h"

#include <memory>
#include <string>
#include <vector>

// The folders searched, in order: those of $TRANSLATORS (colon-separated)
// when it is set and not empty; else the user's
// ${XDG_DATA_HOME:-$HOME/.local/share}/kaviron/translators, then
// PREFIX/lib/kaviron/translators of the running program (PREFIX being the
// folder above the program's), then /usr/lib/kaviron/translators.
std::vector<std::string> AddOnFolders();

// The Kaviron add-on of the running program's own tree: the Kaviron.so
// beside it in its build tree, else PREFIX/lib/kaviron/translators/
// Kaviron.so (PREFIX being the folder above the program's); empty when
// the program's folder cannot be told.
std::string OwnAddOn();

// The path an add-on named as the user wrote it is loaded by: a name
// without a slash is one in the working folder, which dlopen would look
// up on the library path instead.
std::string AddOnLoadPath(const std::string& path);

class Roster {
public:
	struct Member {
		std::string path;
		std::unique_ptr<TranslatorImage> image;
	};
	struct Skipped {
		std::string path;
		std::string reason;
	};

	// Loads the one add-on at path, as written (a bare name is taken in the
	// working folder, not on the library path). False, with error set,
	// when it cannot be used.
			bool			LoadOne(const std::string& path, uint32 needs,
								std::string* error);
	// Loads every file of the search path that is a usable add-on; those
	// that are not, and those hidden by a file of the same name in an
	// earlier folder, are kept in Skipped(). A program run from its build
	// tree takes the Kaviron.so beside it first.
			void			LoadSearchPath(uint32 needs);

			const std::vector<Member>& Members() const { return fMembers; }
			const std::vector<Skipped>& SkippedFiles() const
								{ return fSkipped; }
			bool			IsEmpty() const { return fMembers.empty(); }
	// The folders that were searched, for messages.
			const std::vector<std::string>& Folders() const
								{ return fFolders; }

	// Asks every add-on to identify source (read from its start each
	// time) for outType, and returns the one whose answer has the highest
	// quality times capability, the earlier one on a tie, with its answer
	// in info; NULL when none accepts the input. May be called from
	// several threads at once, as the add-ons' Identify may.
			const Member*	Identify(BPositionIO* source, uint32 outType,
								translator_info* info) const;

private:
			void			_Add(const std::string& path, uint32 needs);

			std::vector<Member> fMembers;
			std::vector<Skipped> fSkipped;
			std::vector<std::string> fFolders;
};

#endif
