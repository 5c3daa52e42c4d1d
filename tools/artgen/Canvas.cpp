/*
 * Wraps a cairo image surface with the drawing helpers used by the picture drawers and converts
 * the result to an Image. load_faces must succeed before font() is used, and font() must be called
 * before text is measured or drawn, because both use the context's current font. The font faces
 * are shared by all canvases, while surface and context belong to one canvas. image() is the last
 * step and turns cairo's premultiplied pixels into straight alpha.
 */
#include "Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

struct Faces {
	FT_Library lib = nullptr;
	cairo_font_face_t* face[3] = {nullptr, nullptr, nullptr};
};

// One shared set for the process, created on the first call.
Faces& faces()
{
	static Faces f;
	return f;
}

}  // namespace

Rgb rgb(unsigned hex)
{
	return Rgb{double((hex >> 16) & 255u) / 255.0, double((hex >> 8) & 255u) / 255.0, double(hex & 255u) / 255.0};
}

// t = 0 gives a and t = 1 gives b; values outside that range aren't clamped and extrapolate.
Rgb mix(const Rgb& a, const Rgb& b, double t)
{
	return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(const Rgb& a, double k) { return Rgb{a.r * k, a.g * k, a.b * k}; }

bool load_faces(const std::string& dir)
{
	Faces& f = faces();
	if (f.lib != nullptr) return true;
	if (FT_Init_FreeType(&f.lib) != 0) return false;
	// font() uses the Face value as the index, so this order must match the order of that enum.
	const char* files[3] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf"};
	for (int i = 0; i < 3; ++i) {
		FT_Face ft = nullptr;
		// No fallback face: the pictures must come out the same on every machine.
		if (FT_New_Face(f.lib, (dir + "/" + files[i]).c_str(), 0, &ft) != 0) return false;
		// Cairo doesn't take over the FT_Face, which must outlive the cairo face, so it is not
		// released here.
		f.face[i] = cairo_ft_font_face_create_for_ft_face(ft, 0);
	}
	return true;
}

Canvas::Canvas(int w, int h)
: _w(w)
, _h(h)
{
	_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	_cr = cairo_create(_surface);
	cairo_set_antialias(_cr, CAIRO_ANTIALIAS_GRAY);
	cairo_font_options_t* fo = cairo_font_options_create();
	cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
	cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
	cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
	cairo_set_font_options(_cr, fo);
	cairo_font_options_destroy(fo);
}

Canvas::~Canvas()
{
	cairo_destroy(_cr);
	cairo_surface_destroy(_surface);
}

void Canvas::set(const Rgb& c, double a) { cairo_set_source_rgba(_cr, c.r, c.g, c.b, a); }

void Canvas::fill_rect(double x, double y, double w, double h, const Rgb& c, double a)
{
	cairo_rectangle(_cr, x, y, w, h);
	set(c, a);
	cairo_fill(_cr);
}

void Canvas::round_rect_path(double x, double y, double w, double h, double r)
{
	// Limits the radius to half the shorter side, or the corner arcs would overlap: a 10 by 4 box
	// with radius 6 uses 2 and becomes a pill.
	r = std::min(r, std::min(w, h) / 2);
	// Without a new sub-path, cairo would draw a line from the current point to the first arc. The
	// straight sides come from the lines it adds between arcs.
	cairo_new_sub_path(_cr);
	cairo_arc(_cr, x + w - r, y + r, r, -M_PI / 2, 0);
	cairo_arc(_cr, x + w - r, y + h - r, r, 0, M_PI / 2);
	cairo_arc(_cr, x + r, y + h - r, r, M_PI / 2, M_PI);
	cairo_arc(_cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
	cairo_close_path(_cr);
}

void Canvas::fill_round_rect(double x, double y, double w, double h, double r, const Rgb& c, double a)
{
	round_rect_path(x, y, w, h, r);
	set(c, a);
	cairo_fill(_cr);
}

void Canvas::fill_round_rect_vgrad(double x, double y, double w, double h, double r, const Rgb& top, const Rgb& bottom,
                                   double a)
{
	cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
	cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, a);
	cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, a);
	round_rect_path(x, y, w, h, r);
	cairo_set_source(_cr, p);
	cairo_fill(_cr);
	cairo_pattern_destroy(p);
}

void Canvas::stroke_round_rect(double x, double y, double w, double h, double r, double lw, const Rgb& c, double a)
{
	round_rect_path(x, y, w, h, r);
	set(c, a);
	cairo_set_line_width(_cr, lw);
	cairo_stroke(_cr);
}

void Canvas::inset(double x, double y, double w, double h, double r, const Rgb& face)
{
	// The layers are shifted by a row, so one light row shows below the box and one dark row at
	// its top. The recess therefore takes h + 1 rows.
	fill_round_rect(x, y + 1, w, h, r, rgb(0x3a3e46), 0.55);  // light lip below
	fill_round_rect(x, y, w, h, r, rgb(0x050607), 0.9);  // shadow above
	fill_round_rect(x, y + 1, w, h - 1, r, face);
}

void Canvas::glow(double cx, double cy, double radius, const Rgb& c, double a)
{
	cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
	for (int i = 0; i <= 8; ++i) {
		const double t = i / 8.0;
		// A bell curve times a linear fade, which brings the edge to exactly 0 and avoids a
		// visible rim. Halfway out the opacity is a * 0.37 * 0.5, about 0.18 a.
		cairo_pattern_add_color_stop_rgba(p, t, c.r, c.g, c.b, a * std::exp(-4.0 * t * t) * (1 - t));
	}
	cairo_arc(_cr, cx, cy, radius, 0, 2 * M_PI);
	cairo_set_source(_cr, p);
	cairo_fill(_cr);
	cairo_pattern_destroy(p);
}

void Canvas::font(Face f, double px)
{
	cairo_set_font_face(_cr, faces().face[int(f)]);
	cairo_set_font_size(_cr, px);
}

double Canvas::text_width(const std::string& s)
{
	cairo_text_extents_t e;
	cairo_text_extents(_cr, s.c_str(), &e);
	// The advance, not the inked width, so trailing spaces count and strings can be set one after
	// another.
	return e.x_advance;
}

void Canvas::text(const std::string& s, double x, double y, const Rgb& c, int align, double a)
{
	const double w = text_width(s);
	double x0 = x;
	if (align == 1) x0 = x - w / 2;
	if (align == 2) x0 = x - w;
	// The start is rounded to a whole pixel after alignment; y, the baseline, is used as given.
	cairo_move_to(_cr, std::round(x0), y);
	set(c, a);
	cairo_show_text(_cr, s.c_str());
	// Showing text leaves a current point at its end, which a following arc would be joined to.
	cairo_new_path(_cr);
}

Image Canvas::image() const
{
	// Pending drawing must reach the memory before the pixels are read directly.
	cairo_surface_flush(_surface);
	Image img(_w, _h);
	const unsigned char* data = cairo_image_surface_get_data(_surface);
	const int stride = cairo_image_surface_get_stride(_surface);
	for (int y = 0; y < _h; ++y) {
		const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
		for (int x = 0; x < _w; ++x) {
			const uint32_t v = row[x];
			const unsigned a = v >> 24;
			uint8_t* o = img.at(x, y);
			for (int c = 0; c < 3; ++c) {
				const unsigned pre = (v >> (8 * c)) & 255u;
				// Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) /
				// 128 = 128. Alpha 0 has no colour to recover and would divide by zero. Channel 0
				// is the low byte, blue, which sets the byte order of Image.
				o[c] = a == 0 ? 0 : uint8_t(std::min(255u, (pre * 255u + a / 2) / a));
			}
			o[3] = uint8_t(a);
		}
	}
	return img;
}

}  // namespace artgen
