// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef RECORDING_OUTPUT_H
#define RECORDING_OUTPUT_H

// A bits file written straight by the translator, watched: the first
// failed write is kept, so that a refusal can be told apart from a full
// disk, and so are the first bytes, so that the header need not be read
// back (a device or a FIFO cannot give it back).

#include <DataIO.h>
#include <TranslatorFormats.h>

class RecordingOutput : public BPositionIO {
public:
	explicit				RecordingOutput(BPositionIO* target)
								: fTarget(target) {}

			status_t		WriteStatus() const { return fWriteStatus; }
			const uint8*	Header() const { return fHeader; }
			size_t			HeaderLength() const;
	// How far the writes reached.
			uint64			End() const { return fEnd; }

	virtual	ssize_t			Write(const void* buffer, size_t size);
	virtual	ssize_t			ReadAt(off_t position, void* buffer,
								size_t size)
								{ return fTarget->ReadAt(position, buffer,
									size); }
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const
								{ return fTarget->Position(); }

private:
			ssize_t			_Record(status_t status, size_t done);
			void			_Keep(off_t at, const void* buffer, size_t size);

			BPositionIO*	fTarget;
			status_t		fWriteStatus = B_OK;
			uint8			fHeader[sizeof(TranslatorBitmap)] = {};
	// Counted here: a device, a FIFO or a terminal has no position.
			off_t			fPosition = 0;
			uint64			fEnd = 0;
};

#endif
