// Pixel types of pictures and rendering buffers. Their memory layouts are fixed: picture
// resources and the rendering buffer are read and written through them in place.
#pragma once

#include <cstdint>

namespace reviru {

// Blue, green, red, alpha. A packed 0xRRGGBB stored little-endian has this byte order. In a
// rendering buffer the fourth byte is ignored by the screen; in pictures it is the opacity
// (0 transparent, 255 opaque).
class AlphaRGB {
public:
	uint8_t b = 0;
	uint8_t g = 0;
	uint8_t r = 0;
	uint8_t a = 0;
};
static_assert(sizeof(AlphaRGB) == 4, "AlphaRGB is read in place from picture resources");

// Palette index, then alpha: the pixel of paletted pictures with alpha.
class AlphaP {
public:
	uint8_t p = 0;
	uint8_t a = 0;
};
static_assert(sizeof(AlphaP) == 2, "AlphaP is read in place from picture resources");

// Accumulator pixel for summing many pictures.
class AlphaRGBInt {
public:
	int32_t a = 0;
	int32_t r = 0;
	int32_t g = 0;
	int32_t b = 0;
};

}  // namespace reviru
