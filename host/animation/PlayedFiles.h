// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PLAYED_FILES_H
#define PLAYED_FILES_H

// The two ends of a conversion that the host's playback makes (an animated
// file, one frame): the input, and the output with the same rules as a
// still's conversion.

#include "RunContext.h"
#include "io/Input.h"
#include "io/OutputFile.h"
#include "io/PictureOutput.h"

#include <string>

class PlayedFiles {
public:
	explicit				PlayedFiles(const RunContext& run)
								:
								fRun(run),
								fStandardOutput(run.pictureOutput)
							{
							}

	// Opens input, then output ("-": the run's picture output); empty, or
	// the line that says why the conversion cannot go on.
			std::string		Open(const std::string& input,
								const std::string& output);
	// Puts a whole output in place (standard output is written already);
	// empty, or the line naming the output.
			std::string		Commit();

			Input&			Reader() { return fReader; }
			BDataIO*		Destination() { return fDestination; }
	// Whether what is written goes out at once, with no file to drop:
	// standard output, a device or a FIFO.
			bool			IsDirect() const;

private:
			const RunContext& fRun;
			std::string		fOutput;
			Input			fReader;
			OutputFile		fFile;
			PictureOutput	fStandardOutput;
			BDataIO*		fDestination = NULL;
};

#endif
