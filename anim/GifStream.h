// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef GIF_STREAM_H
#define GIF_STREAM_H

// giflib's encoder writing a GIF89a to one of the kits' streams, record
// after record as the writer decides them.

#include "GifColours.h"

#include "png/AnimationFrame.h"

#include <DataIO.h>

#include <string>

struct GifFileType;

// One image of the animation: where it is drawn, how long it shows, and
// whether its rectangle is cleared to transparent once it has shown
// (disposal "restore to background", which viewers show as transparent)
// or kept ("do not dispose").
struct GifImage {
	FrameRect rect;
	uint16 delay = 0;	// centiseconds
	bool clearAfter = false;
	IndexedPicture* picture = NULL;
};

// Open, then each image with Put, then Close. Each returns false once
// something failed; WriteStatus() is then the destination's status code
// when a write failed (else B_OK), and Error() says what failed.
class GifStream {
public:
	explicit				GifStream(BDataIO* destination);
	// Frees giflib's encoder without a further write when Close was not
	// called.
							~GifStream();

	// The header and the screen: its global palette (none when empty) and
	// background index; then, unless plays is 1, the NETSCAPE2.0 loop
	// extension, which counts the plays after the first (0 endlessly).
			bool			Open(uint16 width, uint16 height,
								const std::vector<uint32>& global,
								int background, uint32 plays);
	// Its graphic control extension (delay, disposal, transparent
	// index) and the image, the picture's local palette with it when it
	// has one. giflib masks the indices in place (a no-op on valid ones).
			bool			Put(const GifImage& image);
	// The trailer.
			bool			Close();

			status_t		WriteStatus() const { return fStatus; }
			std::string		Error() const;

private:
							GifStream(const GifStream&) = delete;
			GifStream&		operator=(const GifStream&) = delete;

	static	int				_Write(GifFileType* gif, const uint8* data,
								int length);
			bool			_PutLoop(uint16 repeats);
			bool			_Failed();

			BDataIO*		fDestination;
			GifFileType*	fGif;
			status_t		fStatus;
			int				fGifError;
			bool			fAbandoned;
};

#endif
