// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <SupportDefs.h>

// A stream of bytes. Read and Write return the number of bytes moved (0 at
// the end of data) or a negative status code.
class BDataIO {
public:
							BDataIO();
	virtual					~BDataIO();

	virtual	ssize_t			Read(void* buffer, size_t size);
	virtual	ssize_t			Write(const void* buffer, size_t size);

private:
							BDataIO(const BDataIO&) = delete;
			BDataIO&		operator=(const BDataIO&) = delete;
};

// A stream with a position. Read and Write work at Position() and move it.
class BPositionIO : public BDataIO {
public:
							BPositionIO();
	virtual					~BPositionIO();

	virtual	ssize_t			Read(void* buffer, size_t size);
	virtual	ssize_t			Write(const void* buffer, size_t size);

	virtual	ssize_t			ReadAt(off_t position, void* buffer,
								size_t size) = 0;
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size) = 0;

	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position
	// or a negative status code.
	virtual	off_t			Seek(off_t position, uint32 seekMode) = 0;
	virtual	off_t			Position() const = 0;

	virtual	status_t		SetSize(off_t size);
	virtual	status_t		GetSize(off_t* size) const;
};

// A caller's fixed buffer. The const constructor makes a read-only stream.
class BMemoryIO : public BPositionIO {
public:
							BMemoryIO(void* data, size_t length);
							BMemoryIO(const void* data, size_t length);
	virtual					~BMemoryIO();

	virtual	ssize_t			ReadAt(off_t position, void* buffer, size_t size);
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const;
	// Shrinks or regrows the stream within the buffer it was given.
	virtual	status_t		SetSize(off_t size);

private:
			bool			fReadOnly;
			char*			fBuffer;
			size_t			fLength;
			size_t			fBufferSize;
			size_t			fPosition;
};

// A buffer of its own that grows as it is written.
class BMallocIO : public BPositionIO {
public:
							BMallocIO();
	virtual					~BMallocIO();

	virtual	ssize_t			ReadAt(off_t position, void* buffer, size_t size);
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const;
	virtual	status_t		SetSize(off_t size);

			void			SetBlockSize(size_t blockSize);
			const void*		Buffer() const;
			size_t			BufferLength() const;

private:
			status_t		_Reserve(size_t size);

			size_t			fBlockSize;
			size_t			fMallocSize;
			size_t			fLength;
			char*			fData;
			off_t			fPosition;
};

#endif
