// A picture in memory: width x height pixels of 4 bytes in blue, green, red, alpha order, rows from
// the top, with straight (not premultiplied) alpha, as the picture files store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace artgen {

// How a picture is stored; the values are the file's type and depth.
enum class PixelFormat { OPAQUE_24,
	                     ALPHA_24,
	                     OPAQUE_8,
	                     ALPHA_8,
	                     MASK };

struct Image {
	int w = 0;
	int h = 0;
	std::vector<uint8_t> px;  // w x h x 4 bytes; for MASK only the alpha byte counts

	Image() = default;
	Image(int width, int height)
	: w(width)
	, h(height)
	, px(size_t(width) * size_t(height) * 4, 0)
	{}
	uint8_t* at(int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
	const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

}  // namespace artgen
