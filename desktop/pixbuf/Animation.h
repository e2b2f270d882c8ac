// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PIXBUF_ANIMATION_H
#define PIXBUF_ANIMATION_H

// A decoded file as gdk-pixbuf's animation: its frames in turn, each for
// its delay, played as often as the file says, the last frame then
// staying; its static image the first frame.

#include "Decoded.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

// Takes decoded (never NULL).
GdkPixbufAnimation* NewAnimation(Decoded* decoded);

#endif
