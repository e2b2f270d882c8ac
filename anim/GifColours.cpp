// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "GifColours.h"

#include <string.h>

GifPalette::GifPalette()
{
	memset(fSlots, 0, sizeof(fSlots));
	fColours.reserve(256);
}

int GifPalette::Find(uint32 colour) const
{
	uint16 slot = fSlots[_Slot(colour)];
	return slot == 0 ? -1 : slot - 1;
}

bool GifPalette::Add(uint32 colour)
{
	uint32 slot = _Slot(colour);
	if (fSlots[slot] != 0)
		return true;
	if (fColours.size() == 256)
		return false;
	fColours.push_back(colour);
	fSlots[slot] = (uint16)fColours.size();
	return true;
}

// Neighbours are alike more often than not: each run is looked up once.
bool GifPalette::AddAll(const std::vector<uint32>& colours)
{
	for (size_t i = 0; i < colours.size(); i++) {
		if ((i == 0 || colours[i] != colours[i - 1]) && !Add(colours[i]))
			return false;
	}
	return true;
}

bool GifPalette::Index(const std::vector<uint32>& colours,
	std::vector<uint8>* indices) const
{
	indices->resize(colours.size());
	int index = -1;
	for (size_t i = 0; i < colours.size(); i++) {
		if (i == 0 || colours[i] != colours[i - 1]) {
			index = Find(colours[i]);
			if (index < 0)
				return false;
		}
		(*indices)[i] = (uint8)index;
	}
	return true;
}

// The slot that holds the colour, or the empty one where it would go.
uint32 GifPalette::_Slot(uint32 colour) const
{
	uint32 slot = (colour * 2654435761u) >> 22;
	while (fSlots[slot] != 0 && fColours[fSlots[slot] - 1] != colour)
		slot = (slot + 1) & (kSlots - 1);
	return slot;
}
