// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef WORKER_STREAMS_H
#define WORKER_STREAMS_H

// The worker's streams over the descriptors it is handed.

#include <DataIO.h>

// The input, read with pread at a position of its own, so that several
// streams (Identify's, Translate's) read one descriptor at once.
class DescriptorInput : public BPositionIO {
public:
	explicit				DescriptorInput(int descriptor)
								: fDescriptor(descriptor) {}

	virtual	ssize_t			ReadAt(off_t position, void* buffer, size_t size);
	virtual	ssize_t			WriteAt(off_t, const void*, size_t)
								{ return B_NOT_ALLOWED; }
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const { return fPosition; }

private:
			int				fDescriptor;
			off_t			fPosition = 0;
};

// What a translator writes, kept for the client: it cannot be read back,
// as a picture's destination never can be (host/io/BitmapDestination.h).
class PictureOutput : public BPositionIO {
public:
	// Empties it for another Translate.
	virtual	status_t		Clear() = 0;
	// How far the writes reached.
			uint64			End() const { return fEnd; }

	virtual	ssize_t			ReadAt(off_t, void*, size_t)
								{ return B_NOT_ALLOWED; }
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const { return fPosition; }

protected:
			off_t			fPosition = 0;
			uint64			fEnd = 0;
};

// The picture written into the memfd the client handed over with the
// request, which the client maps once the answer comes: its size is held
// to the worker's limit on the files it writes, which is its memory limit
// (Confinement.h).
class MemoryOutput : public PictureOutput {
public:
	explicit				MemoryOutput(int descriptor)
								: fDescriptor(descriptor) {}

	virtual	status_t		Clear();
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);

private:
			int				fDescriptor;
};

// The picture sent on to the client as it is written, in pieces
// (worker/Protocol.h, PictureBytes): for a worker whose files cannot be
// as large as its memory limit.
class ChannelOutput : public PictureOutput {
public:
	virtual	status_t		Clear();
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
};

#endif
