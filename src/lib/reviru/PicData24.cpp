/*
 * Draws and reads a picture whose pixels hold their colours directly. The drawing methods share
 * one path: clip() turns the rectangles into start offsets and a size, then the pixels are copied
 * by rows or combined one at a time. The whole-picture methods do no clipping and run over width x
 * height elements, so the caller's arrays must be that long.
 */
#include "lib/reviru/PicData24.h"

#include "lib/reviru/PicDataOps.h"

#include <cstring>
#include <stdexcept>

namespace reviru {

PicData24::PicData24(const Coord2D& size, const AlphaRGB* pixels)
: PicDataInterface(size)
, _pixels(pixels)
{
}

int PicData24::blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		AlphaRGB* dst = rb.get_data_ptr() + cv.dst_pos;
		const AlphaRGB* src = _pixels + cv.src_pos;
		for (int y = 0; y < cv.height; ++y) {
			// Both sides have the same pixel layout, so a row is copied in one go, fourth byte
			// included. The pointers then advance by full row widths, not by cv.width.
			std::memcpy(dst, src, size_t(cv.width) * sizeof(AlphaRGB));
			dst += cv.buf_width;
			src += cv.pic_width;
		}
	}
	return 0;
}

int PicData24::multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::multiply_opaque(d, _pixels[i]); });
	}
	return 0;
}

int PicData24::add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::add_opaque(d, _pixels[i]); });
	}
	return 0;
}

int PicData24::interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const
{
	const PicData24* o = dynamic_cast<const PicData24*>(&other);
	// The cast gives null for another class, so that test must come before get_size() is called on
	// it.
	if (o == nullptr || o->get_size() != get_size()) {
		throw std::invalid_argument("reviru::PicData24::interpolate() : other picture of another kind or size.");
	}
	const int k = pic_ops::interpolation_factor(t);
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		const AlphaRGB& a = _pixels[i];
		const AlphaRGB& b = o->_pixels[i];
		// The fourth byte of out is not written and keeps what the caller had there.
		out[i].b = pic_ops::lerp(a.b, b.b, k);
		out[i].g = pic_ops::lerp(a.g, b.g, k);
		out[i].r = pic_ops::lerp(a.r, b.r, k);
	}
	return 0;
}

int PicData24::accumulate(AlphaRGBInt* acc) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		// Adds to what acc already holds, so several pictures can be summed; the caller clears it
		// before the first.
		acc[i].r += _pixels[i].r;
		acc[i].g += _pixels[i].g;
		acc[i].b += _pixels[i].b;
	}
	return 0;
}

int PicData24::copy(AlphaRGB* out) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		out[i].b = _pixels[i].b;
		out[i].g = _pixels[i].g;
		out[i].r = _pixels[i].r;
	}
	return 0;
}

}  // namespace reviru
