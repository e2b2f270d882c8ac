// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "private/TerminalSession.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace {

// Signals that end the key loop the way q does, so that the program can
// still clean up.
const int kStopSignals[] = { SIGINT, SIGTERM, SIGHUP };
// Signals that end the program: the terminal is restored first.
const int kFatalSignals[] = { SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV,
	SIGBUS };

const char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";
const char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";
const char kClearScreen[] = "\x1b[H\x1b[2J";

std::atomic<bool> sOpen(false);

// Read by the signal handlers; written only while the handlers are not
// installed, so a handler always sees a settled state.
bool sRaw = false;
bool sStyled = false;
struct termios sSavedModes;
volatile sig_atomic_t sStopSignal = 0;
volatile sig_atomic_t sResized = 0;

struct sigaction sOldStopActions[sizeof(kStopSignals) / sizeof(int)];
struct sigaction sOldResizeAction;
struct sigaction sOldFatalActions[sizeof(kFatalSignals) / sizeof(int)];
sigset_t sOldMask;
sigset_t sWaitMask;

// Only async-signal-safe calls: this runs in signal handlers too.
void RestoreTerminal()
{
	if (sStyled) {
		ssize_t written = write(STDOUT_FILENO, kLeaveScreen,
			sizeof(kLeaveScreen) - 1);
		(void)written;
	}
	if (sRaw)
		tcsetattr(STDIN_FILENO, TCSADRAIN, &sSavedModes);
}

void StopHandler(int signal)
{
	sStopSignal = signal;
}

void ResizeHandler(int)
{
	sResized = 1;
}

// Installed with SA_RESETHAND: the signal raised again takes its usual
// course once the handler returns.
void FatalHandler(int signal)
{
	RestoreTerminal();
	raise(signal);
}

bool WriteAll(int descriptor, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t written = write(descriptor, data, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		data += written;
		size -= written;
	}
	return true;
}

}	// namespace


TerminalSession::TerminalSession()
	:
	fStatus(B_OK),
	fStyled(false)
{
	if (sOpen.exchange(true)) {
		fStatus = B_BUSY;
		return;
	}

	sStopSignal = 0;
	sResized = 0;
	sRaw = isatty(STDIN_FILENO) == 1
		&& tcgetattr(STDIN_FILENO, &sSavedModes) == 0;
	// Keys from a pipe print one drawing after another, even on a terminal.
	sStyled = fStyled = sRaw && isatty(STDOUT_FILENO) == 1;

	// The stop signals, and SIGWINCH, are held back outside the wait for
	// keys, so that one arriving at any other moment still ends the next
	// wait.
	sigset_t stopSet;
	sigemptyset(&stopSet);
	for (int signal : kStopSignals)
		sigaddset(&stopSet, signal);
	sigaddset(&stopSet, SIGWINCH);
	pthread_sigmask(SIG_BLOCK, &stopSet, &sOldMask);
	sWaitMask = sOldMask;
	for (int signal : kStopSignals)
		sigdelset(&sWaitMask, signal);
	sigdelset(&sWaitMask, SIGWINCH);

	struct sigaction action;
	memset(&action, 0, sizeof(action));
	sigemptyset(&action.sa_mask);
	action.sa_handler = StopHandler;
	for (size_t i = 0; i < sizeof(kStopSignals) / sizeof(int); i++)
		sigaction(kStopSignals[i], &action, &sOldStopActions[i]);
	action.sa_handler = ResizeHandler;
	sigaction(SIGWINCH, &action, &sOldResizeAction);
	action.sa_handler = FatalHandler;
	action.sa_flags = SA_RESETHAND;
	for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(int); i++)
		sigaction(kFatalSignals[i], &action, &sOldFatalActions[i]);

	if (sRaw) {
		// Keys one at a time, unechoed, Ctrl-C and Ctrl-Z as plain keys;
		// output is left as it was, so "\n" still starts a new line.
		struct termios modes = sSavedModes;
		modes.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
		modes.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
		modes.c_cc[VMIN] = 1;
		modes.c_cc[VTIME] = 0;
		if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0)
			sRaw = false;
	}
	if (fStyled) {
		fflush(stdout);
		WriteAll(STDOUT_FILENO, kEnterScreen, sizeof(kEnterScreen) - 1);
	}
}

TerminalSession::~TerminalSession()
{
	if (fStatus != B_OK)
		return;

	fflush(stdout);
	RestoreTerminal();
	for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(int); i++)
		sigaction(kFatalSignals[i], &sOldFatalActions[i], NULL);
	for (size_t i = 0; i < sizeof(kStopSignals) / sizeof(int); i++)
		sigaction(kStopSignals[i], &sOldStopActions[i], NULL);
	sigaction(SIGWINCH, &sOldResizeAction, NULL);
	sRaw = sStyled = false;
	pthread_sigmask(SIG_SETMASK, &sOldMask, NULL);
	sOpen.store(false);
}

void TerminalSession::Show(const std::string& text)
{
	std::string output = fStyled ? kClearScreen + text : text;
	fflush(stdout);
	WriteAll(STDOUT_FILENO, output.data(), output.size());
}

bool TerminalSession::GetSize(int* columns, int* rows) const
{
	struct winsize size;
	if (!fStyled || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0
		|| size.ws_col == 0 || size.ws_row == 0) {
		return false;
	}
	*columns = size.ws_col;
	*rows = size.ws_row;
	return true;
}

ssize_t TerminalSession::ReadKeys(char* buffer, size_t size, int* signal,
	int timeout)
{
	struct timespec limit = { timeout / 1000, (timeout % 1000) * 1000000L };
	for (;;) {
		if (sStopSignal != 0) {
			*signal = sStopSignal;
			return B_INTERRUPTED;
		}
		if (sResized != 0) {
			sResized = 0;
			return kResized;
		}
		fd_set input;
		FD_ZERO(&input);
		FD_SET(STDIN_FILENO, &input);
		// The stop signals and SIGWINCH can only arrive here, and end the
		// wait at once. A wait cut short so starts again in full: it only
		// tells a lone key from the start of a sequence.
		int ready = pselect(STDIN_FILENO + 1, &input, NULL, NULL,
			timeout >= 0 ? &limit : NULL, &sWaitMask);
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			return B_IO_ERROR;
		}
		if (ready == 0)
			return B_TIMED_OUT;
		ssize_t count = read(STDIN_FILENO, buffer, size);
		if (count >= 0)
			return count;
		if (errno != EINTR && errno != EAGAIN)
			return B_IO_ERROR;
	}
}
