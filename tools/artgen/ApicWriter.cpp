/*
 * Serialises straight-alpha pictures, stored as blue, green, red, alpha bytes, into the resource
 * layout. make_apic picks 24-bit, paletted or mask output from the pixel format, starts the buffer
 * with header() and appends the pixels, then the palette if there is one. The offsets in the
 * header are computed before the data exists, so the order and size of what is appended must match
 * them.
 */
#include "ApicWriter.h"

#include "Quantize.h"

#include <cstdio>

namespace artgen {

namespace {

void put_word(std::vector<uint8_t>& out, uint32_t w)
{
	// Shifting puts the low byte first on any host: 386 (0x182) becomes 82 01 00 00.
	for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
}

std::vector<uint8_t> header(uint32_t type, uint32_t depth, const Image& img, uint32_t nbr_colours,
                            uint32_t pixel_bytes)
{
	std::vector<uint8_t> out;
	const uint32_t pix_offset = 36;
	put_word(out, 1);  // platform flag: little-endian words
	put_word(out, 36);
	put_word(out, type);
	put_word(out, depth);
	put_word(out, uint32_t(img.w));
	put_word(out, uint32_t(img.h));
	put_word(out, nbr_colours);
	put_word(out, pix_offset);
	// The palette sits right after the pixels, so a 34 by 24 opaque paletted picture has it at 36
	// + 816 = 852. Other depths carry no palette and store 0.
	put_word(out, depth == 8 ? pix_offset + pixel_bytes : 0);
	return out;
}

}  // namespace

std::vector<uint8_t> make_apic(const Image& img, PixelFormat fmt, int mark_x, int mark_y)
{
	const size_t n = size_t(img.w) * size_t(img.h);
	if (fmt == PixelFormat::OPAQUE_24 || fmt == PixelFormat::ALPHA_24) {
		std::vector<uint8_t> out = header(fmt == PixelFormat::OPAQUE_24 ? 0 : 1, 24, img, 0, uint32_t(n * 4));
		for (size_t i = 0; i < n; ++i) {
			const uint8_t* p = &img.px[i * 4];
			out.insert(out.end(), {p[0], p[1], p[2], fmt == PixelFormat::OPAQUE_24 ? uint8_t(255) : p[3]});
		}
		return out;
	}
	if (fmt == PixelFormat::MASK) return make_apic_mask(img);

	const bool alpha = fmt == PixelFormat::ALPHA_8;
	const Paletted q = quantize(img, mark_x, mark_y);
	// With alpha each pixel takes two bytes, index then coverage, as the loop below writes them.
	const uint32_t pixel_bytes = uint32_t(n * (alpha ? 2 : 1));
	std::vector<uint8_t> out = header(alpha ? 1 : 0, 8, img, uint32_t(q.palette.size()), pixel_bytes);
	for (size_t i = 0; i < n; ++i) {
		out.push_back(q.index[i]);
		if (alpha) out.push_back(img.px[i * 4 + 3]);
	}
	for (const Colour& c : q.palette) out.insert(out.end(), {c.b, c.g, c.r, 255});
	return out;
}

std::vector<uint8_t> make_apic_mask(const Image& img)
{
	const size_t n = size_t(img.w) * size_t(img.h);
	std::vector<uint8_t> out = header(2, 0, img, 0, uint32_t(n));
	for (size_t i = 0; i < n; ++i) out.push_back(img.px[i * 4 + 3]);
	return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
	FILE* f = std::fopen(path.c_str(), "wb");
	if (f == nullptr) return false;
	const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	// fclose runs first, so the file is closed even after a short write, and data that fails to
	// flush on closing also counts as failure.
	return std::fclose(f) == 0 && ok;
}

}  // namespace artgen
