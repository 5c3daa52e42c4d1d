/*
 * Draws a picture of palette indices with separate opacity bytes into a rendering buffer, and
 * expands it to full-colour pixels for mixing or summing. Each path joins two sources: colour
 * through the palette, opacity from the pixel. Upright drawing loops over the clipped area here,
 * while rotated and sub-pixel drawing pass a Sampler to the shared pic_ops routines. Palette
 * lookups are unchecked, so indices must already be known to fit the palette.
 */
#include "lib/reviru/AlphaPicData8.h"

#include "lib/reviru/PicDataOps.h"

#include <cmath>
#include <stdexcept>

namespace reviru {

namespace {

class Sampler {
public:
	// The returned entry's own a byte is not the pixel's opacity; that comes from alpha() below.
	const AlphaRGB& colour(long pos) const { return palette[pixels[pos].p]; }
	int alpha(long pos) const { return pixels[pos].a; }

	const AlphaP* pixels;
	const AlphaRGB* palette;
	// Pixels per row; the accessors here take a ready linear position and do not use it.
	long width;
};

}  // namespace

AlphaPicData8::AlphaPicData8(const Coord2D& size, const AlphaP* pixels, const AlphaRGB* palette)
: PicDataInterface(size)
, _pixels(pixels)
, _palette(palette)
{
}

int AlphaPicData8::blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) {
			const int a = _pixels[i].a;
			// Transparent pixels leave before the palette is read, and the buffer pixel stays as
			// it was.
			if (a == 0) {
				return;
			}
			const AlphaRGB& s = _palette[_pixels[i].p];
			if (a == 255) {
				// Copies all four bytes, so the buffer's fourth byte receives the palette entry's
				// a, which the screen ignores.
				d = s;
				return;
			}
			// Partial opacity goes to a shared helper, whereas AlphaPicData24::blit writes its sum
			// inline; a change to one does not reach the other.
			pic_ops::blend_diff(d, s, a);
		});
	}
	return 0;
}

int AlphaPicData8::multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::multiply_alpha(d, _palette[_pixels[i].p], _pixels[i].a); });
	}
	return 0;
}

int AlphaPicData8::add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::add_alpha(d, _palette[_pixels[i].p], _pixels[i].a); });
	}
	return 0;
}

int AlphaPicData8::blit_rotate(float x, float y, const Coord2D&, float angle, RenderingBufferInterface& rb,
                               const Rect& clip) const
{
	// Plain rotation is the alpha form at full strength, so both share one path.
	return blit_rotate_alpha_common(x, y, angle, rb, clip, 1.0f);
}

int AlphaPicData8::blit_rotate_alpha(float x, float y, const Coord2D&, float angle, RenderingBufferInterface& rb,
                                     const Rect& clip, float alpha) const
{
	return blit_rotate_alpha_common(x, y, angle, rb, clip, alpha);
}

int AlphaPicData8::do_blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                  const Rect& clip) const
{
	return blit_subpix_alpha_common(x, y, size, rb, clip, 1.0f);
}

int AlphaPicData8::do_blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                        const Rect& clip, float alpha) const
{
	return blit_subpix_alpha_common(x, y, size, rb, clip, alpha);
}

int AlphaPicData8::blit_subpix_alpha_common(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                            const Rect& clip, float alpha) const
{
	ClipperSubpix cs;
	cs.clip = pic_ops::inside_picture(clip, get_size());
	cs.x = x;
	cs.y = y;
	cs.size = size;
	cs.pic_width = get_size().x;
	cs.buf_width = rb.get_size().x;
	cs.buf_height = rb.get_size().y;
	// Drawing happens only if clip_subpix accepts the filled struct, so every field has to be set
	// before this call.
	if (clip_subpix(cs)) {
		pic_ops::blit_subpix_alpha(cs, Sampler{_pixels, _palette, get_size().x}, rb, cs.clip, alpha);
	}
	return 0;
}

int AlphaPicData8::blit_rotate_alpha_common(float x, float y, float angle, RenderingBufferInterface& rb,
                                            const Rect& clip, float alpha) const
{
	ClipperRotation cr;
	cr.clip = pic_ops::inside_picture(clip, get_size());
	cr.x = x;
	cr.y = y;
	cr.cos_a = std::cos(angle);
	cr.sin_a = std::sin(angle);
	cr.buf_width = rb.get_size().x;
	cr.buf_height = rb.get_size().y;
	if (clip_rotation(cr)) {
		pic_ops::blit_rotate_alpha(cr, Sampler{_pixels, _palette, get_size().x}, rb, cr.clip, alpha);
	}
	return 0;
}

int AlphaPicData8::interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const
{
	const AlphaPicData8* o = dynamic_cast<const AlphaPicData8*>(&other);
	// A picture of another class gives null here, even an AlphaPicData24 of the same size. Equal
	// sizes make the shared index i valid for both pictures.
	if (o == nullptr || o->get_size() != get_size()) {
		throw std::invalid_argument("reviru::AlphaPicData8::interpolate() : other picture of another kind or size.");
	}
	const int k = pic_ops::interpolation_factor(t);
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		// Indices cannot be mixed meaningfully, so each picture's index is first resolved through
		// its own palette and the resulting colours are mixed.
		const AlphaRGB& a = _palette[_pixels[i].p];
		const AlphaRGB& b = o->_palette[o->_pixels[i].p];
		out[i].b = pic_ops::lerp(a.b, b.b, k);
		out[i].g = pic_ops::lerp(a.g, b.g, k);
		out[i].r = pic_ops::lerp(a.r, b.r, k);
		// Opacity is mixed from the pixels, not from a and b, whose alpha bytes belong to the
		// palettes.
		out[i].a = pic_ops::lerp(_pixels[i].a, o->_pixels[i].a, k);
	}
	return 0;
}

int AlphaPicData8::accumulate(AlphaRGBInt* acc) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		const AlphaRGB& s = _palette[_pixels[i].p];
		// Sums pile up on the existing content of acc. The colour of a fully transparent pixel
		// counts too, so its index must also be valid.
		acc[i].a += _pixels[i].a;
		acc[i].r += s.r;
		acc[i].g += s.g;
		acc[i].b += s.b;
	}
	return 0;
}

int AlphaPicData8::copy(AlphaRGB* out) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		out[i] = _palette[_pixels[i].p];
		// Must follow the line above, which overwrites all four bytes: index 3 with opacity 128
		// and a palette entry whose a is 0 ends with a = 128.
		out[i].a = _pixels[i].a;
	}
	return 0;
}

}  // namespace reviru
