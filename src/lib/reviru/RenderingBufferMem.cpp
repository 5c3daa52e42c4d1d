/*
 * Holds the pixels in one vector sized at construction, copies clipped parts of it to the attached
 * screen, and converts whole buffers to and from PNG through libpng's simplified API. The file
 * functions report failure by return value, and the reason goes through set_error, which accepts a
 * null target.
 */
#include "lib/reviru/RenderingBufferMem.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace reviru {

namespace {

// A negative side cast to size_t would ask for a huge vector; as 0 it gives an empty buffer.
Coord2D non_negative(const Coord2D& size)
{
	return Coord2D(std::max(size.x, 0), std::max(size.y, 0));
}

void set_error(std::string* error, const std::string& text)
{
	if (error != nullptr) {
		*error = text;
	}
}

}  // namespace

RenderingBufferMem::RenderingBufferMem(const Coord2D& size)
: RenderingBufferInterface(non_negative(size))
, _pixels(size_t(get_size().x) * size_t(get_size().y))
{
}

void RenderingBufferMem::blit(const Coord2D& pos, const Coord2D& size)
{
	if (_screen == nullptr) {
		return;
	}
	const Coord2D& scr = _screen->get_size();
	// The ranges are in source pixels. With pos.x = -10, a 64-pixel tile and a screen 40 wide, x
	// runs from 10 to min(64, 40 + 10) = 50. The 64-bit type keeps the negation and the
	// subtraction from overflowing.
	const int64_t x_beg = std::max<int64_t>(0, -int64_t(pos.x));
	const int64_t y_beg = std::max<int64_t>(0, -int64_t(pos.y));
	const int64_t x_end = std::min<int64_t>({size.x, get_size().x, int64_t(scr.x) - pos.x});
	const int64_t y_end = std::min<int64_t>({size.y, get_size().y, int64_t(scr.y) - pos.y});
	// An empty y range simply ends the loop below, but an empty x range would hand memcpy a
	// negative length turned into a huge size_t.
	if (x_end <= x_beg) {
		return;
	}
	for (int64_t y = y_beg; y < y_end; ++y) {
		const AlphaRGB* src = _pixels.data() + size_t(y) * size_t(get_size().x) + size_t(x_beg);
		AlphaRGB* dst = _screen->_pixels.data() + size_t(y + pos.y) * size_t(scr.x) + size_t(x_beg + pos.x);
		std::memcpy(dst, src, size_t(x_end - x_beg) * sizeof(AlphaRGB));
	}
}

void RenderingBufferMem::fill(const AlphaRGB& c)
{
	std::fill(_pixels.begin(), _pixels.end(), c);
}

bool RenderingBufferMem::save_png(const std::string& path, std::string* error) const
{
	const Coord2D& size = get_size();
	if (size.x < 1 || size.y < 1) {
		set_error(error, "empty picture");
		return false;
	}
	std::vector<uint8_t> rgb(_pixels.size() * 3);
	for (size_t i = 0; i < _pixels.size(); ++i) {
		rgb[i * 3] = _pixels[i].r;
		rgb[i * 3 + 1] = _pixels[i].g;
		rgb[i * 3 + 2] = _pixels[i].b;
	}
	png_image image;
	std::memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = png_uint_32(size.x);
	image.height = png_uint_32(size.y);
	image.format = PNG_FORMAT_RGB;
	// A row stride of 0 tells libpng that the rows are tightly packed, as rgb is.
	if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
		set_error(error, image.message);
		png_image_free(&image);
		return false;
	}
	return true;
}

std::unique_ptr<RenderingBufferMem> RenderingBufferMem::load_png(const std::string& path, std::string* error)
{
	png_image image;
	std::memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	// Reads the header only, so the size can be checked before any pixel memory is allocated.
	if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
		set_error(error, image.message);
		png_image_free(&image);
		return nullptr;
	}
	// The header is outside input: refuse sizes that do not fit our coordinates.
	if (image.width > 0x7FFFu || image.height > 0x7FFFu || uint64_t(image.width) * image.height > (uint64_t(1) << 26)) {
		set_error(error, "picture too large");
		png_image_free(&image);
		return nullptr;
	}
	// Choosing the format after the header makes libpng convert whatever the file holds. The size
	// is at most 2^26 pixels here (8192 by 8192 just fits), and finish_read writes straight into
	// the new buffer's vector.
	image.format = PNG_FORMAT_BGRA;
	std::unique_ptr<RenderingBufferMem> buf(new RenderingBufferMem(Coord2D(int32_t(image.width), int32_t(image.height))));
	static_assert(sizeof(AlphaRGB) == 4, "one PNG_FORMAT_BGRA pixel per AlphaRGB");
	if (png_image_finish_read(&image, nullptr, buf->_pixels.data(), 0, nullptr) == 0) {
		set_error(error, image.message);
		png_image_free(&image);
		return nullptr;
	}
	return buf;
}

}  // namespace reviru
