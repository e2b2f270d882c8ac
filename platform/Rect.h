// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

#include <math.h>

// A rectangle whose right and bottom edges are inside it: (0, 0, 9, 9) is
// ten by ten pixels.
class BRect {
public:
			float			left;
			float			top;
			float			right;
			float			bottom;

							// An empty rectangle: right -1 lies before left 0, so IsValid returns
							// false until it is set.
							BRect() : left(0), top(0), right(-1), bottom(-1) {}
							BRect(float left, float top, float right,
								float bottom)
								: left(left), top(top), right(right),
								  bottom(bottom) {}
							BRect(BPoint leftTop, BPoint rightBottom)
								: left(leftTop.x), top(leftTop.y),
								  right(rightBottom.x), bottom(rightBottom.y) {}

			void			Set(float l, float t, float r, float b)
								{ left = l; top = t; right = r; bottom = b; }

			BPoint			LeftTop() const { return BPoint(left, top); }
			BPoint			RightBottom() const { return BPoint(right, bottom); }

			// The distance between the edges, one less than the pixels covered: (0, 0, 9, 9) has
			// width 9 but ten columns.
			float			Width() const { return right - left; }
			float			Height() const { return bottom - top; }
			// Rounds a fraction up, so edges at 0 and 9.2 give 10. Like Width, it does not count
			// the extra column.
			int32			IntegerWidth() const
								{ return (int32)ceilf(right - left); }
			int32			IntegerHeight() const
								{ return (int32)ceilf(bottom - top); }

			// Equal edges are valid: they have width 0 and cover one pixel.
			bool			IsValid() const
								{ return left <= right && top <= bottom; }

			// Right and bottom move first, while left and top still hold the old corner. Moving
			// (2, 3, 5, 7) to (10, 10) gives right 5 + 8 = 13 and bottom 7 + 7 = 14.
			void			OffsetTo(float x, float y)
								{ right += x - left; bottom += y - top;
								  left = x; top = y; }
			void			OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
			void			OffsetBy(float dx, float dy)
								{ left += dx; right += dx; top += dy;
								  bottom += dy; }

			bool			Contains(BPoint point) const
								{ return point.x >= left && point.x <= right
									&& point.y >= top && point.y <= bottom; }

			bool			operator==(const BRect& other) const
								{ return left == other.left && top == other.top
									&& right == other.right
									&& bottom == other.bottom; }
			bool			operator!=(const BRect& other) const
								{ return !(*this == other); }
};

// TranslatorBitmap embeds a BRect in a stream header with fixed offsets, so another field or a
// virtual method here would break that layout.
static_assert(sizeof(BRect) == 16, "BRect is four floats");

#endif
