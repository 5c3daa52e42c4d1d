/*
 * Draws a picture whose pixels hold both colour and opacity into a rendering buffer, and exports
 * those pixels for mixing or summing pictures. Upright drawing clips first, then runs a lambda on
 * each remaining pixel; rotated and sub-pixel drawing fill a clipper struct and hand a Sampler to
 * the shared pic_ops routines. Every method returns 0, even when clipping leaves nothing to draw.
 * The object's own state is fixed at construction.
 */
#include "lib/reviru/AlphaPicData24.h"

#include "lib/reviru/PicDataOps.h"

#include <cmath>
#include <stdexcept>

namespace reviru {

namespace {

// Gives the shared drawing templates a uniform way to read pixels; the paletted picture has its
// own Sampler with the same accessors, kept apart by the unnamed namespace. It is filled by
// position in braces, so field order matters.
class Sampler {
public:
	const AlphaRGB& colour(long pos) const { return pixels[pos]; }
	int alpha(long pos) const { return pixels[pos].a; }

	const AlphaRGB* pixels;
	long width;
};

}  // namespace

AlphaPicData24::AlphaPicData24(const Coord2D& size, const AlphaRGB* pixels)
: PicDataInterface(size)
, _pixels(pixels)
{
}

int AlphaPicData24::blit(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	// The parameter clip hides the member function of that name, hence the qualified call. cv is
	// used only when the call returns true.
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) {
			const AlphaRGB& s = _pixels[i];
			const int a = s.a;
			// The shortcuts for 0 and 255 keep those cases exact: the weights sum to 255 but the
			// shift divides by 256, so an opaque 255 would otherwise come out as 65025 >> 8 = 254.
			if (a == 0) {
				return;
			}
			if (a == 255) {
				d = s;
				return;
			}
			// Weighted sum, rounded down: source 200 over 100 with a = 128 gives (25600 + 12700)
			// >> 8 = 149. The buffer's fourth byte is left alone.
			d.b = uint8_t((s.b * a + d.b * (255 - a)) >> 8);
			d.g = uint8_t((s.g * a + d.g * (255 - a)) >> 8);
			d.r = uint8_t((s.r * a + d.r * (255 - a)) >> 8);
		});
	}
	return 0;
}

int AlphaPicData24::multiply(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::multiply_alpha(d, _pixels[i], _pixels[i].a); });
	}
	return 0;
}

int AlphaPicData24::add(const Rect& buf_rect, RenderingBufferInterface& rb, const Rect& clip) const
{
	ClippingVar cv;
	if (PicDataInterface::clip(cv, buf_rect, rb, clip)) {
		pic_ops::for_each_pixel(cv, rb, [this](long i, AlphaRGB& d) { pic_ops::add_alpha(d, _pixels[i], _pixels[i].a); });
	}
	return 0;
}

int AlphaPicData24::blit_rotate(float x, float y, const Coord2D&, float angle, RenderingBufferInterface& rb,
                                const Rect& clip) const
{
	return blit_rotate_alpha_common(x, y, angle, rb, clip, 1.0f);
}

int AlphaPicData24::blit_rotate_alpha(float x, float y, const Coord2D&, float angle, RenderingBufferInterface& rb,
                                      const Rect& clip, float alpha) const
{
	return blit_rotate_alpha_common(x, y, angle, rb, clip, alpha);
}

int AlphaPicData24::do_blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                   const Rect& clip) const
{
	return blit_subpix_alpha_common(x, y, size, rb, clip, 1.0f);
}

int AlphaPicData24::do_blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                         const Rect& clip, float alpha) const
{
	return blit_subpix_alpha_common(x, y, size, rb, clip, alpha);
}

int AlphaPicData24::blit_subpix_alpha_common(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                             const Rect& clip, float alpha) const
{
	ClipperSubpix cs;
	// The caller's clip is first limited to the picture; drawing below uses cs.clip, not the raw
	// parameter.
	cs.clip = pic_ops::inside_picture(clip, get_size());
	cs.x = x;
	cs.y = y;
	cs.size = size;
	cs.pic_width = get_size().x;
	cs.buf_width = rb.get_size().x;
	cs.buf_height = rb.get_size().y;
	if (clip_subpix(cs)) {
		pic_ops::blit_subpix_alpha(cs, Sampler{_pixels, get_size().x}, rb, cs.clip, alpha);
	}
	return 0;
}

int AlphaPicData24::blit_rotate_alpha_common(float x, float y, float angle, RenderingBufferInterface& rb,
                                             const Rect& clip, float alpha) const
{
	ClipperRotation cr;
	cr.clip = pic_ops::inside_picture(clip, get_size());
	cr.x = x;
	cr.y = y;
	// The angle is in radians, and its sine and cosine are computed once for the whole picture.
	cr.cos_a = std::cos(angle);
	cr.sin_a = std::sin(angle);
	cr.buf_width = rb.get_size().x;
	cr.buf_height = rb.get_size().y;
	if (clip_rotation(cr)) {
		pic_ops::blit_rotate_alpha(cr, Sampler{_pixels, get_size().x}, rb, cr.clip, alpha);
	}
	return 0;
}

int AlphaPicData24::interpolate(AlphaRGB* out, const PicDataInterface& other, float t) const
{
	const AlphaPicData24* o = dynamic_cast<const AlphaPicData24*>(&other);
	// The cast yields null for another picture class. Equal sizes keep one index i valid in both
	// pixel arrays, and the check comes before out is touched.
	if (o == nullptr || o->get_size() != get_size()) {
		throw std::invalid_argument("reviru::AlphaPicData24::interpolate() : other picture of another kind or size.");
	}
	const int k = pic_ops::interpolation_factor(t);
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		const AlphaRGB& a = _pixels[i];
		const AlphaRGB& b = o->_pixels[i];
		out[i].b = pic_ops::lerp(a.b, b.b, k);
		out[i].g = pic_ops::lerp(a.g, b.g, k);
		out[i].r = pic_ops::lerp(a.r, b.r, k);
		out[i].a = pic_ops::lerp(a.a, b.a, k);
	}
	return 0;
}

int AlphaPicData24::accumulate(AlphaRGBInt* acc) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		// Adds to what acc already holds, so the caller clears it before the first picture.
		// Colours are summed without weighting by opacity.
		acc[i].a += _pixels[i].a;
		acc[i].r += _pixels[i].r;
		acc[i].g += _pixels[i].g;
		acc[i].b += _pixels[i].b;
	}
	return 0;
}

int AlphaPicData24::copy(AlphaRGB* out) const
{
	const long n = long(get_size().x) * get_size().y;
	for (long i = 0; i < n; ++i) {
		out[i] = _pixels[i];
	}
	return 0;
}

}  // namespace reviru
