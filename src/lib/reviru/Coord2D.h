// A point or a size in pixels: x to the right, y downwards.
#pragma once

#include <cstdint>

namespace reviru {

class Coord2D {
public:
	constexpr Coord2D() = default;
	constexpr Coord2D(int32_t x_, int32_t y_)
	: x(x_)
	, y(y_)
	{}

	// Wraps around like the 32-bit words they are, rather than overflowing.
	constexpr Coord2D& operator+=(const Coord2D& other)
	{
		x = wrap_add(x, other.x);
		y = wrap_add(y, other.y);
		return *this;
	}
	constexpr Coord2D& operator-=(const Coord2D& other)
	{
		x = wrap_sub(x, other.x);
		y = wrap_sub(y, other.y);
		return *this;
	}

	static constexpr int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
	static constexpr int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

	int32_t x = 0;
	int32_t y = 0;
};

constexpr Coord2D operator+(Coord2D a, const Coord2D& b) { return a += b; }
constexpr Coord2D operator-(Coord2D a, const Coord2D& b) { return a -= b; }
constexpr bool operator==(const Coord2D& a, const Coord2D& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const Coord2D& a, const Coord2D& b) { return !(a == b); }

}  // namespace reviru
