/*
 * Draws and reads a picture by looking each pixel byte up in the palette and working on the colour
 * found. Drawing goes through clip() and then visits the visible pixels one by one; when nothing
 * is visible the buffer is left alone. The whole-picture methods ignore clipping and deliver plain
 * colours, so their results no longer depend on the palette.
 */
#include "lib/reviru/PicData8.h"

#include "lib/reviru/PicDataOps.h"

#include <stdexcept>

namespace reviru {

PicData8::PicData8(const Coord2D& size, const uint8_t* pixels, const AlphaRGB* palette)
: PicDataInterface(size)
, _pixels(pixels)
, _palette(palette)
{
}

int PicData8::blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		// The lookup rules out copying rows as they are. The entry is assigned whole, fourth byte
		// included.
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { d = _palette[_pixels[i]]; });
	}
	return 0;
}

int PicData8::multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::multiply_opaque(d, _palette[_pixels[i]]); });
	}
	return 0;
}

int PicData8::add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::add_opaque(d, _palette[_pixels[i]]); });
	}
	return 0;
}

int PicData8::interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const
{
	const PicData8* o = dynamic_cast<const PicData8*>(&other);
	if (o == nullptr || o->get_size() != get_size()) {
		throw std::invalid_argument("reviru::PicData8::interpolate() : other picture of another kind or size.");
	}
	const int k = pic_ops::interpolation_factor(t);
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		// Colours are mixed, not indices: halfway between entries 2 and 6 is a blend of their
		// colours, not entry 4. Each picture is read through its own palette, so the two palettes
		// may differ.
		const AlphaRGB& a = _palette[_pixels[i]];
		const AlphaRGB& b = o->_palette[o->_pixels[i]];
		out[i].b = pic_ops::lerp(a.b, b.b, k);
		out[i].g = pic_ops::lerp(a.g, b.g, k);
		out[i].r = pic_ops::lerp(a.r, b.r, k);
	}
	return 0;
}

int PicData8::accumulate(AlphaRGBInt* acc) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		const AlphaRGB& s = _palette[_pixels[i]];
		// A running sum: acc must be cleared by the caller before the first picture.
		acc[i].r += s.r;
		acc[i].g += s.g;
		acc[i].b += s.b;
	}
	return 0;
}

int PicData8::copy(AlphaRGB* out) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		const AlphaRGB& s = _palette[_pixels[i]];
		// Unlike blit(), this leaves the fourth byte of out as it was.
		out[i].b = s.b;
		out[i].g = s.g;
		out[i].r = s.r;
	}
	return 0;
}

}  // namespace reviru
