// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef EARLY_TRANSLATE_H
#define EARLY_TRANSLATE_H

// Identify on a thread of its own while Translate already runs. The kit's
// rule is that only what Identify accepts is translated, and each call
// decodes the whole input: run one after the other, a conversion would cost
// two decodes of wall time. Run side by side it costs one (0.63 x the time
// of the two in turn on the 2048 x 2048 MNG of bench/RESULTS.md, 0.83 x on
// the JNG). What makes this safe:
// - Translate starts only once Identify has taken the input's signature
//   and first chunk, where most refusals happen (not a picture, a PNG with
//   the option off): those inputs never reach Translate.
// - Translate starts with the add-on Identify most likely picks; when it
//   picks another, Translate runs again with that one.
// - Nothing goes where it cannot be taken back (standard output, a device,
//   a FIFO) before Identify has accepted the input and picked the add-on
//   that is writing: such outputs are written through a Gate.
// - Two decodes at once hold twice the memory: beyond a canvas of
//   kSideBySidePixels Translate waits for Identify's answer, so that a
//   conversion stays within the process's memory ceiling
//   (decode/DecodeBudget.h). At that size a decode takes long enough
//   that its memory, not its time, is what counts.

#include "Translators.h"

#include <DataIO.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// The largest canvas, as the input's first header gives it, for which
// Translate starts before Identify has answered: 4096 x 4096.
const uint64 kSideBySidePixels = 4096 * 4096;

// Identify on its own thread (on the calling one when no thread can be
// had), with its own stream on the input.
class EarlyIdentification {
public:
							EarlyIdentification(
								const Translators& translators,
								BPositionIO* input);
							~EarlyIdentification();

	// Waits until Identify has taken the input's signature and first
	// chunk, or has answered; false when it refused the input before.
			bool			HeaderTaken();
	// The pixels of the canvas the first header gives (0 when it is too
	// short to say): whether Translate may start beside Identify.
			uint64			CanvasPixels() const { return fCanvasPixels; }
	// Waits for the answer; chosen, when given, gets the choice.
			bool			Accepted(Choice* chosen = NULL);

private:
	// Identify's stream on the input, telling where each read starts: the
	// decoder reads forward, a chunk at a time, and acts on each before
	// it reads on, so the bytes before its latest read are the ones it
	// took without complaint. With several add-ons each reads from the
	// start in turn; the furthest read only lets Translate start.
	class Source : public BPositionIO {
	public:
								Source(BPositionIO* input,
									EarlyIdentification* watcher)
									: fInput(input), fWatcher(watcher) {}

		virtual	ssize_t			Read(void* buffer, size_t size);
		virtual	ssize_t			ReadAt(off_t position, void* buffer,
									size_t size)
									{ return fInput->ReadAt(position, buffer,
										size); }
		virtual	ssize_t			WriteAt(off_t, const void*, size_t)
									{ return B_NOT_ALLOWED; }
		virtual	off_t			Seek(off_t position, uint32 seekMode)
									{ return fInput->Seek(position,
										seekMode); }
		virtual	off_t			Position() const
									{ return fInput->Position(); }

	private:
				BPositionIO*	fInput;
				EarlyIdentification* fWatcher;
	};

			void			_Run();
			void			_Reading(off_t start);

			const Translators& fTranslators;
			Source			fSource;
			off_t			fHeaderEnd;
			uint64			fCanvasPixels;

			std::mutex		fLock;
			std::condition_variable fMoved;
			off_t			fJudged = 0;
			bool			fFinished = false;
			bool			fAccepted = false;
			Choice			fChosen;

			std::thread		fThread;
};

// Opens, at the first write, only once Identify has accepted the input and
// chosen the add-on whose Translate is writing; always open without an
// identification to wait for.
class Gate {
public:
							Gate(EarlyIdentification* identification,
								const Choice* running)
								: fIdentification(identification),
								  fRunning(running) {}

			bool			Open();

private:
			EarlyIdentification* fIdentification;
			const Choice*	fRunning;
			bool			fAsked = false;
			bool			fOpen = false;
};

// A stream through a gate: refused until the gate opens.
class GatedOutput : public BDataIO {
public:
							GatedOutput(BDataIO* output, Gate* gate)
								: fOutput(output), fGate(gate) {}

	virtual	ssize_t			Write(const void* buffer, size_t size);

private:
			BDataIO*		fOutput;
			Gate*			fGate;
};

// A file through a gate: its writes refused until the gate opens.
class GatedFile : public BPositionIO {
public:
							GatedFile(BPositionIO* file, Gate* gate)
								: fFile(file), fGate(gate) {}

	virtual	ssize_t			Write(const void* buffer, size_t size);
	virtual	ssize_t			ReadAt(off_t position, void* buffer,
								size_t size)
								{ return fFile->ReadAt(position, buffer,
									size); }
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode)
								{ return fFile->Seek(position, seekMode); }
	virtual	off_t			Position() const { return fFile->Position(); }

private:
			BPositionIO*	fFile;
			Gate*			fGate;
};

#endif
