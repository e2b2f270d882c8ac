// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PIXBUF_DECODED_H
#define PIXBUF_DECODED_H

// A whole MNG or JNG file played in a confined decode worker
// (worker/DecodeWorker.h): every frame as a pixbuf, with how long it
// shows. The loader's program never runs the decoder itself.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct DecodedFrame {
	GdkPixbuf* pixbuf;		// straight RGBA, the whole canvas
	int delay;				// in ms, each frame ending at the millisecond
							// nearest to where it ends exactly
};

struct Decoded {
	std::vector<DecodedFrame> frames;
	int width = 0;
	int height = 0;
	// As the player counts plays: 0 endless, N the plays in all.
	uint32_t plays = 1;
	// A JNG, or an MNG of one frame.
	bool still = false;

							Decoded() {}
							~Decoded();
private:
							Decoded(const Decoded&) = delete;
			Decoded&		operator=(const Decoded&) = delete;
};

// Plays the bytes of a file; NULL with error set when they are not an
// MNG or a JNG, the decoder fails before any frame, or its worker cannot
// be had or ends (a crash, a limit: the words of its failure).
Decoded* DecodeFile(const uint8_t* bytes, size_t size, GError** error);

// The signatures the loader is chosen by.
extern const char kMngSignature[8];
extern const char kJngSignature[8];

#endif
