// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef CHUNK_GUARD_H
#define CHUNK_GUARD_H

// What the add-on's Identify and Translate and the host's playback read
// every stream through, so that their libmng never meets a chunk it cannot
// survive.

#include <DataIO.h>

// The most pixels an image inside an MNG may declare: libmng sizes an
// image's buffers in signed 32-bit arithmetic at up to 8 bytes a pixel.
const uint64 kMaxEmbeddedPixels = INT32_MAX / 8;

// The input stream as the decoder reads it, followed chunk by chunk. It
// hands on exactly the bytes asked for, from where the caller left the
// stream, and ends the stream with B_ILLEGAL_DATA, before the decoder can
// act on it, at an MNG chunk that this libmng cannot survive: an image
// header (IHDR, JHDR, BASI) or a delta image's block (DHDR) with no pixels,
// or with more than kMaxEmbeddedPixels, whose buffer sizes wrap. PNG and
// JNG streams pass untouched: their header is the canvas, which the header
// callback checks.
class ChunkGuard : public BPositionIO {
public:
	// Reads source, which stays the caller's and must outlive the guard,
	// from where the caller left it. A guard serves one decode, on one
	// thread.
	explicit				ChunkGuard(BPositionIO* source);

	// source's next bytes as its Read gives them (0 at its end, a negative
	// status for its faults), until the guard ends the stream: from then on
	// B_ILLEGAL_DATA. The other calls serve no decoder: writes, ReadAt and
	// Seek give B_NOT_ALLOWED, Position is source's.
	virtual	ssize_t			Read(void* buffer, size_t size);
	virtual	ssize_t			Write(const void* buffer, size_t size);
	virtual	ssize_t			ReadAt(off_t position, void* buffer, size_t size);
	virtual	ssize_t			WriteAt(off_t position, const void* buffer,
								size_t size);
	virtual	off_t			Seek(off_t position, uint32 seekMode);
	virtual	off_t			Position() const;

	// True once the stream was ended at a chunk.
			bool			Refused() const { return fRefused; }

private:
	enum Part {
		kSignature,
		kLength,
		kType,
		kData,
		kCRC
	};

			bool			_Follow(const uint8* bytes, size_t count);
			void			_Advance();
			bool			_Acceptable() const;

	// As much of a part as the checks look at: a signature, a length, a
	// type, a CRC, or the start of a chunk's data (a DHDR's block size ends
	// at its twelfth byte).
	static const size_t		kKeptBytes = 12;

			BPositionIO*	fSource;
			bool			fRefused;
			bool			fIsMNG;
			Part			fPart;
			uint32			fRemaining;	// bytes left in the current part
			uint8			fField[kKeptBytes];	// the part's first bytes
			uint32			fFieldLength;	// the part's bytes so far
			uint32			fChunkLength;
			char			fType[4];
			uint8			fData[kKeptBytes];	// the data's first bytes
			uint32			fDataLength;	// the data's bytes so far
};

#endif
