// Writes pictures as "apic2" resources: a 36-byte header of nine 32-bit little-endian words, then
// the pixels, then the palette of a paletted picture.
#pragma once

#include "Image.h"

#include <string>
#include <vector>

namespace artgen {

// The bytes of the resource. Paletted formats are quantised to at most 256 colours; the pixels
// of the identity mark (mark_x, mark_y, three pixels) keep their exact colours.
std::vector<uint8_t> make_apic(const Image& img, PixelFormat fmt, int mark_x, int mark_y);

// The bytes of a mask font picture (type 2, depth 0): one coverage byte per pixel, taken from
// the alpha bytes of img.
std::vector<uint8_t> make_apic_mask(const Image& img);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace artgen
