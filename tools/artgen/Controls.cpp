// Knobs, faders, meters, switches and the other small controls.
#include "Drawers.h"
#include "Style.h"

#include "effect/gui/GuiPicTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace artgen {

namespace {

// Knob angles: 0 at twelve o'clock, clockwise, the range spanning 270 degrees.
const double kSweep = 1.5 * M_PI;
// Maps 0 to -135 degrees, 0.5 to twelve o'clock and 1 to +135 degrees, in radians. The value isn't
// clamped, so anything outside 0 to 1 runs into the gap at the bottom.
double knob_angle(double v) { return -0.75 * M_PI + kSweep * v; }
// Cairo measures from three o'clock.
double cairo_angle(double a) { return a - M_PI / 2; }

// Leaves an open arc as the current path for the caller to stroke. The angles are knob angles, and
// a1 may lie on either side of a0.
void arc(cairo_t* cr, double cx, double cy, double r, double a0, double a1)
{
	cairo_new_path(cr);
	// cairo_arc only sweeps towards larger angles and would go the long way round if a1 were
	// smaller, so a bipolar knob below its centre needs the negative variant.
	if (a1 >= a0)
		cairo_arc(cr, cx, cy, r, cairo_angle(a0), cairo_angle(a1));
	else
		cairo_arc_negative(cr, cx, cy, r, cairo_angle(a0), cairo_angle(a1));
}

}  // namespace

// Paints from the outside in and from back to front: track, lit arc, centre tick, cap shadow,
// ridges, face, pointer. The order matters because each layer partly covers the one before it.
void draw_knob(Canvas& c, const KnobLook& k, double v)
{
	using namespace style;
	cairo_t* cr = c.cr();
	const double big = k.kind == KnobKind::HERO ? 1.0 : 0.0;
	const double aw = k.kind == KnobKind::SMALL ? 1.7 : (k.kind == KnobKind::MEDIUM ? 2.2 : (big ? 3.4 : 2.8));
	// Strokes are centred on their path, so half the arc width comes off to keep the track's outer
	// edge at k.radius.
	const double ra = k.radius - aw / 2;
	const double gap = k.kind == KnobKind::SMALL ? 0.9 : 1.4;
	// The cap takes what is left inside the track and the gap. A MEDIUM knob of radius 12 gets ra
	// = 10.9 and rc = 10.9 - 1.1 - 1.4 = 8.4.
	const double rc = ra - aw / 2 - gap;

	// Value track and its lit part.
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
	arc(cr, k.cx, k.cy, ra, knob_angle(0), knob_angle(1));
	c.set(rgb(0x08090b));
	cairo_set_line_width(cr, aw);
	cairo_stroke(cr);
	// For a bipolar knob at v = 0.25, a0 is 0 and a1 is -67.5 degrees, so the lit arc runs
	// anticlockwise from the top.
	const double a0 = k.bipolar ? 0.0 : knob_angle(0);
	const double a1 = knob_angle(v);
	// At the rest value, 0 or the centre of a bipolar knob, both ends coincide and nothing is lit.
	if (std::fabs(a1 - a0) > 1e-6) {
		arc(cr, k.cx, k.cy, ra, a0, a1);
		c.set(accent(), 0.30);
		// A wide translucent pass goes first as a halo, then a narrower solid one on top. The path
		// is built twice because cairo_stroke consumes it.
		cairo_set_line_width(cr, aw + 1.2);
		cairo_stroke(cr);
		arc(cr, k.cx, k.cy, ra, a0, a1);
		c.set(mix(accent(), accent_hot(), 0.25));
		cairo_set_line_width(cr, aw * 0.8);
		cairo_stroke(cr);
	}
	if (k.bipolar) {
		// Centre tick of a knob that works both ways.
		cairo_move_to(cr, k.cx, k.cy - ra - aw / 2);
		// The tick crosses the full thickness of the track and comes after the lit arc, so the arc
		// can't hide it.
		cairo_line_to(cr, k.cx, k.cy - ra + aw / 2);
		c.set(label(), 0.8);
		cairo_set_line_width(cr, 1.0);
		cairo_stroke(cr);
	}

	// Cap: a shadow below it, lit from the top left; the light stays while the cap turns.
	cairo_new_path(cr);
	cairo_arc(cr, k.cx, k.cy + 0.8, rc + 0.6, 0, 2 * M_PI);
	c.set(rgb(0x000000), 0.7);
	cairo_fill(cr);
	if (k.kind == KnobKind::LARGE || k.kind == KnobKind::HERO) {
		// Grip ridges around the cap's edge turn with the value.
		const int ridges = big ? 36 : 28;
		for (int i = 0; i < ridges; ++i) {
			// Adding the knob's own angle is what makes the ridges turn with the value.
			const double a = cairo_angle(knob_angle(v) + 2 * M_PI * i / ridges);
			// Half of a ridge's width. With 28 ridges the pitch is about 12.9 degrees and each
			// ridge takes half of it, leaving equal gaps where the shadow shows through.
			const double half = M_PI / ridges * 0.5;
			cairo_new_path(cr);
			cairo_arc(cr, k.cx, k.cy, rc, a - half, a + half);
			// The inner edge runs backwards so that the closed path is a short ring segment; a
			// forward arc here would sweep almost the whole circle.
			cairo_arc_negative(cr, k.cx, k.cy, rc - (big ? 2.6 : 1.8), a + half, a - half);
			cairo_close_path(cr);
			c.set(rgb(0x4a4f58));
			cairo_fill(cr);
		}
	}
	// The face stops at the inner edge of the ridges, so 2.6 and 1.8 must match the depths used in
	// the ridge loop, or the face would cover the ridges or leave a gap.
	const double rf = (k.kind == KnobKind::LARGE || k.kind == KnobKind::HERO) ? rc - (big ? 2.6 : 1.8) : rc;
	// The bright centre sits up and to the left at a place that doesn't depend on v, which keeps
	// the light still.
	cairo_pattern_t* g = cairo_pattern_create_radial(k.cx - rf * 0.4, k.cy - rf * 0.5, rf * 0.1, k.cx, k.cy, rf * 1.25);
	const Rgb hi = big ? rgb(0x6a707a) : rgb(0x5c626c);
	cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
	cairo_pattern_add_color_stop_rgb(g, 0.55, 0.20, 0.215, 0.24);
	cairo_pattern_add_color_stop_rgb(g, 1, 0.11, 0.12, 0.135);
	cairo_new_path(cr);
	cairo_arc(cr, k.cx, k.cy, rf, 0, 2 * M_PI);
	cairo_set_source(cr, g);
	// Keeps the circle as the current path so that the dark outline below can stroke it.
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(g);
	c.set(rgb(0x050607), 0.9);
	cairo_set_line_width(cr, 0.8);
	cairo_stroke(cr);
	// Rim light on the upper edge.
	cairo_new_path(cr);
	// From about -109 to +52 degrees around twelve o'clock, so the rim light leans to the left
	// like the light on the face.
	cairo_arc(cr, k.cx, k.cy, rf - 0.6, cairo_angle(-1.9), cairo_angle(0.9));
	c.set(rgb(0xffffff), big ? 0.16 : 0.12);
	cairo_set_line_width(cr, 0.8);
	cairo_stroke(cr);

	// Pointer.
	const double a = cairo_angle(knob_angle(v));
	const double r0 = rf * (k.kind == KnobKind::SMALL ? 0.30 : 0.38);
	const double r1 = rf * 0.92;
	const double lw = k.kind == KnobKind::SMALL ? 1.4 : (big ? 2.6 : 1.9);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_move_to(cr, k.cx + r0 * std::cos(a), k.cy + r0 * std::sin(a) + 0.6);
	cairo_line_to(cr, k.cx + r1 * std::cos(a), k.cy + r1 * std::sin(a) + 0.6);
	c.set(rgb(0x000000), 0.5);
	cairo_set_line_width(cr, lw + 0.6);
	cairo_stroke(cr);
	cairo_move_to(cr, k.cx + r0 * std::cos(a), k.cy + r0 * std::sin(a));
	cairo_line_to(cr, k.cx + r1 * std::cos(a), k.cy + r1 * std::sin(a));
	c.set(rgb(0xf4f1ee));
	cairo_set_line_width(cr, lw);
	cairo_stroke(cr);
}

// The coloured bar grows from the middle towards the handle, to the left for v below 0.5 and to
// the right above it.
void draw_bias(Canvas& c, double v)
{
	using namespace style;
	cairo_t* cr = c.cr();
	// A small horizontal slider in the clickable strip (4, 0)-(34, 17); the rest stays clear.
	const double x0 = 6.5, x1 = 31.5, y = 8.5;
	c.fill_round_rect(4, 2, 30, 13, 3, rgb(0x0b0c0e), 0.85);
	cairo_move_to(cr, x0, y);
	cairo_line_to(cr, x1, y);
	c.set(rgb(0x000000));
	cairo_set_line_width(cr, 3);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_stroke(cr);
	// For v = 0.75, xv is 6.5 + 25 * 0.75 = 25.25, while the middle xm stays at 19.
	const double xm = (x0 + x1) / 2, xv = x0 + (x1 - x0) * v;
	cairo_move_to(cr, xm, y);
	cairo_line_to(cr, xv, y);
	c.set(accent());
	cairo_set_line_width(cr, 2);
	// With butt caps the zero-length bar at v = 0.5 paints nothing; round caps would leave a dot.
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
	cairo_stroke(cr);
	cairo_move_to(cr, xm, 3.5);
	cairo_line_to(cr, xm, 5.5);
	cairo_move_to(cr, xm, 11.5);
	cairo_line_to(cr, xm, 13.5);
	c.set(label(), 0.7);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	// The handle.
	c.fill_round_rect(xv - 3, 3.5, 6, 10, 1.5, rgb(0x000000), 0.6);
	// The handle is 6 wide and centred on xv. Being painted after the centre ticks, it covers them
	// when the value is in the middle.
	c.fill_round_rect_vgrad(xv - 3, 3, 6, 10, 1.5, rgb(0x6a707a), rgb(0x2a2e34));
	cairo_move_to(cr, xv, 4.5);
	cairo_line_to(cr, xv, 11.5);
	c.set(rgb(0xf4f1ee));
	cairo_set_line_width(cr, 1.2);
	cairo_stroke(cr);
}

// Works in fixed picture coordinates, with v = 1 at the top. Groove and level come first, then the
// scale, then the handle over them.
void draw_fader(Canvas& c, double v)
{
	using namespace style;
	cairo_t* cr = c.cr();
	// The handle's band follows the knob's cursor checker (top 40, bottom 90, height 13): rows 77-90
	// at the bottom, 40-53 at the top.
	const double top = 40, bottom = 90, hh = 13;
	// Top edge of the handle: 77 for v = 0, 58.5 for v = 0.5 and 40 for v = 1.
	const double lo = top * v + (bottom - hh) * (1 - v);
	const double cx = 50;
	// Groove.
	c.fill_round_rect(cx - 2.5, 44, 5, 44, 2.5, rgb(0x050506));
	c.fill_round_rect(cx - 1, 45, 2, 42, 1, rgb(0x1a1b1f));
	// Level fill from the bottom to the handle.
	const double hc = lo + (hh + 1) / 2;
	// The fill starts at the handle's centre, so its upper end is hidden under the cap. For v =
	// 0.5 it runs from 65.5 down to 87.
	if (hc < 86) c.fill_round_rect(cx - 1, hc, 2, 87 - hc, 1, accent(), 0.9);
	// Scale ticks on the right.
	for (int i = 0; i <= 10; ++i) {
		// Rounding and then adding 0.5 puts each one-pixel line on a pixel centre, which keeps it
		// sharp. The first tick lands at 47.5 and the last at 84.5, within half a pixel of the
		// handle's centre at either end.
		const double y = std::round(46.5 + (83.5 - 46.5) * i / 10.0) + 0.5;
		const double len = (i % 5 == 0) ? 5 : 3;
		cairo_move_to(cr, cx + 13.5, y);
		cairo_line_to(cr, cx + 13.5 + len, y);
	}
	c.set(label_dim());
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	// Handle cap.
	c.fill_round_rect(cx - 11, lo + 1.5, 22, hh + 1, 2, rgb(0x000000), 0.6);
	// The cap is hh + 1 high because the row band includes both ends: rows 77 to 90 are 14 rows.
	c.fill_round_rect_vgrad(cx - 11, lo, 22, hh + 1, 2, rgb(0x676d77), rgb(0x262a30));
	c.stroke_round_rect(cx - 10.5, lo + 0.5, 21, hh, 1.5, 1, rgb(0x050607), 0.8);
	cairo_move_to(cr, cx - 9, lo + hh / 2 + 0.5);
	cairo_line_to(cr, cx + 9, lo + hh / 2 + 0.5);
	c.set(rgb(0xf4f1ee));
	cairo_set_line_width(cr, 1.2);
	cairo_stroke(cr);
	for (int d : {-3, 3}) {
		cairo_move_to(cr, cx - 7, lo + hh / 2 + 0.5 + d);
		cairo_line_to(cr, cx + 7, lo + hh / 2 + 0.5 + d);
	}
	c.set(rgb(0x000000), 0.35);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
}

// n must be at least 2, since the frame is divided by n - 1.
void draw_level_meter(Canvas& c, int frame, int n)
{
	using namespace style;
	// Twelve segments from dim amber to red; frame k lights k / (n - 1) of the length.
	c.fill_rect(0, 0, 34, 13, rgb(0x0d0e10));
	c.fill_rect(0, 0, 34, 1, rgb(0x050506));
	c.fill_rect(0, 12, 34, 1, rgb(0x2c3036));
	const int segs = 12;
	// Measured in segments, with a fraction. For n = 25, frame 3 gives 1.5: the first segment is
	// fully lit, the second half lit and the rest are dim.
	const double lit = double(frame) / (n - 1) * segs;
	for (int s = 0; s < segs; ++s) {
		const double x = 2 + s * 2.5 * 1.0 + s * 0.0;
		(void)x;
		const double sx = 2 + s * 2.5;
		const double t = double(s) / (segs - 1);
		// The colour depends on the segment's place, not on the level. Segments 0 to 7 run from
		// amber to orange, and 8 to 11 are the red end.
		const Rgb on = t < 0.66 ? mix(rgb(0xffb02e), rgb(0xff7a2a), t / 0.66) : mix(rgb(0xff5a2a), rgb(0xff2020), (t - 0.66) / 0.34);
		const double amount = std::clamp(lit - s, 0.0, 1.0);
		// An unlit segment keeps a faint tint of its own colour, so the scale can be read at level
		// zero.
		const Rgb col = mix(scale(on, 0.16), on, amount);
		c.fill_rect(sx, 3, 1.5, 7, col);
	}
}

// Frame 0 shows an empty bar and frame n - 1 a full one; n must be at least 2.
void draw_dyn_meter(Canvas& c, int frame, int n)
{
	using namespace style;
	// Dynamics: a bar hanging from the top; the bezel lets the limiter glow shine around it.
	c.fill_round_rect(0, 0, 13, 46, 2, rgb(0x08090a), 0.82);
	c.fill_round_rect(3, 2, 7, 42, 1, rgb(0x141517));
	const double len = 42.0 * frame / (n - 1);
	if (len > 0) {
		// The gradient spans the whole 42-pixel face instead of the bar's length, so a given
		// height keeps its colour and a longer bar reaches further into the red.
		cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, 44);
		cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.62, 0.25);
		cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.18, 0.12);
		cairo_rectangle(c.cr(), 3, 2, 7, len);
		cairo_set_source(c.cr(), g);
		cairo_fill(c.cr());
		cairo_pattern_destroy(g);
	}
	// Dark lines every third row, from 5 to 41, cut the bar into segments; they also mark the
	// empty face.
	for (int y = 5; y < 44; y += 3) c.fill_rect(3, y, 7, 1, rgb(0x08090a), 0.55);
	c.fill_rect(3, 44, 7, 1, rgb(0x2c3036));
}

void draw_backlight(Canvas& c, bool lit)
{
	using namespace style;
	// Around the dynamics meter (13 x 46 at (5, 6)): a bezel when off, a red glow when the
	// band's limiter works.
	if (!lit) {
		c.stroke_round_rect(3.5, 4.5, 17, 49, 3, 1, rgb(0x000000), 0.55);
		c.stroke_round_rect(4.5, 5.5, 15, 47, 2.5, 1, rgb(0x3a1512), 0.9);
		return;
	}
	cairo_t* cr = c.cr();
	for (int i = 0; i < 5; ++i) {
		// Each ring lies one pixel further out and fainter, with alpha from 0.22 down to 0.06. The
		// corner radius grows along with it to keep the corners concentric.
		c.round_rect_path(4.5 - i, 5.5 - i, 15 + 2 * i, 47 + 2 * i, 3 + i);
		c.set(accent(), 0.22 - 0.04 * i);
		cairo_set_line_width(cr, 1.0);
		cairo_stroke(cr);
	}
	c.stroke_round_rect(4.5, 5.5, 15, 47, 2.5, 1.2, accent_hot());
}

// lit runs from 0 to 1, and values between them give the lamp's in-between looks.
void draw_round_switch(Canvas& c, double lit)
{
	using namespace style;
	cairo_t* cr = c.cr();
	const double cx = 7.5, cy = 7.5;
	cairo_arc(cr, cx, cy + 0.7, 6.6, 0, 2 * M_PI);
	c.set(rgb(0x000000), 0.7);
	cairo_fill(cr);
	cairo_pattern_t* g = cairo_pattern_create_linear(0, 1, 0, 14);
	cairo_pattern_add_color_stop_rgb(g, 0, 0.33, 0.35, 0.39);
	cairo_pattern_add_color_stop_rgb(g, 1, 0.12, 0.13, 0.15);
	// No cairo_new_path is needed, as the fill before has emptied the path. If that fill preserved
	// it, a line would join the two circles.
	cairo_arc(cr, cx, cy, 6.5, 0, 2 * M_PI);
	cairo_set_source(cr, g);
	cairo_fill(cr);
	cairo_pattern_destroy(g);
	// The lamp in the middle.
	const Rgb lamp = mix(rgb(0x3a1714), rgb(0xff4026), lit);
	// The dark disc is 0.7 wider than the lamp and remains visible as a ring around it.
	cairo_arc(cr, cx, cy, 3.6, 0, 2 * M_PI);
	c.set(rgb(0x050505));
	cairo_fill(cr);
	cairo_arc(cr, cx, cy, 2.9, 0, 2 * M_PI);
	c.set(lamp);
	cairo_fill(cr);
	if (lit > 0) {
		c.glow(cx, cy, 6.5, accent_hot(), 0.45 * lit);
		cairo_arc(cr, cx - 0.8, cy - 0.9, 1.1, 0, 2 * M_PI);
		c.set(rgb(0xffe0c8), 0.8 * lit);
		cairo_fill(cr);
	}
}

void draw_select_outline(Canvas& c, bool strong)
{
	using namespace style;
	// A 14-pixel square with corner radius 7 is a circle, centred at (7.5, 7.5) like the round
	// switch and just outside its body.
	c.stroke_round_rect(0.5, 0.5, 14, 14, 7, 1, accent(), strong ? 0.9 : 0.45);
}

void draw_key(Canvas& c, double lit)
{
	using namespace style;
	c.fill_round_rect(0, 0.5, 10, 10.5, 2, rgb(0x000000), 0.7);
	// Both ends of the gradient blend separately from grey to red, so the key keeps its shading at
	// any value of lit.
	c.fill_round_rect_vgrad(0.5, 0, 9, 10, 1.8, mix(rgb(0x3c4047), rgb(0xff5a3a), lit), mix(rgb(0x1c1e22), rgb(0xc62818), lit));
	c.stroke_round_rect(0.5, 0.5, 9, 9.5, 1.8, 1, rgb(0x060708), 0.9);
	if (lit > 0) c.glow(5, 5, 5, accent_hot(), 0.5 * lit);
}

void draw_load_flash(Canvas& c, bool lit)
{
	using namespace style;
	// The unlit picture is left untouched.
	if (!lit) return;
	// Lights every key of the slot keyboard, the same places as the slot buttons.
	static const int keys[12][2] = {{2, 28}, {8, 17}, {14, 28}, {20, 17}, {26, 28}, {38, 28}, {44, 17}, {50, 28}, {56, 17}, {62, 28}, {68, 17}, {74, 28}};
	for (const auto& k : keys) {
		// The glow reaches 9 pixels from the key's centre, further than the key itself, so the
		// glows of neighbouring keys overlap.
		c.glow(k[0] + 5, k[1] + 5.5, 9, accent_hot(), 0.55);
		c.fill_round_rect(k[0] + 0.5, k[1], 9, 10, 1.8, rgb(0xff8a5a), 0.75);
	}
}

void draw_text_switch(Canvas& c, const char* label_text, bool on)
{
	using namespace style;
	// Width and height come from the canvas, so one drawer serves labels of several widths; the
	// text baseline, however, is a fixed 9.5.
	const double w = c.width(), h = c.height();
	c.fill_round_rect(0, 0, w, h, 2.5, rgb(0x000000), 0.6);
	c.fill_round_rect_vgrad(0.5, 0.5, w - 1, h - 1.5, 2, on ? rgb(0x4a1c16) : rgb(0x2c2f35),
	                        on ? rgb(0x2a0e0b) : rgb(0x17191c));
	c.stroke_round_rect(0.5, 0.5, w - 1, h - 1, 2, 1, on ? accent() : rgb(0x3e424a), on ? 0.9 : 0.8);
	c.font(Face::BOLD, 8);
	c.text(label_text, w / 2, 9.5, on ? rgb(0xff6a4a) : label_dim(), 1);
}

// The parameter can't be called label here, because it would hide the label() colour used below.
void draw_push_label(Canvas& c, const char* label_text, bool pressed)
{
	using namespace style;
	const double w = c.width(), h = c.height();
	c.fill_round_rect(0, 0.5, w, h - 0.5, 2.5, rgb(0x000000), 0.6);
	// Pressing moves the body and the text down by half a pixel and turns the gradient over, dark
	// at the top, so the button looks sunken.
	c.fill_round_rect_vgrad(0.5, pressed ? 1 : 0.5, w - 1, h - 1.5, 2, pressed ? rgb(0x1c1e22) : rgb(0x3a3e45),
	                        pressed ? rgb(0x2a2d33) : rgb(0x1d2024));
	c.stroke_round_rect(0.5, 0.5, w - 1, h - 1, 2, 1, rgb(0x08090a), 0.9);
	c.font(Face::BOLD, 8);
	c.text(label_text, w / 2, pressed ? 10 : 9.5, pressed ? accent_hot() : label(), 1);
}

void draw_spin_part(Canvas& c, int part, bool pressed)
{
	using namespace style;
	cairo_t* cr = c.cr();
	const double w = c.width(), h = c.height();
	c.fill_round_rect(0, 0, w, h, 1.5, pressed ? rgb(0x15171a) : rgb(0x2c3036));
	c.stroke_round_rect(0.5, 0.5, w - 1, h - 1, 1.5, 1, rgb(0x060708), 0.9);
	const Rgb ink = pressed ? accent_hot() : label();
	// The handle gets two grip lines and returns; part 0 gives the upward arrow, and any other
	// value the downward one.
	if (part == 1) {
		for (int i = 0; i < 2; ++i) {
			cairo_move_to(cr, 2.5, 2.5 + 2 * i);
			cairo_line_to(cr, w - 2.5, 2.5 + 2 * i);
		}
		c.set(ink, 0.7);
		cairo_set_line_width(cr, 1);
		cairo_stroke(cr);
		return;
	}
	const double cy = h / 2 + (part == 0 ? -0.2 : 0.2);
	// The sign flips the triangle. With d = -1 the base lies 1.3 below cy and the tip 1.5 above
	// it, so it points up.
	const double d = part == 0 ? -1 : 1;
	cairo_move_to(cr, w / 2 - 2.6, cy - d * 1.3);
	cairo_line_to(cr, w / 2 + 2.6, cy - d * 1.3);
	cairo_line_to(cr, w / 2, cy + d * 1.5);
	cairo_close_path(cr);
	c.set(ink);
	cairo_fill(cr);
}

void draw_type(Canvas& c, int family, int number)
{
	using namespace style;
	// Top row: the three family buttons (plain, "3x", "Odd"), the current one lit; below, the type
	// number with a menu arrow.
	c.fill_rect(0, 0, 34, 24, rgb(0x0c0a0a));
	static const char* names[3] = {"1x", "3x", "od"};
	for (int f = 0; f < 3; ++f) {
		const double x = 0.5 + 11 * f;
		// Number 0 stands for no type: no family is lit, whatever family says, and the number
		// reads "--".
		const bool on = number > 0 && f == family;
		c.fill_round_rect(x + 0.5, 1, 9, 9, 1.5, on ? rgb(0x5a1a12) : rgb(0x1a1718));
		c.stroke_round_rect(x + 0.5, 1, 9, 9, 1.5, 1, on ? accent() : rgb(0x2e2a2a), 0.9);
		c.font(Face::CONDENSED_BOLD, 6.5);
		c.text(names[f], x + 5, 8, on ? rgb(0xffb08a) : rgb(0x5a4c4a), 1);
	}
	c.fill_rect(0, 11, 34, 1, rgb(0x221a19));
	char buf[8];
	if (number == 0)
		std::snprintf(buf, sizeof buf, "--");
	else
		std::snprintf(buf, sizeof buf, "%02d", number);
	c.font(Face::BOLD, 10);
	// Centred on 14 rather than on the middle of the picture, which leaves room for the arrow from
	// x = 25.
	c.text(buf, 14, 22, text_red(), 1);
	cairo_t* cr = c.cr();
	cairo_move_to(cr, 25, 16);
	cairo_line_to(cr, 31, 16);
	cairo_line_to(cr, 28, 19.5);
	cairo_close_path(cr);
	c.set(rgb(0x7a3a30));
	cairo_fill(cr);
}

void draw_input_led(Canvas& c)
{
	using namespace style;
	c.glow(3.5, 3.5, 3.5, accent_hot(), 0.9);
	cairo_arc(c.cr(), 3.5, 3.5, 2.2, 0, 2 * M_PI);
	c.set(rgb(0xff5a34));
	cairo_fill(c.cr());
	cairo_arc(c.cr(), 3.1, 3.0, 0.9, 0, 2 * M_PI);
	c.set(rgb(0xffd8c0), 0.9);
	cairo_fill(c.cr());
}

void draw_auto_mark(Canvas& c, bool write)
{
	// A small mark on the control's centre that tells the host automates it: a dot, or a wider
	// pill for the other highlight colour.
	const Rgb col = write ? rgb(0xff3a2a) : rgb(0x3ad0ff);
	const double w = write ? 9 : 7;
	// Corner radius 3.5 is half the height, so the 7-wide mark is a circle and the 9-wide one a
	// pill.
	c.fill_round_rect(0, 0, w, 7, 3.5, rgb(0x000000), 0.75);
	c.fill_round_rect(0.9, 0.9, w - 1.8, 5.2, 2.6, col);
}

// Draws the highlight around a control and its click zones in the coordinates of the ring's
// picture; n must be at least 2.
void draw_select_ring(Canvas& c, const GuiPotInfo& row, int frame, int n)
{
	using namespace style;
	cairo_t* cr = c.cr();
	// Frame 0 is the hidden look, almost clear; the last frame is fully shown.
	const double t = double(frame) / (n - 1);
	// Smooth ease-in and ease-out: t = 0 gives 0.03, t = 0.5 gives 0.515 and t = 1 gives 1.
	const double a = 0.03 + 0.97 * t * t * (3 - 2 * t);
	// The control's top left corner seen from this picture. An offset of -10 puts the control 10
	// pixels in from the edge.
	const double kx = -row.sel_off_x, ky = -row.sel_off_y;
	const bool fader = std::string(row.base) == "vol";
	const bool slider = std::string(row.base) == "bias";
	if (fader) {
		c.stroke_round_rect(kx + 35.5, ky + 36.5, 29, 58, 4, 1.2, accent(), 0.85 * a);
	} else if (slider) {
		c.stroke_round_rect(kx + 3.5, ky + 0.5, 31, 17, 4, 1.2, accent(), 0.85 * a);
	} else {
		const double cx = kx + row.box_w / 2.0, cy = ky + row.box_h / 2.0;
		const double r = std::min(row.box_w, row.box_h) / 2.0 + 2.5;
		c.glow(cx, cy, r + 6, accent(), 0.25 * a);
		cairo_new_path(cr);
		cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
		c.set(accent(), 0.85 * a);
		cairo_set_line_width(cr, 1.2);
		cairo_stroke(cr);
		// Keep the knob itself clear of the glow.
		cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
		// The cleared disc ends at the inner edge of the 1.2-wide ring line, so the ring and the
		// glow outside it survive.
		cairo_arc(cr, cx, cy, r - 0.6, 0, 2 * M_PI);
		cairo_fill(cr);
		// Must be restored before the pills, which would otherwise erase instead of paint.
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	}
	// One pill per zone: min and max by name where they fit, other values as a dot.
	for (int z = 0; z < row.nbr_zones; ++z) {
		// A row owns nbr_zones consecutive entries of the shared array. Their coordinates are used
		// without kx and ky, so they are relative to this picture already.
		const GuiSideClickZone& zone = GuiPicTable::_zone_arr[row.zone_first + z];
		const double x = zone.x1, y = zone.y1, w = zone.x2 - zone.x1, h = zone.y2 - zone.y1;
		c.fill_round_rect(x + 0.5, y + 0.5, w - 1, h - 1, 3, rgb(0x0e0f12), 0.88 * a);
		c.stroke_round_rect(x + 0.5, y + 0.5, w - 1, h - 1, 3, 1, accent(), 0.9 * a);
		const char* txt = nullptr;
		// Only the exact ends of the range get text, and pills narrower than 20 pixels show "0" or
		// "1" instead of the words.
		if (zone.value == 0.0)
			txt = w >= 20 ? "MIN" : "0";
		else if (zone.value == 1.0)
			txt = w >= 20 ? "MAX" : "1";
		if (txt != nullptr) {
			c.font(Face::CONDENSED_BOLD, 7);
			c.text(txt, x + w / 2, y + h / 2 + 2.6, title(), 1, a);
		} else {
			cairo_new_path(cr);
			cairo_arc(cr, x + w / 2, y + h / 2, 1.8, 0, 2 * M_PI);
			c.set(accent_hot(), a);
			cairo_fill(cr);
		}
	}
}

}  // namespace artgen
