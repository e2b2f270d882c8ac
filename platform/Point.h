// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

class BPoint {
public:
			float			x;
			float			y;

							BPoint() : x(0), y(0) {}
							BPoint(float x, float y) : x(x), y(y) {}

			void			Set(float x, float y) { this->x = x; this->y = y; }
			bool			operator==(const BPoint& other) const
								{ return x == other.x && y == other.y; }
			bool			operator!=(const BPoint& other) const
								{ return !(*this == other); }
};

#endif
