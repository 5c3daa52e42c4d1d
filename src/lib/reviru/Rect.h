// A pixel rectangle. (x1, y1) is the first pixel inside; x2 and y2 are exclusive, so the
// width is x2 - x1. A rectangle with x2 = x1 and y2 = y1 stands for a single position
// (mouse messages carry their position this way) and contains no point.
#pragma once

#include "lib/reviru/Coord2D.h"

#include <cstdint>

namespace reviru {

class Rect {
public:
	constexpr Rect() = default;
	constexpr Rect(int32_t x1_, int32_t y1_, int32_t x2_, int32_t y2_)
	: x1(x1_)
	, y1(y1_)
	, x2(x2_)
	, y2(y2_)
	{}
	constexpr Rect(const Coord2D& top_left, const Coord2D& bottom_right)
	: x1(top_left.x)
	, y1(top_left.y)
	, x2(bottom_right.x)
	, y2(bottom_right.y)
	{}

	// The single-position rectangle of a point.
	static constexpr Rect make_point(const Coord2D& pos) { return Rect(pos, pos); }

	constexpr Coord2D get_top_left() const { return Coord2D(x1, y1); }
	constexpr Coord2D get_bottom_right() const { return Coord2D(x2, y2); }
	constexpr int32_t get_width() const { return x2 - x1; }
	constexpr int32_t get_height() const { return y2 - y1; }

	constexpr bool is_point() const { return x2 == x1 && y2 == y1; }
	// True when the rectangle has no pixel (points included).
	constexpr bool is_empty() const { return x2 <= x1 || y2 <= y1; }

	constexpr bool contains(const Coord2D& p) const
	{
		return x1 <= p.x && p.x < x2 && y1 <= p.y && p.y < y2;
	}
	// Touching edges do not overlap.
	constexpr bool overlaps(const Rect& other) const
	{
		return !(x2 <= other.x1 || x1 >= other.x2 || y2 <= other.y1 || y1 >= other.y2);
	}

	// Moves both corners; used between window coordinates and a node's own coordinates.
	// Wraps around like Coord2D: the empty default box of a control moves without overflow.
	constexpr Rect& operator+=(const Coord2D& d)
	{
		x1 = Coord2D::wrap_add(x1, d.x);
		y1 = Coord2D::wrap_add(y1, d.y);
		x2 = Coord2D::wrap_add(x2, d.x);
		y2 = Coord2D::wrap_add(y2, d.y);
		return *this;
	}
	constexpr Rect& operator-=(const Coord2D& d)
	{
		x1 = Coord2D::wrap_sub(x1, d.x);
		y1 = Coord2D::wrap_sub(y1, d.y);
		x2 = Coord2D::wrap_sub(x2, d.x);
		y2 = Coord2D::wrap_sub(y2, d.y);
		return *this;
	}

	int32_t x1 = 0;
	int32_t y1 = 0;
	int32_t x2 = 0;
	int32_t y2 = 0;
};

constexpr Rect operator+(Rect r, const Coord2D& d) { return r += d; }
constexpr Rect operator-(Rect r, const Coord2D& d) { return r -= d; }
constexpr bool operator==(const Rect& a, const Rect& b)
{
	return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

}  // namespace reviru
