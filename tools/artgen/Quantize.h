// Reduces a picture to at most 256 colours for the paletted formats (median cut, weighted by
// pixel count; fully transparent pixels do not take part). Deterministic.
#pragma once

#include "Image.h"

#include <cstdint>
#include <vector>

namespace artgen {

struct Colour {
	uint8_t b, g, r;
};

struct Paletted {
	std::vector<Colour> palette;  // at most 256 entries
	std::vector<uint8_t> index;  // one per pixel
};

// The three pixels from (mark_x, mark_y) keep their exact colours (the identity mark).
Paletted quantize(const Image& img, int mark_x, int mark_y);

}  // namespace artgen
