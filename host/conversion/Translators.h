// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TRANSLATORS_H
#define TRANSLATORS_H

// Who may translate an input: the roster's add-ons, or one translator's
// functions (a test's). A conversion asks which one Identify most likely
// picks, so that Translate can start before Identify has answered, and
// then which one it does pick.

#include "roster/Roster.h"

#include <TranslatorAddOn.h>

// A translator's two functions and the translator_info Translate is
// handed.
struct TranslatorCalls {
	translator_identify_func identify;
	translator_translate_func translate;
	translator_info info;
};

// A format table's record as the translator_info an Identify gives for it.
translator_info InfoOf(const translation_format& format);

// The add-on's Identify and Translate, with its first input format as the
// info (what the add-on's Identify gives for every file it accepts).
TranslatorCalls CallsOf(const TranslatorImage& translator);

// A translator chosen for an input: the functions Translate is called
// through and the answer it is handed; the roster's member when there is
// a roster.
struct Choice {
	TranslatorCalls calls = {};
	const Roster::Member* member = NULL;
};

// Whether a Translate started with one choice is the one the other calls
// for.
bool SameChoice(const Choice& a, const Choice& b);

class Translators {
public:
	virtual					~Translators() {}

	// The choice Translate starts with before Identify has answered; no
	// functions when there is nothing to presume.
	virtual	Choice			Presumed() const = 0;
	// Identifies source, read from its start: true, with the choice, when
	// the input is accepted. Any number of threads may ask at once.
	virtual	bool			Choose(BPositionIO* source, Choice* chosen)
								const = 0;
	// The roster the choices are members of; NULL for translators that
	// are not loaded add-ons, which only this process can call.
	virtual	const Roster*	Loaded() const { return NULL; }
};

// The roster's add-ons: presumed, the one whose first format promises the
// best answer; chosen, the best answer of all.
class RosterTranslators : public Translators {
public:
	explicit				RosterTranslators(const Roster& roster)
								: fRoster(roster) {}

	virtual	Choice			Presumed() const;
	virtual	bool			Choose(BPositionIO* source, Choice* chosen)
								const;
	virtual	const Roster*	Loaded() const { return &fRoster; }

private:
			const Roster&	fRoster;
};

// One translator: Identify only says whether it accepts the input.
class SingleTranslator : public Translators {
public:
	explicit				SingleTranslator(const TranslatorCalls& calls)
								: fCalls(calls) {}

	virtual	Choice			Presumed() const;
	virtual	bool			Choose(BPositionIO* source, Choice* chosen)
								const;

private:
			TranslatorCalls	fCalls;
};

#endif
