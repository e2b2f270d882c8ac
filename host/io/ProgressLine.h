// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PROGRESS_LINE_H
#define PROGRESS_LINE_H

// A line at the bottom of the terminal that is redrawn as work goes on,
// with whole lines printed above it. The add-ons print too, with printf
// and fprintf(stderr, ...), on any thread and at any moment: while the
// progress line is shown, standard output and standard error are a pipe,
// and what comes through it is printed whole lines at a time between the
// progress line's drawings, never in the middle of one.

#include <mutex>
#include <string>
#include <thread>

class ProgressLine {
public:
	// Takes descriptors 1 and 2 over; with nothing changed when the pipe
	// cannot be made (IsCapturing() is then false, and the add-ons' prints
	// go where they went). Call before the threads that print start.
							ProgressLine();
	// Gives the descriptors back, prints what is still in the pipe (a last
	// line without its end gets one) and takes the progress line away.
	// Call once those threads are done.
							~ProgressLine();

							ProgressLine(const ProgressLine&) = delete;
			ProgressLine& operator=(const ProgressLine&) = delete;

			bool			IsCapturing() const { return fReadEnd >= 0; }

	// Prints lines (each ending in a line end; none when empty) below what
	// came before them, and then progress, in place of the last progress
	// line; an empty progress leaves none. Any thread may call it.
			void			Show(const std::string& lines,
								const std::string& progress);

private:
			void			_Read();
			bool			_TakeNotices(bool endingAllowed,
								std::string* lines);

			std::mutex		fLock;
			std::string		fProgress;
	// The terminal as standard error was, where everything is printed.
			int				fTerminal;
			int				fSavedOutput;
			int				fReadEnd;
	// What came through the pipe after its last line end.
			std::string		fPartial;
			std::thread		fReader;
};

#endif
