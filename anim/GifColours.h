// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef GIF_COLOURS_H
#define GIF_COLOURS_H

// The colours a GIF can hold, and palettes of them.

#include <SupportDefs.h>

#include <vector>

// A pixel as a GIF keeps it: 0xFF in the top byte and its red, green and
// blue below, or kTransparent. GIF has no partial alpha: a pixel of alpha
// below kOpaqueFrom is transparent, any other opaque in its own colour.
const uint32 kTransparent = 0;
const uint8 kOpaqueFrom = 128;

inline uint32 GifColourOf(const uint8* bgra)
{
	if (bgra[3] < kOpaqueFrom)
		return kTransparent;
	return 0xFF000000 | (uint32)bgra[2] << 16 | (uint32)bgra[1] << 8
		| bgra[0];
}

// At most 256 colours, each at the index it was added at, found by hash.
class GifPalette {
public:
							GifPalette();

	// The colour's index, or -1.
			int				Find(uint32 colour) const;
	// Adds the colour where it is not held yet; false when it is not and
	// 256 are.
			bool			Add(uint32 colour);
			bool			AddAll(const std::vector<uint32>& colours);
	// Each colour's index, or false (indices then unfinished) when one
	// is not held.
			bool			Index(const std::vector<uint32>& colours,
								std::vector<uint8>* indices) const;

			const std::vector<uint32>& Colours() const { return fColours; }
			int				TransparentIndex() const
								{ return Find(kTransparent); }

private:
	// Four slots to a colour keep the probes short; 0 is an empty slot,
	// else the index + 1.
	static	const uint32	kSlots = 1024;

			uint32			_Slot(uint32 colour) const;

			std::vector<uint32> fColours;
			uint16			fSlots[kSlots];
};

// A frame's pixels as indices into its own palette or the global one,
// with the transparent index or -1.
struct IndexedPicture {
	bool local = false;
	std::vector<uint32> colours;	// its own palette, when local
	std::vector<uint8> indices;
	int transparent = -1;
};

#endif
