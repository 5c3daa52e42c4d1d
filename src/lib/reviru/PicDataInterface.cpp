/*
 * Works out which pixels a drawing operation touches, and supplies default behaviour for the
 * drawing forms a picture class does not override. The *_subpix() entry points send whole
 * positions to the whole-pixel operations and the rest to the do_ forms. The clip functions turn
 * an area in picture coordinates into buffer offsets and sizes; their outputs are complete only
 * when they return true, so callers must test the result before touching pixels.
 */
#include "lib/reviru/PicDataInterface.h"

#include "lib/reviru/RenderingBufferInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace reviru {

namespace {

// Nearest integer, halves upwards.
double round_up_half(double v)
{
	// 2.5 gives 3 and -2.5 gives -2.
	return std::floor(v + 0.5);
}

// The tolerance is relative to the rounded value. It is finer than the spacing of single-precision
// numbers, so a float argument passes only when it is exactly whole; 0 passes because both sides
// are 0.
bool is_whole(double v)
{
	const double r = round_up_half(v);
	return std::fabs(r) * 1e-9 >= std::fabs(r - v);
}

}  // namespace

int PicDataInterface::blit_rotate(float, float, const Coord2D&, float, RenderingBufferInterface&, const Rect&) const
{
	return 0;
}

int PicDataInterface::blit_rotate_alpha(float, float, const Coord2D&, float, RenderingBufferInterface&, const Rect&,
                                        float) const
{
	return 0;
}

int PicDataInterface::do_blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                     const Rect& clip) const
{
	// Rounds down, not towards zero: -0.5 becomes -1, where a plain cast would give 0 and make
	// positions on either side of the origin snap differently.
	const int xi = int(std::floor(x));
	const int yi = int(std::floor(y));
	return blit(Rect(xi, yi, xi + size.x, yi + size.y), rb, clip);
}

int PicDataInterface::do_add_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                    const Rect& clip) const
{
	const int xi = int(std::floor(x));
	const int yi = int(std::floor(y));
	return add(Rect(xi, yi, xi + size.x, yi + size.y), rb, clip);
}

int PicDataInterface::do_multiply_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                         const Rect& clip) const
{
	const int xi = int(std::floor(x));
	const int yi = int(std::floor(y));
	return multiply(Rect(xi, yi, xi + size.x, yi + size.y), rb, clip);
}

int PicDataInterface::do_blit_subpix_alpha(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                           const Rect& clip, float) const
{
	// Goes back through blit_subpix(), so a whole position still uses blit() and a fractional one
	// reaches an overridden do_blit_subpix(). Such an override must not call this default, or the
	// two would recurse.
	return blit_subpix(x, y, size, rb, clip);
}

int PicDataInterface::blit_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                  const Rect& clip) const
{
	if (is_whole(x) && is_whole(y)) {
		const int xi = int(round_up_half(x));
		const int yi = int(round_up_half(y));
		return blit(Rect(xi, yi, xi + size.x, yi + size.y), rb, clip);
	}
	return do_blit_subpix(x, y, size, rb, clip);
}

int PicDataInterface::multiply_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                      const Rect& clip) const
{
	if (is_whole(x) && is_whole(y)) {
		const int xi = int(round_up_half(x));
		const int yi = int(round_up_half(y));
		return multiply(Rect(xi, yi, xi + size.x, yi + size.y), rb, clip);
	}
	return do_multiply_subpix(x, y, size, rb, clip);
}

int PicDataInterface::add_subpix(float x, float y, const Coord2D& size, RenderingBufferInterface& rb,
                                 const Rect& clip) const
{
	if (is_whole(x) && is_whole(y)) {
		const int xi = int(round_up_half(x));
		const int yi = int(round_up_half(y));
		return add(Rect(xi, yi, xi + size.x, yi + size.y), rb, clip);
	}
	return do_add_subpix(x, y, size, rb, clip);
}

bool PicDataInterface::clip(ClippingVar& cv) const
{
	// Besides buf_rect and clip, the picture and the buffer themselves bound the area, so
	// that a caller breaking either precondition cannot make a write leave the buffer.
	const int64_t x = std::max({int64_t(cv.buf_rect.x1), int64_t(cv.clip.x1), int64_t(0)});
	const int64_t y = std::max({int64_t(cv.buf_rect.y1), int64_t(cv.clip.y1), int64_t(0)});
	// The far bounds include the buffer's real size, placed at buf_rect's corner, in case buf_rect
	// is larger than the buffer. The sums are 64-bit so that extreme coordinates cannot overflow.
	const int64_t x2 = std::min({int64_t(cv.buf_rect.x2), int64_t(cv.clip.x2), int64_t(_size.x),
	                             int64_t(cv.buf_rect.x1) + cv.buf_width});
	const int64_t y2 = std::min({int64_t(cv.buf_rect.y2), int64_t(cv.clip.y2), int64_t(_size.y),
	                             int64_t(cv.buf_rect.y1) + cv.buf_height});
	const int64_t w = x2 - x;
	const int64_t h = y2 - y;
	if (w < 1 || h < 1) {
		return false;
	}
	cv.width = int(w);
	cv.height = int(h);
	// The source offset counts from the picture's corner, the buffer offset from buf_rect's. With
	// buf_rect.x1 = -20 and drawing from picture column 0, the source starts at column 0 and the
	// buffer at column 20.
	cv.src_pos = long(y * cv.pic_width + x);
	cv.dst_pos = long((x - cv.buf_rect.x1) + (y - cv.buf_rect.y1) * cv.buf_width);
	return true;
}

bool PicDataInterface::clip(ClippingVar& cv, const Rect& buf_rect, const RenderingBufferInterface& rb,
                            const Rect& clip_rect) const
{
	cv.buf_rect = buf_rect;
	cv.clip = clip_rect;
	cv.pic_width = _size.x;
	cv.buf_width = rb.get_size().x;
	cv.buf_height = rb.get_size().y;
	return clip(cv);
}

bool PicDataInterface::clip_subpix(ClipperSubpix& cs)
{
	const float x = cs.x;
	const float y = cs.y;
	const float x0 = std::max(x, float(cs.clip.x1));
	const float y0 = std::max(y, float(cs.clip.y1));
	const float xe = std::min(x + float(cs.size.x), float(cs.clip.x2));
	const float ye = std::min(y + float(cs.size.y), float(cs.clip.y2));
	// Whole buffer pixels to skip before the clip area begins; never negative, since x0 >= x. The
	// size is rounded up so that a partly covered last column counts: x = 2.5 with clip.x2 = 5
	// gives 3 columns.
	const float dx = std::floor(x0 - x);
	const float dy = std::floor(y0 - y);
	const float w = std::ceil(xe - x - dx);
	const float h = std::ceil(ye - y - dy);
	// Negated so that NaN positions are refused too.
	if (!(w >= 1 && h >= 1)) {
		return false;
	}
	// The area to cover bounds the drawing too: single-precision rounding of x + size.x
	// must not add a column beyond it (nor beyond the buffer).
	const int area_w = std::min(cs.size.x, cs.buf_width);
	const int area_h = std::min(cs.size.y, cs.buf_height);
	// Checked while still in floating point, so that the conversions to int below stay in range.
	if (!(dx < float(area_w) && dy < float(area_h))) {
		return false;
	}
	cs.dx = int(dx);
	cs.dy = int(dy);
	cs.width = int(std::min(w, float(area_w - cs.dx)));
	cs.height = int(std::min(h, float(area_h - cs.dy)));
	cs.xs = x + dx;
	cs.ys = y + dy;
	// x = -0.5 with clip.x1 = 0 gives dx = 0, ix = -1 and fx = 0.5: the first sample straddles the
	// picture's left edge, so the code that reads pixels must check its neighbours against the
	// clip.
	const float fix = std::floor(cs.xs);
	const float fiy = std::floor(cs.ys);
	cs.ix = int(fix);
	cs.iy = int(fiy);
	cs.fx = cs.xs - fix;
	cs.fy = cs.ys - fiy;
	cs.src_pos = long(cs.iy) * cs.pic_width + cs.ix;
	cs.dst_pos = long(cs.dy) * cs.buf_width + cs.dx;
	return true;
}

void PicDataInterface::clip_rot_limit_dest_coord(ClipperRotation::DestCoord& dc, float ddx, float ddy, float c, float s)
{
	// Turns an offset in the picture back by the angle, which gives the buffer position showing
	// that point.
	const float fu = std::floor(ddx * c + ddy * s);
	const float fv = std::floor(ddy * c - ddx * s);
	// Far-off corners only widen the range, which is bounded by the buffer afterwards.
	const int u = int(std::max(std::min(fu, 1.0e9f), -1.0e9f));
	const int v = int(std::max(std::min(fv, 1.0e9f), -1.0e9f));
	// The minimum is inclusive and the maximum exclusive, with a spare pixel on either side:
	// floors of 0 and 10 give the range -1 to 12.
	dc.min_x = std::min(dc.min_x, u - 1);
	dc.min_y = std::min(dc.min_y, v - 1);
	dc.max_x = std::max(dc.max_x, u + 2);
	dc.max_y = std::max(dc.max_y, v + 2);
}

bool PicDataInterface::clip_rotation(ClipperRotation& cr)
{
	ClipperRotation::DestCoord dc;
	const float px[2] = {float(cr.clip.x1), float(cr.clip.x2)};
	const float py[2] = {float(cr.clip.y1), float(cr.clip.y2)};
	// Bit 0 of corner picks the x side and bit 1 the y side. A rotation keeps straight edges
	// straight, so the four corners are enough to bound the whole clip area.
	for (int corner = 0; corner < 4; ++corner) {
		const float ddx = px[corner & 1] - cr.x;
		const float ddy = py[corner >> 1] - cr.y;
		clip_rot_limit_dest_coord(dc, ddx, ddy, cr.cos_a, cr.sin_a);
	}
	cr.x_beg = std::max(dc.min_x, 0);
	cr.x_end = std::min(dc.max_x, cr.buf_width);
	cr.y_beg = std::max(dc.min_y, 0);
	cr.y_end = std::min(dc.max_y, cr.buf_height);
	// The range is a bounding box, so it can hold buffer pixels that fall outside the clip area
	// once rotated; the drawing loop has to test each one.
	if (cr.y_end <= cr.y_beg || cr.x_end <= cr.x_beg) {
		return false;
	}
	cr.dst_pos = long(cr.y_beg) * cr.buf_width + cr.x_beg;
	// With a buffer 100 wide and columns 10 to 30, the skip is 80.
	cr.dst_skip = long(cr.buf_width) - (cr.x_end - cr.x_beg);
	return true;
}

}  // namespace reviru
