// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "ProgressLine.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

namespace {

const char kClearLine[] = "\r\033[K";

void WriteAll(int descriptor, const std::string& text)
{
	const char* data = text.data();
	size_t size = text.size();
	while (size > 0) {
		ssize_t written = write(descriptor, data, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		data += written;
		size -= written;
	}
}

}	// namespace


ProgressLine::ProgressLine()
	:
	fTerminal(-1),
	fSavedOutput(-1),
	fReadEnd(-1)
{
	fflush(stdout);
	fflush(stderr);
	int ends[2];
	fTerminal = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
	fSavedOutput = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
	if (fTerminal < 0 || fSavedOutput < 0 || pipe2(ends, O_CLOEXEC) != 0) {
		if (fTerminal >= 0)
			close(fTerminal);
		if (fSavedOutput >= 0)
			close(fSavedOutput);
		fTerminal = fSavedOutput = -1;
		return;
	}
	if (dup2(ends[1], STDOUT_FILENO) < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
		dup2(fSavedOutput, STDOUT_FILENO);
		dup2(fTerminal, STDERR_FILENO);
		close(ends[0]);
		close(ends[1]);
		close(fTerminal);
		close(fSavedOutput);
		fTerminal = fSavedOutput = -1;
		return;
	}
	close(ends[1]);
	// Taken without waiting, so that whoever takes it never blocks.
	fcntl(ends[0], F_SETFL, O_NONBLOCK);
	fReadEnd = ends[0];
	fReader = std::thread(&ProgressLine::_Read, this);
}

ProgressLine::~ProgressLine()
{
	if (IsCapturing()) {
		fflush(stdout);
		fflush(stderr);
		// The pipe's last writers go: the reader takes the rest, then the
		// end of it.
		dup2(fSavedOutput, STDOUT_FILENO);
		dup2(fTerminal, STDERR_FILENO);
		fReader.join();
	}
	Show("", "");
	if (IsCapturing()) {
		close(fReadEnd);
		close(fTerminal);
		close(fSavedOutput);
	}
}

void ProgressLine::Show(const std::string& lines, const std::string& progress)
{
	std::lock_guard<std::mutex> guard(fLock);
	// What the pipe holds was printed before these lines were made.
	std::string text;
	_TakeNotices(false, &text);
	text = (fProgress.empty() ? "" : kClearLine) + text + lines + progress;
	fProgress = progress;
	WriteAll(IsCapturing() ? fTerminal : STDERR_FILENO, text);
}

// The pipe is only watched here: what it holds is taken under the lock, so
// that a line printed before Show was called is shown before Show's.
void ProgressLine::_Read()
{
	for (bool ended = false; !ended;) {
		struct pollfd watched = { fReadEnd, POLLIN, 0 };
		if (poll(&watched, 1, -1) < 0 && errno != EINTR)
			return;
		std::lock_guard<std::mutex> guard(fLock);
		std::string notices;
		ended = _TakeNotices(true, &notices);
		if (!notices.empty()) {
			WriteAll(fTerminal, (fProgress.empty() ? "" : kClearLine)
				+ notices + fProgress);
		}
	}
}

// Adds the whole lines the pipe holds to lines; at its end, when ending is
// allowed to find it, also what is left of the last, and says so.
bool ProgressLine::_TakeNotices(bool endingAllowed, std::string* lines)
{
	if (!IsCapturing())
		return true;
	bool ended = false;
	for (;;) {
		char buffer[4096];
		ssize_t got = read(fReadEnd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			ended = got == 0 || errno != EAGAIN;
			break;
		}
		fPartial.append(buffer, got);
	}
	ended = ended && endingAllowed;
	if (ended && !fPartial.empty() && fPartial.back() != '\n')
		fPartial += '\n';
	size_t end = fPartial.rfind('\n');
	if (end != std::string::npos) {
		*lines += fPartial.substr(0, end + 1);
		fPartial.erase(0, end + 1);
	}
	return ended;
}
