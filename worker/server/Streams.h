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

// What a translator writes, sent on to the client as it is written
// (worker/Protocol.h, PictureBytes). It cannot be read back: a picture's
// destination never can be (host/io/BitmapDestination.h).
class ChannelOutput : public BPositionIO {
public:
	// Empties it for another Translate.
			status_t		Clear();
	// How far the writes reached.
			uint64			End() const { return fEnd; }

	virtual	ssize_t			ReadAt(off_t, void*, size_t)
								{ return B_NOT_ALLOWED; }
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const { return fPosition; }

private:
			off_t			fPosition = 0;
			uint64			fEnd = 0;
};

#endif
