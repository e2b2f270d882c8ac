// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef BITMAP_DESTINATION_H
#define BITMAP_DESTINATION_H

// Where a translator writes a bitmap stream that the host turns into
// something else: no copy that grows as it is written.

#include "png/BitmapStream.h"

#include <DataIO.h>

#include <functional>
#include <memory>
#include <string>

// Reads the 32-byte header as it is written, then hands the whole picture
// to the consumer the moment its last pixel byte arrives: straight from
// the translator's own buffer when the pixels come in one write (as the
// add-on writes its canvas), else from a buffer sized once from the
// header. Bytes past the header's data size are taken and ignored. Writes
// go forward only: seeking elsewhere and reading are refused.
class BitmapDestination : public BPositionIO {
public:
	// The header's 32 bytes and the stream read from them; B_OK, or the
	// status the write then fails with.
	typedef std::function<status_t(const uint8* header,
		const BitmapStream& stream)> Consumer;

	explicit				BitmapDestination(const Consumer& consumer);

	// B_OK, or why a write failed: B_BAD_DATA for a bad header (Error()
	// says what), B_NO_MEMORY, or what the consumer gave.
			status_t		Status() const { return fStatus; }
			const std::string& Error() const { return fError; }
	// Whether the header was read, and whether the consumer had it all.
			bool			HasHeader() const
								{ return fHeaderLength == sizeof(fHeader); }
			bool			IsConsumed() const { return fConsumed; }
			const BitmapStream& Stream() const { return fStream; }

	virtual	ssize_t			Write(const void* buffer, size_t size);
	virtual	ssize_t			ReadAt(off_t position, void* buffer, size_t size);
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const { return fPosition; }

private:
			status_t		_Fail(status_t status);
			status_t		_Consume(const uint8* pixels);

			Consumer		fConsumer;
			status_t		fStatus;
			std::string		fError;
			uint8			fHeader[32];
			size_t			fHeaderLength;
			BitmapStream	fStream;
			size_t			fDataSize;
			std::unique_ptr<uint8[]> fPixels;
			size_t			fReceived;
			bool			fConsumed;
			off_t			fPosition;
};

#endif
