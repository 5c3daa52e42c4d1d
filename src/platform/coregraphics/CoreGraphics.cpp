/*
 * Software 2D drawing into a 32-bit pixel buffer that the caller owns. Shapes, text and pictures
 * arrive in user space, go through the current matrix to device space with y up, and are turned
 * into rows counted from the top. Fills, strokes, pictures and glyphs then meet in
 * CGContext::blend, which applies the clip and the global alpha; clearing writes its zero bytes
 * directly. Drawing also widens a damage rectangle, which a flush passes to an optional hook and
 * resets. Contexts, images, data providers and colour spaces are reference counted and start at
 * one. Paths build up between calls and are used up by the stroke or fill that draws them.
 */
#include "platform/coregraphics/CoreGraphics.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// One glyph of the built-in table, measured in pixels at size 12. The left and top fields place
// the bitmap relative to the pen and the baseline, with top counted upwards. The offset is where
// its coverage bytes start in kGlyphBits, one byte per pixel and width bytes per row. The table
// included below uses this type, so the order matters.
struct GlyphInfo {
	int code;
	int advance;
	int left;
	int top;
	unsigned width;
	unsigned rows;
	size_t offset;
};

#include "platform/coregraphics/GlyphTable.inc"

// Control characters give null, and callers skip them without moving the pen. The rest index from
// the space, so 'A' (65) is entry 33. There is no upper check: the table must have 224 entries to
// cover bytes 32 to 255.
const GlyphInfo* glyph_of(unsigned char c)
{
	if (c < 32) return nullptr;
	return &kGlyphs[c - 32];
}

unsigned char to_byte(CGFloat v)
{
	// Written as a negated test so that NaN also becomes 0. Values between the limits round to
	// nearest: 0.5 gives 127.5, stored as 128.
	if (!(v > 0)) return 0;
	if (v >= 1) return 255;
	return static_cast<unsigned char>(std::lround(v * 255.0));
}

// Pixel boundary of an edge in device space: halves go up, so a 1-unit line centred on a whole
// coordinate covers exactly one pixel on either side of zero.
int edge(double v)
{
	// 0.5 goes to 1 and -0.5 to 0, so a line from -0.5 to 0.5 covers pixel 0 alone. Clamping to a
	// quarter of the int range leaves room for the later subtractions, such as height - edge(y) or
	// x1 - x0, without overflow.
	const double r = std::floor(v + 0.5);
	if (r < INT_MIN / 4) return INT_MIN / 4;
	if (r > INT_MAX / 4) return INT_MAX / 4;
	return int(r);
}

// Byte positions of the components in one 32-bit pixel; alpha -1 when the pixel has none.
struct Layout {
	int r, g, b, a;
};

// Finds the byte positions for a bitmap format, or returns false and leaves l alone when the
// format is not handled. Premultiplied and straight alpha share a layout because it records
// positions and nothing else.
bool layout_of(CGBitmapInfo info, Layout& l)
{
	const CGBitmapInfo alpha = info & kCGBitmapAlphaInfoMask;
	const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
	if (order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big) {
		switch (alpha) {
		case kCGImageAlphaLast:
		case kCGImageAlphaPremultipliedLast: l = Layout{0, 1, 2, 3}; return true;
		case kCGImageAlphaNoneSkipLast: l = Layout{0, 1, 2, -1}; return true;
		case kCGImageAlphaNoneSkipFirst: l = Layout{1, 2, 3, -1}; return true;
		case kCGImageAlphaFirst:
		case kCGImageAlphaPremultipliedFirst: l = Layout{1, 2, 3, 0}; return true;
		default: return false;
		}
	}
	// Little-endian order reverses the four bytes of the pixel. Alpha-first is A, R, G, B in big
	// order, so here it lies in memory as B, G, R, A: red at 2, blue at 0, alpha at 3.
	if (order == kCGBitmapByteOrder32Little) {
		switch (alpha) {
		case kCGImageAlphaNoneSkipFirst: l = Layout{2, 1, 0, -1}; return true;
		case kCGImageAlphaFirst:
		case kCGImageAlphaPremultipliedFirst: l = Layout{2, 1, 0, 3}; return true;
		case kCGImageAlphaNoneSkipLast: l = Layout{3, 2, 1, -1}; return true;
		case kCGImageAlphaLast:
		case kCGImageAlphaPremultipliedLast: l = Layout{3, 2, 1, 0}; return true;
		default: return false;
		}
	}
	return false;
}

// A rectangle of device pixels: columns x0 to x1, rows y0 to y1 from the top, ends excluded.
struct PixRect {
	int x0, y0, x1, y1;
	// Inverted rectangles count as empty too. That lets intersect return crossed edges for
	// rectangles that do not meet, and lets INT_MAX/INT_MIN serve as the start value when bounds
	// are collected.
	bool empty() const { return x1 <= x0 || y1 <= y0; }
	PixRect intersect(const PixRect& o) const
	{
		return PixRect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
	}
};

// Points are row vectors: x' = a*x + c*y + tx and y' = b*x + d*y + ty. The order of factors in
// CGAffineTransformConcat depends on this convention.
CGPoint apply(const CGAffineTransform& t, double x, double y)
{
	return CGPoint{t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty};
}

}  // namespace

const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};
// Null is marked by the infinite origin, not by the zero size. CGRectZero is a real rectangle at
// the origin that is merely empty, and a union with it still reaches to (0, 0).
const CGRect CGRectNull = {{INFINITY, INFINITY}, {0, 0}};
const CGRect CGRectZero = {{0, 0}, {0, 0}};

// Turns negative sizes into positive ones over the same area: x 10 with width -4 becomes x 6 with
// width 4. The helpers below call it first so that they can treat the origin as the minimum
// corner.
CGRect CGRectStandardize(CGRect r)
{
	if (r.size.width < 0) {
		r.origin.x += r.size.width;
		r.size.width = -r.size.width;
	}
	if (r.size.height < 0) {
		r.origin.y += r.size.height;
		r.size.height = -r.size.height;
	}
	return r;
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r)
{
	r = CGRectStandardize(r);
	return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(CGRect r)
{
	r = CGRectStandardize(r);
	return r.origin.y + r.size.height;
}
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }
bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

bool CGRectEqualToRect(CGRect a, CGRect b)
{
	a = CGRectStandardize(a);
	b = CGRectStandardize(b);
	return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
	       && a.size.height == b.size.height;
}

// The minimum edges belong to the rectangle and the maximum edges do not, so a point on the border
// shared by two adjacent rectangles is in just one of them.
bool CGRectContainsPoint(CGRect r, CGPoint p)
{
	if (CGRectIsNull(r)) return false;
	r = CGRectStandardize(r);
	return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y
	       && p.y < r.origin.y + r.size.height;
}

CGRect CGRectIntersection(CGRect a, CGRect b)
{
	if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
	a = CGRectStandardize(a);
	b = CGRectStandardize(b);
	const double x0 = std::max(a.origin.x, b.origin.x);
	const double y0 = std::max(a.origin.y, b.origin.y);
	const double x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
	const double y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
	// Rectangles that merely touch give an empty result, not a null one: 0 to 10 against 10 to 20
	// is a rectangle at 10 with width 0. A gap between them gives null.
	if (x1 < x0 || y1 < y0) return CGRectNull;
	return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

// A null rectangle is the neutral element, so a union can be built up starting from CGRectNull.
CGRect CGRectUnion(CGRect a, CGRect b)
{
	if (CGRectIsNull(a)) return CGRectStandardize(b);
	if (CGRectIsNull(b)) return CGRectStandardize(a);
	a = CGRectStandardize(a);
	b = CGRectStandardize(b);
	const double x0 = std::min(a.origin.x, b.origin.x);
	const double y0 = std::min(a.origin.y, b.origin.y);
	const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
	const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
	return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty)
{
	return CGAffineTransform{a, b, c, d, tx, ty};
}

// The result applies t1 first and t2 second. With t1 scaling by 2 and t2 moving by 10, x = 3
// becomes 6 and then 16; swapping the arguments would give 26.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
	return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,
	                         t1.a * t2.b + t1.b * t2.d,
	                         t1.c * t2.a + t1.d * t2.c,
	                         t1.c * t2.b + t1.d * t2.d,
	                         t1.tx * t2.a + t1.ty * t2.c + t2.tx,
	                         t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) { return apply(t, p.x, p.y); }

// Carries no colour data: drawing works on device RGB bytes, and the functions that take a colour
// space ignore it. It exists so that callers can retain and release it.
struct CGColorSpace {
	std::atomic<int> refs{1};
};

// A drawing target. The pixels belong to the caller and must outlive the context, which does not
// free them.
struct CGContext {
	// The part that save and restore copy. The path and the text matrix sit outside it, so
	// restoring a state leaves the current path and text position as they are.
	struct GState {
		CGAffineTransform ctm = CGAffineTransformIdentity;
		PixRect clip{0, 0, 0, 0};
		unsigned char fill[4] = {0, 0, 0, 255};
		unsigned char stroke[4] = {0, 0, 0, 255};
		CGFloat alpha = 1;
		CGFloat line_width = 1;
		CGFloat font_size = 12;
		bool antialias = true;
		CGTextDrawingMode text_mode = kCGTextFill;
	};
	struct SubPath {
		// The matrix is applied when the path is stroked or filled, so a matrix change after
		// adding points still affects them.
		std::vector<CGPoint> points;  // user space
		bool closed = false;
	};

	std::atomic<int> refs{1};
	unsigned char* pixels = nullptr;
	int width = 0;
	int height = 0;
	size_t stride = 0;
	Layout layout{0, 1, 2, 3};
	GState gs;
	std::vector<GState> saved;
	CGAffineTransform text_matrix = CGAffineTransformIdentity;
	std::vector<SubPath> path;
	// Pixels changed since the last flush, with rows from the top. It starts inverted, so the
	// first min and max take over the new rectangle whole.
	PixRect damage{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	standin::cg::FlushHook flush_hook = nullptr;
	void* flush_data = nullptr;

	void note_damage(const PixRect& r)
	{
		// An empty rectangle still has coordinates: {0, 0, 0, 0} would stretch the damage to the
		// top left corner.
		if (r.empty()) return;
		damage.x0 = std::min(damage.x0, r.x0);
		damage.y0 = std::min(damage.y0, r.y0);
		damage.x1 = std::max(damage.x1, r.x1);
		damage.y1 = std::max(damage.y1, r.y1);
	}

	// The hook runs before the reset, so anything it draws into this same context is dropped from
	// the damage. Without a hook the damage is discarded as well.
	void flush()
	{
		if (flush_hook != nullptr && !damage.empty()) flush_hook(flush_data, damage.x0, damage.y0, damage.x1, damage.y1);
		damage = PixRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	}

	// Source-over blending of colour src with coverage cov (0..255) at pixel (x, row); only
	// inside the clip.
	void blend(int x, int row, const unsigned char src[4], unsigned cov)
	{
		const PixRect& c = gs.clip;
		if (x < c.x0 || row < c.y0 || x >= c.x1 || row >= c.y1 || cov == 0) return;
		unsigned char* p = pixels + size_t(row) * stride + size_t(x) * 4;
		// The effective alpha is the colour's alpha times the coverage, then times the global
		// alpha when that is below 1. A pixel left with 0 is not touched.
		unsigned a = src[3] * cov / 255;
		if (gs.alpha < 1) a = unsigned(std::lround(a * std::max(0.0, gs.alpha)));
		if (a == 0) return;
		// A format without alpha counts as an opaque destination, which keeps out_a at 255.
		const unsigned da = layout.a >= 0 ? p[layout.a] : 255;
		const unsigned out_a = a + da * (255 - a) / 255;
		const int off[3] = {layout.r, layout.g, layout.b};
		for (int k = 0; k < 3; ++k) {
			// The colour is divided by the resulting alpha, so channels are stored unmultiplied.
			// For 200 at alpha 128 over an opaque 100: out_a is 128 + 127 = 255, num is 25600 +
			// 12700 = 38300, and the channel becomes 150. The sums stay far below the unsigned
			// limit.
			const unsigned num = src[k] * a + p[off[k]] * da * (255 - a) / 255;
			p[off[k]] = static_cast<unsigned char>(out_a > 0 ? num / out_a : 0);
		}
		if (layout.a >= 0) p[layout.a] = static_cast<unsigned char>(out_a);
	}

	// The device pixels a user-space rectangle covers (its bounds when the matrix rotates).
	PixRect device_rect(CGRect r) const
	{
		r = CGRectStandardize(r);
		// All four corners are transformed because a rotation or mirroring can make any of them
		// the extreme one.
		const CGPoint q[4] = {apply(gs.ctm, r.origin.x, r.origin.y),
		                      apply(gs.ctm, r.origin.x + r.size.width, r.origin.y),
		                      apply(gs.ctm, r.origin.x, r.origin.y + r.size.height),
		                      apply(gs.ctm, r.origin.x + r.size.width, r.origin.y + r.size.height)};
		double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
		for (const CGPoint& p : q) {
			x0 = std::min(x0, p.x);
			x1 = std::max(x1, p.x);
			y0 = std::min(y0, p.y);
			y1 = std::max(y1, p.y);
		}
		// Device y grows upwards and rows grow downwards, so the maximum y gives the first row. In
		// a bitmap 100 high, y 10 to 30 becomes rows 70 to 90, end excluded.
		return PixRect{edge(x0), height - edge(y1), edge(x1), height - edge(y0)};
	}

	void fill_pixels(const PixRect& r, const unsigned char colour[4])
	{
		// Clipping first keeps the loop within the bitmap however large the rectangle is, and
		// reports as damage just the pixels that could change.
		const PixRect span = r.intersect(gs.clip);
		if (span.empty()) return;
		for (int row = span.y0; row < span.y1; ++row)
			for (int x = span.x0; x < span.x1; ++x) blend(x, row, colour, 255);
		note_damage(span);
	}

	// Non-zero winding fill of device-space polygons, sampled at pixel centres.
	void fill_polygons(const std::vector<std::vector<CGPoint>>& polys, const unsigned char colour[4])
	{
		double ymin = INFINITY, ymax = -INFINITY;
		for (const auto& poly : polys)
			for (const CGPoint& p : poly) {
				ymin = std::min(ymin, p.y);
				ymax = std::max(ymax, p.y);
			}
		// Also true when there are no points at all, since the bounds are then still infinite and
		// inverted.
		if (!(ymin < ymax)) return;
		const int row0 = std::max(gs.clip.y0, height - int(std::ceil(ymax)));
		const int row1 = std::min(gs.clip.y1, height - int(std::floor(ymin)) + 1);
		PixRect touched{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
		std::vector<std::pair<double, int>> xs;
		for (int row = row0; row < row1; ++row) {
			const double y = height - row - 0.5;  // the centre of the row, in device y-up space
			xs.clear();
			for (const auto& poly : polys) {
				const size_t n = poly.size();
				for (size_t i = 0; i < n; ++i) {
					const CGPoint& a = poly[i];
					// The last point is joined to the first, so an open outline is filled as if it
					// were closed.
					const CGPoint& b = poly[(i + 1) % n];
					// One end of the edge is included and the other is not, so a scan line through
					// a vertex where the outline passes on counts one crossing, not two.
					// Horizontal edges never match, which also keeps the division below from
					// having a zero divisor.
					if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
						const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
						xs.emplace_back(x, b.y > a.y ? 1 : -1);
					}
				}
			}
			std::sort(xs.begin(), xs.end());
			int winding = 0;
			// Between two neighbouring crossings the winding is constant, and the span is filled
			// when it is not zero. Spans on a row do not overlap, so a translucent colour is
			// blended once per pixel even where polygons overlap.
			for (size_t i = 0; i + 1 < xs.size(); ++i) {
				winding += xs[i].second;
				if (winding == 0) continue;
				// Pixels whose centre x + 0.5 lies in [xs[i], xs[i + 1]).
				const int x0 = std::max(gs.clip.x0, int(std::ceil(xs[i].first - 0.5)));
				// Both ends use the same rounding, so adjoining spans neither overlap nor leave a
				// gap. Crossings at 2.3 and 5.6 give pixels 2 to 5, whose centres run from 2.5 to
				// 5.5.
				const int x1 = std::min(gs.clip.x1, int(std::ceil(xs[i + 1].first - 0.5)));
				for (int x = x0; x < x1; ++x) blend(x, row, colour, 255);
				if (x0 < x1) {
					touched.x0 = std::min(touched.x0, x0);
					touched.x1 = std::max(touched.x1, x1);
					touched.y0 = std::min(touched.y0, row);
					touched.y1 = std::max(touched.y1, row + 1);
				}
			}
		}
		note_damage(touched);
	}

	// One stroked segment: a rectangle when it is axis-aligned in device space, else a quad.
	void stroke_segment(CGPoint a, CGPoint b, CGFloat width_user, bool square_cap)
	{
		const double dx = b.x - a.x;
		const double dy = b.y - a.y;
		const double len = std::sqrt(dx * dx + dy * dy);
		const double hw = width_user / 2;
		// A zero-length segment draws nothing with flat ends. With square ends it becomes a square
		// of the line width, and the direction then defaults to the x axis.
		if (len == 0 && !square_cap) return;
		const double ux = len > 0 ? dx / len : 1;
		const double uy = len > 0 ? dy / len : 0;
		// Square ends lengthen the segment by half the width at both ends.
		const double ext = square_cap ? hw : 0;
		const CGPoint p0{a.x - ux * ext, a.y - uy * ext};
		const CGPoint p1{b.x + ux * ext, b.y + uy * ext};
		// The normal scaled to half the width. The offset is made in user space, before the
		// matrix, so line width scales with the drawing.
		const double nx = -uy * hw;
		const double ny = ux * hw;
		std::vector<CGPoint> quad = {apply(gs.ctm, p0.x + nx, p0.y + ny), apply(gs.ctm, p1.x + nx, p1.y + ny),
		                             apply(gs.ctm, p1.x - nx, p1.y - ny), apply(gs.ctm, p0.x - nx, p0.y - ny)};
		// Tests after the transform, so quarter turns also count as aligned. Aligned lines go
		// through edge() for whole-pixel widths: a width of 1 centred on y = 5 spans 4.5 to 5.5,
		// which rounds to 5 and 6, exactly one row.
		const bool axis_x = std::fabs(quad[0].y - quad[1].y) < 1e-9 && std::fabs(quad[1].x - quad[2].x) < 1e-9;
		const bool axis_y = std::fabs(quad[0].x - quad[1].x) < 1e-9 && std::fabs(quad[1].y - quad[2].y) < 1e-9;
		if (axis_x || axis_y) {
			double x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
			for (const CGPoint& p : quad) {
				x0 = std::min(x0, p.x);
				x1 = std::max(x1, p.x);
				y0 = std::min(y0, p.y);
				y1 = std::max(y1, p.y);
			}
			fill_pixels(PixRect{edge(x0), height - edge(y1), edge(x1), height - edge(y0)}, stroke_colour());
		} else {
			fill_polygons({quad}, stroke_colour());
		}
	}

	const unsigned char* stroke_colour() const { return gs.stroke; }
};

// Caller memory plus the callback that gives it back. The bytes are not copied, so they must stay
// valid until the last release.
struct CGDataProvider {
	std::atomic<int> refs{1};
	void* info;
	const unsigned char* data;
	size_t size;
	CGDataProviderReleaseDataCallback release;
};

// Pixels come from one of two places: decoded into owned, or borrowed from a provider that the
// image retains. Either way data points at the first row, and drawing reads through it alone.
struct CGImage {
	std::atomic<int> refs{1};
	int width = 0;
	int height = 0;
	size_t stride = 0;
	Layout layout{0, 1, 2, 3};
	std::vector<unsigned char> owned;  // decoded pictures
	CGDataProviderRef provider = nullptr;  // raw pixels: kept, not copied
	const unsigned char* data = nullptr;
};

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new CGColorSpace; }

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
	if (space != nullptr) space->refs.fetch_add(1);
	return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
	// fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
	// The other release functions use the same test.
	if (space != nullptr && space->refs.fetch_sub(1) == 1) delete space;
}

// Wraps the caller's buffer without clearing it. Returns null for null data, a side of 0 or above
// 32768, components other than 8 bits, a row too short for width * 4 bytes, or a format layout_of
// rejects. The clip starts as the whole bitmap and the matrix as identity, with the origin at the
// bottom left.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef, CGBitmapInfo bitmapInfo)
{
	Layout layout;
	if (data == nullptr || width == 0 || height == 0 || width > 32768 || height > 32768 || bitsPerComponent != 8
	    || bytesPerRow < width * 4 || !layout_of(bitmapInfo, layout))
		return nullptr;
	auto* c = new CGContext;
	c->pixels = static_cast<unsigned char*>(data);
	c->width = int(width);
	c->height = int(height);
	c->stride = bytesPerRow;
	c->layout = layout;
	c->gs.clip = PixRect{0, 0, int(width), int(height)};
	return c;
}

size_t CGBitmapContextGetWidth(CGContextRef c) { return c == nullptr ? 0 : size_t(c->width); }
size_t CGBitmapContextGetHeight(CGContextRef c) { return c == nullptr ? 0 : size_t(c->height); }
void* CGBitmapContextGetData(CGContextRef c) { return c == nullptr ? nullptr : c->pixels; }

CGContextRef CGContextRetain(CGContextRef c)
{
	if (c != nullptr) c->refs.fetch_add(1);
	return c;
}

void CGContextRelease(CGContextRef c)
{
	if (c == nullptr || c->refs.fetch_sub(1) != 1) return;
	// The last release reports outstanding damage, so the hook and its data must still be valid at
	// this point.
	c->flush();
	delete c;
}

void CGContextFlush(CGContextRef c)
{
	if (c != nullptr) c->flush();
}

void CGContextSynchronize(CGContextRef c) { CGContextFlush(c); }

void CGContextSaveGState(CGContextRef c)
{
	if (c != nullptr) c->saved.push_back(c->gs);
}

void CGContextRestoreGState(CGContextRef c)
{
	// A restore without a matching save is ignored.
	if (c == nullptr || c->saved.empty()) return;
	c->gs = c->saved.back();
	c->saved.pop_back();
}

CGAffineTransform CGContextGetCTM(CGContextRef c) { return c == nullptr ? CGAffineTransformIdentity : c->gs.ctm; }

void CGContextConcatCTM(CGContextRef c, CGAffineTransform t)
{
	// The new transform goes in front of the existing one, so the latest call acts first on
	// points. Translating by 10 and then scaling by 2 takes x = 3 to 6 and then to 16.
	if (c != nullptr) c->gs.ctm = CGAffineTransformConcat(t, c->gs.ctm);
}

void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy)
{
	CGContextConcatCTM(c, CGAffineTransform{sx, 0, 0, sy, 0, 0});
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty)
{
	CGContextConcatCTM(c, CGAffineTransform{1, 0, 0, 1, tx, ty});
}

void CGContextClipToRect(CGContextRef c, CGRect rect)
{
	if (c == nullptr) return;
	// The clip can only shrink here; a restore or set_base_state widens it again. It is kept in
	// device pixels, so later matrix changes do not move it.
	c->gs.clip = c->gs.clip.intersect(c->device_rect(rect));
	if (c->gs.clip.empty()) c->gs.clip = PixRect{0, 0, 0, 0};
}

CGRect CGContextGetClipBoundingBox(CGContextRef c)
{
	if (c == nullptr || c->gs.clip.empty()) return CGRectNull;
	// Back from device pixels to user space through the inverse matrix (axis-aligned matrices).
	const CGAffineTransform& t = c->gs.ctm;
	const double det = t.a * t.d - t.b * t.c;
	// A matrix that flattens the plane has no inverse, so no user-space box can be given.
	if (det == 0) return CGRectNull;
	const CGAffineTransform inv{t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
	                            (t.b * t.tx - t.a * t.ty) / det};
	// Rows are turned back into y-up device coordinates before the inverse is applied. With a
	// scale of 2 and a height of 100, rows 0 to 50 are device y 50 to 100 and user y 25 to 50. A
	// mirroring matrix swaps the corners, which the standardizing below undoes.
	const CGPoint p0 = apply(inv, c->gs.clip.x0, c->height - c->gs.clip.y1);
	const CGPoint p1 = apply(inv, c->gs.clip.x1, c->height - c->gs.clip.y0);
	return CGRectStandardize(CGRectMake(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y));
}

void CGContextSetAlpha(CGContextRef c, CGFloat alpha)
{
	if (c != nullptr) c->gs.alpha = std::min(1.0, std::max(0.0, alpha));
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
	if (c == nullptr) return;
	c->gs.fill[0] = to_byte(r);
	c->gs.fill[1] = to_byte(g);
	c->gs.fill[2] = to_byte(b);
	c->gs.fill[3] = to_byte(a);
}

void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
	if (c == nullptr) return;
	c->gs.stroke[0] = to_byte(r);
	c->gs.stroke[1] = to_byte(g);
	c->gs.stroke[2] = to_byte(b);
	c->gs.stroke[3] = to_byte(a);
}

void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) { CGContextSetRGBFillColor(c, gray, gray, gray, a); }
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a)
{
	CGContextSetRGBStrokeColor(c, gray, gray, gray, a);
}

void CGContextSetLineWidth(CGContextRef c, CGFloat width)
{
	// A negative or NaN width is ignored and the previous one stays.
	if (c != nullptr && width >= 0) c->gs.line_width = width;
}

void CGContextSetLineCap(CGContextRef, CGLineCap) {}

void CGContextFillRect(CGContextRef c, CGRect rect)
{
	if (c == nullptr || CGRectIsNull(rect)) return;
	c->fill_pixels(c->device_rect(rect), c->gs.fill);
}

void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width)
{
	if (c == nullptr || CGRectIsNull(rect)) return;
	rect = CGRectStandardize(rect);
	const double x0 = rect.origin.x, y0 = rect.origin.y;
	const double x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
	// Square ends on the sides, so the corners are covered once and completely.
	c->stroke_segment(CGPoint{x0, y0}, CGPoint{x1, y0}, width, true);
	c->stroke_segment(CGPoint{x0, y1}, CGPoint{x1, y1}, width, true);
	// The upright sides stop half a width short of the corners that the square ends already cover,
	// so a translucent stroke is not blended twice there. For a side from 0 to 10 and width 2, the
	// horizontal lines cover y -1 to 1 and 9 to 11, and the uprights run from 1 to 9.
	c->stroke_segment(CGPoint{x0, y0 + width / 2}, CGPoint{x0, y1 - width / 2}, width, false);
	c->stroke_segment(CGPoint{x1, y0 + width / 2}, CGPoint{x1, y1 - width / 2}, width, false);
}

void CGContextStrokeRect(CGContextRef c, CGRect rect)
{
	if (c != nullptr) CGContextStrokeRectWithWidth(c, rect, c->gs.line_width);
}

// Sets the bytes to zero directly instead of blending, so the global alpha has no effect. With an
// alpha channel the result is transparent, without one it is black.
void CGContextClearRect(CGContextRef c, CGRect rect)
{
	if (c == nullptr || CGRectIsNull(rect)) return;
	const PixRect span = c->device_rect(rect).intersect(c->gs.clip);
	if (span.empty()) return;
	for (int row = span.y0; row < span.y1; ++row) std::memset(c->pixels + size_t(row) * c->stride + size_t(span.x0) * 4, 0, size_t(span.x1 - span.x0) * 4);
	c->note_damage(span);
}

void CGContextBeginPath(CGContextRef c)
{
	if (c != nullptr) c->path.clear();
}

// Starts a new subpath. A move alone already makes the path non-empty, though a single point draws
// nothing when stroked or filled.
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y)
{
	if (c == nullptr) return;
	c->path.emplace_back();
	c->path.back().points.push_back(CGPoint{x, y});
}

void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y)
{
	if (c == nullptr) return;
	if (c->path.empty() || c->path.back().closed) {
		// Without a current point the line starts where it ends, as a move would.
		c->path.emplace_back();
	}
	c->path.back().points.push_back(CGPoint{x, y});
}

void CGContextAddRect(CGContextRef c, CGRect r)
{
	if (c == nullptr) return;
	// Standardizing makes rectangles wind the same way whatever the sign of their sizes, so
	// overlapping ones add up in a fill instead of cancelling.
	r = CGRectStandardize(r);
	CGContextMoveToPoint(c, r.origin.x, r.origin.y);
	CGContextAddLineToPoint(c, r.origin.x + r.size.width, r.origin.y);
	CGContextAddLineToPoint(c, r.origin.x + r.size.width, r.origin.y + r.size.height);
	CGContextAddLineToPoint(c, r.origin.x, r.origin.y + r.size.height);
	CGContextClosePath(c);
}

void CGContextClosePath(CGContextRef c)
{
	// Sets a flag and adds no point: the closing edge is drawn by CGContextStrokePath, and a later
	// line begins a new subpath.
	if (c != nullptr && !c->path.empty()) c->path.back().closed = true;
}

bool CGContextIsPathEmpty(CGContextRef c) { return c == nullptr || c->path.empty(); }

void CGContextStrokePath(CGContextRef c)
{
	if (c == nullptr) return;
	for (const auto& sp : c->path) {
		const auto& p = sp.points;
		for (size_t i = 0; i + 1 < p.size(); ++i) c->stroke_segment(p[i], p[i + 1], c->gs.line_width, false);
		// With two points the closing edge would run back over the line just drawn and blend it a
		// second time.
		if (sp.closed && p.size() > 2) c->stroke_segment(p.back(), p.front(), c->gs.line_width, false);
	}
	c->path.clear();
}

void CGContextFillPath(CGContextRef c)
{
	if (c == nullptr) return;
	std::vector<std::vector<CGPoint>> polys;
	for (const auto& sp : c->path) {
		// Fewer than three points enclose no area.
		if (sp.points.size() < 3) continue;
		std::vector<CGPoint> d;
		for (const CGPoint& p : sp.points) d.push_back(apply(c->gs.ctm, p.x, p.y));
		polys.push_back(std::move(d));
	}
	// The polygons are transformed copies, so the path can be cleared before filling. It is
	// cleared even when nothing gets drawn.
	c->path.clear();
	if (!polys.empty()) c->fill_polygons(polys, c->gs.fill);
}

// Scales the picture to the rectangle by taking one source pixel for each device pixel, without
// smoothing. The source alpha is respected, and row 0 of the picture is its top.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
	if (c == nullptr || image == nullptr || image->width <= 0 || image->height <= 0 || CGRectIsNull(rect)) return;
	const PixRect dst = c->device_rect(rect);
	const int w = dst.x1 - dst.x0;
	const int h = dst.y1 - dst.y0;
	if (w <= 0 || h <= 0) return;
	// Where the rectangle's top (maximum y) and left end up decide the picture's orientation.
	const CGRect r = CGRectStandardize(rect);
	const CGPoint top_left = apply(c->gs.ctm, r.origin.x, r.origin.y + r.size.height);
	const CGPoint bottom_right = apply(c->gs.ctm, r.origin.x + r.size.width, r.origin.y);
	const bool flip_y = top_left.y < bottom_right.y;
	const bool flip_x = top_left.x > bottom_right.x;
	// The clipped span bounds the loops, while the source position is still worked out from the
	// unclipped dst. Clipping therefore cuts the picture without shifting or rescaling it.
	const PixRect span = dst.intersect(c->gs.clip);
	if (span.empty()) return;
	const Layout& l = image->layout;
	for (int row = span.y0; row < span.y1; ++row) {
		const int dy = flip_y ? (dst.y1 - 1 - row) : (row - dst.y0);
		// The 64-bit product avoids overflow with large rectangles. Since dy is below h, the
		// result stays below the image height: row 5 of 8 in a picture 4 high reads source row 2.
		const int sy = int((int64_t(dy) * image->height) / h);
		const unsigned char* src_row = image->data + size_t(sy) * image->stride;
		for (int x = span.x0; x < span.x1; ++x) {
			const int dx = flip_x ? (dst.x1 - 1 - x) : (x - dst.x0);
			const int sx = int((int64_t(dx) * image->width) / w);
			const unsigned char* s = src_row + size_t(sx) * 4;
			const unsigned char px[4] = {s[l.r], s[l.g], s[l.b], static_cast<unsigned char>(l.a >= 0 ? s[l.a] : 255)};
			c->blend(x, row, px, 255);
		}
	}
	c->note_damage(span);
}

// The font name and encoding are ignored: there is one built-in glyph table, and just the size has
// an effect.
void CGContextSelectFont(CGContextRef c, const char*, CGFloat size, CGTextEncoding)
{
	if (c != nullptr && size > 0) c->gs.font_size = size;
}

void CGContextSetFontSize(CGContextRef c, CGFloat size)
{
	if (c != nullptr && size > 0) c->gs.font_size = size;
}

void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode)
{
	if (c != nullptr) c->gs.text_mode = mode;
}

void CGContextSetShouldAntialias(CGContextRef c, bool antialias)
{
	if (c != nullptr) c->gs.antialias = antialias;
}

void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t)
{
	if (c != nullptr) c->text_matrix = t;
}

CGAffineTransform CGContextGetTextMatrix(CGContextRef c)
{
	return c == nullptr ? CGAffineTransformIdentity : c->text_matrix;
}

void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y)
{
	if (c == nullptr) return;
	c->text_matrix.tx = x;
	c->text_matrix.ty = y;
}

CGPoint CGContextGetTextPosition(CGContextRef c)
{
	return c == nullptr ? CGPoint{0, 0} : CGPoint{c->text_matrix.tx, c->text_matrix.ty};
}

// Draws bytes through the glyph table from the current text position, and leaves that position
// after the last advance so that the next call continues the line. Invisible mode skips the
// drawing but still moves the pen.
void CGContextShowText(CGContextRef c, const char* string, size_t length)
{
	if (c == nullptr || string == nullptr) return;
	// The table is made for size 12, so a font size of 18 scales bitmaps and advances by 1.5.
	const double scale = c->gs.font_size / 12.0;
	const double y = c->text_matrix.ty;
	double pen = c->text_matrix.tx;
	const bool draw = c->gs.text_mode != kCGTextInvisible;
	// Glyph bitmaps are placed in device space; a matrix with a negative y scale mirrors them
	// about the baseline, as a flipped context does on the Mac.
	const CGAffineTransform& t = c->gs.ctm;
	// Bitmap sizes use the matrix scale without its sign, as mirroring is handled separately. The
	// pen advances in user space and so uses scale alone; apply() adds the matrix.
	const double hs = scale * std::fabs(t.a);
	const double vs = scale * std::fabs(t.d);
	const bool flipped = t.d < 0;
	PixRect touched{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	for (size_t i = 0; i < length; ++i) {
		const GlyphInfo* g = glyph_of(static_cast<unsigned char>(string[i]));
		if (g == nullptr) continue;
		if (draw && g->width > 0 && g->rows > 0) {
			const CGPoint o = apply(t, pen, y);
			const int baseline = c->height - int(std::lround(o.y));
			const int gw = int(std::lround(g->width * hs));
			const int gh = int(std::lround(g->rows * vs));
			const int ox = int(std::lround(o.x + g->left * hs));
			// The oy value is the glyph's first row. For 9 rows with top 9 at scale 1 and baseline
			// 50, the glyph takes rows 41 to 49 upright and rows 50 to 58 when flipped.
			const int oy = flipped ? baseline + int(std::lround(g->top * vs)) - gh : baseline - int(std::lround(g->top * vs));
			for (int gy = 0; gy < gh; ++gy) {
				// Maps a device row back to a table row, from the bottom up when flipped. Dividing
				// by vs cannot meet zero here, because gh would then be 0 and the loop would not
				// run.
				const unsigned sy = unsigned((flipped ? gh - 1 - gy : gy) / vs);
				for (int gx = 0; gx < gw; ++gx) {
					const unsigned sx = unsigned(gx / hs);
					if (sx >= g->width || sy >= g->rows) continue;
					unsigned cov = kGlyphBits[g->offset + sy * g->width + sx];
					// Without antialiasing, coverage is cut at the midpoint to fully on or fully
					// off.
					if (!c->gs.antialias) cov = cov >= 128 ? 255 : 0;
					c->blend(ox + gx, oy + gy, c->gs.fill, cov);
				}
			}
			touched.x0 = std::min(touched.x0, ox);
			touched.y0 = std::min(touched.y0, oy);
			touched.x1 = std::max(touched.x1, ox + gw);
			touched.y1 = std::max(touched.y1, oy + gh);
		}
		pen += g->advance * scale;
	}
	c->text_matrix.tx = pen;
	// The clip is applied here because touched holds whole glyph boxes. If nothing was drawn it is
	// still inverted, and note_damage ignores it.
	c->note_damage(touched.intersect(c->gs.clip));
}

void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* string, size_t length)
{
	CGContextSetTextPosition(c, x, y);
	CGContextShowText(c, string, length);
}

// Null data is accepted just with size 0. When null is returned the callback is not called, so the
// caller still owns the memory.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release)
{
	if (data == nullptr && size > 0) return nullptr;
	auto* p = new CGDataProvider;
	p->info = info;
	p->data = static_cast<const unsigned char*>(data);
	p->size = size;
	p->release = release;
	return p;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef p)
{
	if (p != nullptr) p->refs.fetch_add(1);
	return p;
}

void CGDataProviderRelease(CGDataProviderRef p)
{
	if (p == nullptr || p->refs.fetch_sub(1) != 1) return;
	// The callback may be null, in which case the memory is left to its owner.
	if (p->release != nullptr) p->release(p->info, p->data, p->size);
	delete p;
}

// Decodes at once into the image's own buffer, so the source is not retained and may be released
// afterwards. The default layout already matches the decoder's R, G, B, A order.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent)
{
	if (source == nullptr) return nullptr;
	auto* img = new CGImage;
	if (!standin::cg::decode_png(source->data, source->size, img->owned, img->width, img->height)) {
		delete img;
		return nullptr;
	}
	img->stride = size_t(img->width) * 4;
	img->data = img->owned.data();
	return img;
}

// Uses the provider's bytes in place and retains the provider, so the caller may release its own
// reference. The data must reach the end of the last row's pixels: 10 by 3 pixels with 64 bytes
// per row need 64 * 2 + 40 = 168 bytes. Null is returned when it is shorter or the format is not
// handled.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         CGColorSpaceRef, CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat*, bool,
                         CGColorRenderingIntent)
{
	Layout layout;
	if (provider == nullptr || width == 0 || height == 0 || width > 32768 || height > 32768 || bitsPerComponent != 8
	    || bitsPerPixel != 32 || bytesPerRow < width * 4 || !layout_of(bitmapInfo, layout))
		return nullptr;
	// The last row needs only its pixels, not the whole stride.
	if (provider->data == nullptr || provider->size < bytesPerRow * (height - 1) + width * 4) return nullptr;
	auto* img = new CGImage;
	img->width = int(width);
	img->height = int(height);
	img->stride = bytesPerRow;
	img->layout = layout;
	img->provider = CGDataProviderRetain(provider);
	img->data = provider->data;
	return img;
}

CGImageRef CGImageRetain(CGImageRef image)
{
	if (image != nullptr) image->refs.fetch_add(1);
	return image;
}

void CGImageRelease(CGImageRef image)
{
	if (image == nullptr || image->refs.fetch_sub(1) != 1) return;
	// Null for decoded pictures, which the provider release accepts.
	CGDataProviderRelease(image->provider);
	delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image == nullptr ? 0 : size_t(image->width); }
size_t CGImageGetHeight(CGImageRef image) { return image == nullptr ? 0 : size_t(image->height); }

namespace standin {
namespace cg {

// Decodes to tightly packed R, G, B, A bytes, top row first. The outputs are written after
// everything has succeeded, so a failure leaves the caller's values as they were.
bool decode_png(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height)
{
	// A PNG begins with an 8-byte signature, so anything shorter cannot be one.
	if (data == nullptr || size < 8) return false;
	png_image image;
	std::memset(&image, 0, sizeof(image));
	// libpng's simplified interface requires a zeroed structure with the version set before the
	// first call.
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&image, data, size)) return false;
	// Pictures are small; a header claiming a huge one is refused before allocating.
	if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
		png_image_free(&image);
		return false;
	}
	// Set between the two read steps: libpng converts palette, grey and 16-bit pictures to this
	// format, and PNG_IMAGE_SIZE depends on it. At the size limit the buffer is 8192 * 8192 * 4
	// bytes, 256 MiB.
	image.format = PNG_FORMAT_RGBA;
	std::vector<unsigned char> buf(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
		png_image_free(&image);
		return false;
	}
	width = int(image.width);
	height = int(image.height);
	rgba.swap(buf);
	return true;
}

// The rows must be packed with no padding, width * 4 bytes each, top row first; the stride of 0
// passed below tells libpng so. Returns false when the file cannot be written.
bool write_png(const std::string& path, const unsigned char* rgba, int width, int height)
{
	png_image image;
	std::memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = png_uint_32(width);
	image.height = png_uint_32(height);
	image.format = PNG_FORMAT_RGBA;
	return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

// Width in pixels at size 12, the sum of the advances. It matches how far CGContextShowText moves
// the pen at that size, and skips control characters in the same way.
int text_width(const char* text, size_t length)
{
	int w = 0;
	for (size_t i = 0; i < length; ++i) {
		if (const GlyphInfo* g = glyph_of(static_cast<unsigned char>(text[i]))) w += g->advance;
	}
	return w;
}

// Ascent is the height of 'H' above the baseline. Descent is what 'g' has below it: 9 rows with
// top 6 would leave 3. Both are for size 12.
int text_ascent() { return kGlyphs['H' - 32].top; }
int text_descent() { return int(kGlyphs['g' - 32].rows) - kGlyphs['g' - 32].top; }

// Replaces the previous hook; null turns reporting off. Damage already collected is kept and goes
// to the new hook at the next flush.
void set_flush_hook(CGContextRef c, FlushHook hook, void* data)
{
	if (c == nullptr) return;
	c->flush_hook = hook;
	c->flush_data = data;
}

// Replaces the matrix and clip of the current state outright, so unlike CGContextClipToRect it can
// widen the clip. Saved states are not changed, and a later restore brings their matrix and clip
// back.
void set_base_state(CGContextRef c, CGAffineTransform ctm, CGRect device_clip)
{
	if (c == nullptr) return;
	c->gs.ctm = ctm;
	c->gs.clip = PixRect{0, 0, c->width, c->height};
	if (!CGRectIsNull(device_clip)) {
		const CGRect r = CGRectStandardize(device_clip);
		// The clip rectangle is already in device space with y up, so it is converted to rows
		// without the matrix. A null rectangle leaves the whole bitmap open.
		const PixRect d{edge(r.origin.x), c->height - edge(r.origin.y + r.size.height), edge(r.origin.x + r.size.width),
		                c->height - edge(r.origin.y)};
		c->gs.clip = c->gs.clip.intersect(d);
		if (c->gs.clip.empty()) c->gs.clip = PixRect{0, 0, 0, 0};
	}
}

}  // namespace cg
}  // namespace standin
