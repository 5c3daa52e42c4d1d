// A point or a size in pixels: x to the right, y downwards.
#pragma once

#include <cstdint>

namespace reviru {

class Coord2D {
public:
	constexpr Coord2D() = default;
	constexpr Coord2D(int32_t x_, int32_t y_) : x(x_), y(y_) {}

	constexpr Coord2D& operator+=(const Coord2D& other) { x += other.x; y += other.y; return *this; }
	constexpr Coord2D& operator-=(const Coord2D& other) { x -= other.x; y -= other.y; return *this; }

	int32_t x = 0;
	int32_t y = 0;
};

constexpr Coord2D operator+(Coord2D a, const Coord2D& b) { return a += b; }
constexpr Coord2D operator-(Coord2D a, const Coord2D& b) { return a -= b; }
constexpr bool operator==(const Coord2D& a, const Coord2D& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const Coord2D& a, const Coord2D& b) { return !(a == b); }

}  // namespace reviru
