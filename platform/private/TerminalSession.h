// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _TERMINAL_SESSION_H
#define _TERMINAL_SESSION_H

// Inside the stand-in kits only: the terminal while a window's key loop
// runs on it. Made at the start of the loop and destroyed at its end, it
// restores on destruction everything it changed: the terminal's modes, the
// screen, the signal handlers and the signal mask.

#include <SupportDefs.h>

#include <string>

class TerminalSession {
public:
							TerminalSession();
							~TerminalSession();

	// B_BUSY when another session is open in this process.
			status_t		InitCheck() const { return fStatus; }
	// Both standard input and output are terminals: the screen is redrawn
	// in place, and escape sequences may be used.
			bool			IsStyled() const { return fStyled; }

	// Replaces the screen's content with text when styled; prints text
	// otherwise.
			void			Show(const std::string& text);
	// The terminal's size in characters, when it is styled and says it.
			bool			GetSize(int* columns, int* rows) const;

	// What ReadKeys returns when the terminal's size changed while it
	// waited: the caller draws again, then reads on.
	enum { kResized = B_WOULD_BLOCK };

	// Waits for keys, at most timeout milliseconds when it is not
	// negative: the number of bytes read, 0 at the end of input,
	// B_TIMED_OUT when no key came in time, kResized, B_INTERRUPTED when
	// SIGINT, SIGTERM or SIGHUP arrived (its number in *signal),
	// B_IO_ERROR when reading fails.
			ssize_t			ReadKeys(char* buffer, size_t size, int* signal,
								int timeout = -1);

private:
							TerminalSession(const TerminalSession&) = delete;
			TerminalSession& operator=(const TerminalSession&) = delete;

			status_t		fStatus;
			bool			fStyled;
};

#endif
