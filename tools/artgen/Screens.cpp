// The display's pictures: start-up screens, glass mask, pixel matrix and reflections.
#include "Drawers.h"
#include "Style.h"

#include <cmath>
#include <cstdint>

namespace artgen {

namespace {

// A small deterministic generator for the screens' patterns.
struct Lcg {
	uint32_t s;
	double next()
	{
		s = s * 1664525u + 1013904223u;
		return double(s >> 8) / double(1u << 24);
	}
};

// The transfer curve drawn on a start-up screen: one of a few waveshapes, x and y in -1..1.
double shape(int kind, double x, double k)
{
	switch (kind % 5) {
	case 0: return std::tanh(k * x) / std::tanh(k);
	case 1: return std::sin(x * M_PI * 0.5 * (1 + k * 0.4));
	case 2: return x < 0 ? -std::pow(-x, 1.0 / k) : std::pow(x, 1.0 / k);
	case 3: return std::round(x * (2 + k * 2)) / (2 + k * 2);
	default: return std::asin(std::sin(x * k * M_PI / 2)) * 2 / M_PI;  // fold-back
	}
}

}  // namespace

void draw_screen(Canvas& c, int index)
{
	using namespace style;
	cairo_t* cr = c.cr();
	// The display keeps only the red channel of a start-up screen, as the brightness of its
	// overlay: the screens are drawn in red.
	c.fill_rect(0, 0, 386, 122, rgb(0x000000));
	Lcg rnd{uint32_t(index + 7) * 2654435761u};
	const int kind = index < 0 ? 0 : index;
	const double k = 1.5 + 3.0 * rnd.next();
	// Faint grid.
	for (int x = 13; x < 386; x += 24) c.fill_rect(x, 0, 1, 122, rgb(0x2a0000));
	for (int y = 13; y < 122; y += 24) c.fill_rect(0, y, 386, 1, rgb(0x2a0000));
	// A driven sine through the curve, drawn as a glowing trace.
	for (int pass = 0; pass < 2; ++pass) {
		cairo_new_path(cr);
		for (int i = 0; i <= 386; ++i) {
			const double ph = 2 * M_PI * (i / 386.0) * (1.5 + (kind % 4) * 0.5);
			const double y = 61 - 38 * shape(kind, std::sin(ph), k);
			if (i == 0)
				cairo_move_to(cr, i, y);
			else
				cairo_line_to(cr, i, y);
		}
		c.set(rgb(0xff0000), pass == 0 ? 0.25 : 0.9);
		cairo_set_line_width(cr, pass == 0 ? 6 : 1.6);
		cairo_stroke(cr);
	}
	// Product name, both lines on one dark plate so that the trace never runs through them.
	c.fill_rect(118, 44, 150, 50, rgb(0x000000), 0.7);
	c.font(Face::BOLD, 22);
	c.text("VORTIGAN", 193, 69, rgb(0xff0000), 1);
	c.font(Face::REGULAR, 8);
	c.text("MULTIBAND DISTORTION", 193, 87, rgb(0xa00000), 1);
}

void draw_screen_mask(Canvas& c)
{
	cairo_t* cr = c.cr();
	const double w = 386, h = 122;
	// Rounded glass corners and a soft inner shadow at the edges; clear in the middle.
	cairo_rectangle(cr, 0, 0, w, h);
	c.round_rect_path(0, 0, w, h, 5);
	cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
	c.set(rgb(0x0d0e10));
	cairo_fill(cr);
	cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
	for (int i = 0; i < 6; ++i) {
		c.round_rect_path(0.5 + i, 0.5 + i, w - 1 - 2 * i, h - 1 - 2 * i, 5);
		c.set(rgb(0x000000), 0.42 * std::pow(0.62, i));
		cairo_set_line_width(cr, 1);
		cairo_stroke(cr);
	}
	// The edit strip along the top: a thin separator under its 18 rows.
	c.fill_rect(6, 18, w - 12, 1, rgb(0x2a1412), 0.8);
	// Opaque rim pixels that carry the identity mark.
	c.fill_rect(0, 0, 5, 2, rgb(0x0d0e10));
}

void draw_matrix(Canvas& c)
{
	// Multiplied over the display: a fine pixel grid.
	c.fill_rect(0, 0, 379, 113, rgb(0xffffff));
	for (int x = 2; x < 379; x += 3) c.fill_rect(x, 0, 1, 113, rgb(0xc8c8c8));
	for (int y = 2; y < 113; y += 3) c.fill_rect(0, y, 379, 1, rgb(0xc8c8c8));
}

void draw_reflection(Canvas& c, double strength)
{
	cairo_t* cr = c.cr();
	const double w = c.width(), h = c.height();
	// Added to what lies below, so the picture stays dark: a faint sheen over the upper glass that
	// fades out before every edge, so no seam shows.
	c.fill_rect(0, 0, w, h, rgb(0x000000));
	cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w * 0.25, h);
	const double top = 0.10 * strength;
	cairo_pattern_add_color_stop_rgb(g, 0, top, top, top * 1.05);
	cairo_pattern_add_color_stop_rgb(g, 0.45, top * 0.3, top * 0.3, top * 0.33);
	cairo_pattern_add_color_stop_rgb(g, 0.9, 0, 0, 0);
	cairo_rectangle(cr, 0, 0, w, h);
	cairo_set_source(cr, g);
	cairo_fill(cr);
	cairo_pattern_destroy(g);
	// Fade towards the sides and the bottom.
	cairo_pattern_t* m = cairo_pattern_create_linear(0, 0, w, 0);
	cairo_pattern_add_color_stop_rgba(m, 0, 0, 0, 0, 1);
	cairo_pattern_add_color_stop_rgba(m, 0.12, 0, 0, 0, 0);
	cairo_pattern_add_color_stop_rgba(m, 0.88, 0, 0, 0, 0);
	cairo_pattern_add_color_stop_rgba(m, 1, 0, 0, 0, 1);
	cairo_rectangle(cr, 0, 0, w, h);
	cairo_set_source(cr, m);
	cairo_fill(cr);
	cairo_pattern_destroy(m);
	cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, h);
	cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
	cairo_pattern_add_color_stop_rgba(v, 0.6, 0, 0, 0, 0);
	cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 1);
	cairo_rectangle(cr, 0, 0, w, h);
	cairo_set_source(cr, v);
	cairo_fill(cr);
	cairo_pattern_destroy(v);
}

}  // namespace artgen
