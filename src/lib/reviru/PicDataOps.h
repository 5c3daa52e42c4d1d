// Pixel loops and bilinear blending shared by the picture formats. Internal to the toolkit.
#pragma once

#include "lib/reviru/AlphaRGB.h"
#include "lib/reviru/Rect.h"
#include "lib/reviru/RenderingBufferInterface.h"

#include <algorithm>
#include <cmath>

namespace reviru {
namespace pic_ops {

// Calls f(source pixel index, buffer pixel) over a clipped whole-pixel area.
template <class CV, class F>
void for_each_pixel(const CV& cv, RenderingBufferInterface& rb, F f)
{
	AlphaRGB* dst_row = rb.get_data_ptr() + cv.dst_pos;
	long src_row = cv.src_pos;
	for (int y = 0; y < cv.height; ++y) {
		for (int x = 0; x < cv.width; ++x) {
			f(src_row + x, dst_row[x]);
		}
		dst_row += cv.buf_width;
		src_row += cv.pic_width;
	}
}

inline int saturate_add(int d, int s)
{
	return std::min(d + s, 255);
}

// d + (((s - d) * a) >> 8) on the three colour bytes.
inline void blend_diff(AlphaRGB& d, const AlphaRGB& s, int a)
{
	d.b = uint8_t(d.b + (((int(s.b) - d.b) * a) >> 8));
	d.g = uint8_t(d.g + (((int(s.g) - d.g) * a) >> 8));
	d.r = uint8_t(d.r + (((int(s.r) - d.r) * a) >> 8));
}

inline void multiply_opaque(AlphaRGB& d, const AlphaRGB& s)
{
	d.b = uint8_t((d.b * s.b) >> 8);
	d.g = uint8_t((d.g * s.g) >> 8);
	d.r = uint8_t((d.r * s.r) >> 8);
}

inline void add_opaque(AlphaRGB& d, const AlphaRGB& s)
{
	d.b = uint8_t(saturate_add(d.b, s.b));
	d.g = uint8_t(saturate_add(d.g, s.g));
	d.r = uint8_t(saturate_add(d.r, s.r));
}

// Multiplication and addition of a pixel with alpha (same rules for both alpha formats).
inline void multiply_alpha(AlphaRGB& d, const AlphaRGB& s, int a)
{
	if (a == 0) {
		return;
	}
	if (a == 255) {
		multiply_opaque(d, s);
		return;
	}
	d.b = uint8_t(d.b + (((((s.b * d.b) >> 8) - d.b) * a) >> 8));
	d.g = uint8_t(d.g + (((((s.g * d.g) >> 8) - d.g) * a) >> 8));
	d.r = uint8_t(d.r + (((((s.r * d.r) >> 8) - d.r) * a) >> 8));
}

inline void add_alpha(AlphaRGB& d, const AlphaRGB& s, int a)
{
	if (a == 0) {
		return;
	}
	if (a == 255) {
		add_opaque(d, s);
		return;
	}
	d.b = uint8_t(d.b + (((saturate_add(d.b, s.b) - d.b) * a) >> 8));
	d.g = uint8_t(d.g + (((saturate_add(d.g, s.g) - d.g) * a) >> 8));
	d.r = uint8_t(d.r + (((saturate_add(d.r, s.r) - d.r) * a) >> 8));
}

// A + (((B - A) * k) >> 8).
inline uint8_t lerp(int a, int b, int k)
{
	return uint8_t(a + (((b - a) * k) >> 8));
}

inline int interpolation_factor(float t)
{
	return int(std::floor(t * 255.0f));
}

// Bilinear blend of the four samples around a source position: (x, y) is the top-left
// sample, w[] the weights of (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1). A sample counts
// only inside clip, weighted by its own alpha. Src gives colour(x, y) and alpha(x, y).
template <class Src>
inline void blend_bilinear(AlphaRGB& d, const Src& src, int x, int y, const int w[4], const Rect& clip)
{
	int sum_b = 0;
	int sum_g = 0;
	int sum_r = 0;
	const int db = d.b;
	const int dg = d.g;
	const int dr = d.r;
	for (int k = 0; k < 4; ++k) {
		const int sx = x + (k & 1);
		const int sy = y + (k >> 1);
		if (sx < clip.x1 || sx >= clip.x2 || sy < clip.y1 || sy >= clip.y2) {
			continue;
		}
		const long pos = long(sy) * src.width + sx;
		const int ew = w[k] * src.alpha(pos);
		const AlphaRGB& s = src.colour(pos);
		sum_b += (s.b - db) * ew;
		sum_g += (s.g - dg) * ew;
		sum_r += (s.r - dr) * ew;
	}
	d.b = uint8_t(db + (sum_b >> 16));
	d.g = uint8_t(dg + (sum_g >> 16));
	d.r = uint8_t(dr + (sum_r >> 16));
}

// The clip rectangle limited to the picture, so that no sample is read outside it.
inline Rect inside_picture(const Rect& clip, const Coord2D& size)
{
	return Rect(std::max(clip.x1, 0), std::max(clip.y1, 0), std::min(clip.x2, size.x), std::min(clip.y2, size.y));
}

inline float clamp_opacity(float alpha)
{
	// Also maps NaN to 0.
	return (alpha > 0) ? std::min(alpha, 1.0f) : 0.0f;
}

// Fractional-position routine over a clipped area (ClipperSubpix filled by clip_subpix).
template <class CS, class Src>
void blit_subpix_alpha(const CS& cs, const Src& src, RenderingBufferInterface& rb, const Rect& clip, float alpha)
{
	const int a = int(std::floor(clamp_opacity(alpha) * 256.0f));
	const int w11 = int(std::floor(cs.fx * cs.fy * float(a)));
	const int fya = int(std::floor(cs.fy * float(a)));
	const int fxa = int(std::floor(cs.fx * float(a)));
	const int w01 = fya - w11;
	const int w10 = fxa - w11;
	const int w00 = a - fxa - w01;
	const int w[4] = {w00, w10, w01, w11};
	AlphaRGB* dst_row = rb.get_data_ptr() + cs.dst_pos;
	for (int j = 0; j < cs.height; ++j) {
		for (int i = 0; i < cs.width; ++i) {
			blend_bilinear(dst_row[i], src, cs.ix + i, cs.iy + j, w, clip);
		}
		dst_row += cs.buf_width;
	}
}

// Weights of the rotation routine from the 8-bit fractions fx, fy and the opacity a.
inline void rotation_weights(int w[4], int fx, int fy, int a)
{
	const int q = (fy * a * fx) >> 16;
	const int fxa = (fx * a) >> 8;
	const int fya = (fy * a) >> 8;
	w[0] = a - fxa + q - fya;
	w[1] = fxa - q;
	w[2] = fya - q;
	w[3] = q;
}

// Rotated routine over a clipped destination range (ClipperRotation filled by clip_rotation).
template <class CR, class Src>
void blit_rotate_alpha(const CR& cr, const Src& src, RenderingBufferInterface& rb, const Rect& clip, float alpha)
{
	const int a = int(std::floor(double(256.0f * clamp_opacity(alpha)) + 0.5));
	const float c = cr.cos_a;
	const float s = cr.sin_a;
	AlphaRGB* dst = rb.get_data_ptr() + cr.dst_pos;
	for (int v = cr.y_beg; v < cr.y_end; ++v) {
		float sx = c * float(cr.x_beg) + cr.x - s * float(v);
		float sy = s * float(cr.x_beg) + cr.y + c * float(v);
		for (int u = cr.x_beg; u < cr.x_end; ++u, ++dst, sx += c, sy += s) {
			const float fix = std::floor(sx);
			const float fiy = std::floor(sy);
			// All four samples outside the clip: nothing to blend (and no huge value to convert).
			if (!(fix >= float(clip.x1 - 1) && fix < float(clip.x2) && fiy >= float(clip.y1 - 1)
			      && fiy < float(clip.y2))) {
				continue;
			}
			const int fx = int(std::floor((double(sx) - double(fix)) * 255.99));
			const int fy = int(std::floor((double(sy) - double(fiy)) * 255.99));
			int w[4];
			rotation_weights(w, fx, fy, a);
			blend_bilinear(*dst, src, int(fix), int(fiy), w, clip);
		}
		dst += cr.dst_skip;
	}
}

}  // namespace pic_ops
}  // namespace reviru
