// The editor's 736 x 617 background: panels, recesses and labels where the layout constants place
// the controls, and the faces of the buttons that draw nothing themselves (setup, preset load and
// save).
#include "Drawers.h"
#include "Style.h"

#include "effect/gui/GuiConstants.h"

#include <cmath>
#include <string>

namespace artgen {

namespace {

using GC = GuiConstants;

// The editor places its control tree at (-8, -9) in the window.
const int kTreeX = -8, kTreeY = -9;

// A point in background pixels, with the offset of the control tree already added.
struct Pt {
	double x, y;
};

// Turns the tree position of a parameter's control into background pixels: a control at x = 20 in
// the tree lands at 12. The next helpers do the same for the other kinds of control, so all
// artwork placed through them follows the layout constants.
Pt param(long index)
{
	const reviru::Coord2D p = GC::get_param_ctrl_pos(index);
	return Pt{double(p.x + kTreeX), double(p.y + kTreeY)};
}

Pt misc(GC::MiscCtrl m)
{
	const reviru::Coord2D p = GC::get_misc_ctrl_pos(m);
	return Pt{double(p.x + kTreeX), double(p.y + kTreeY)};
}

Pt misc_tb(GC::MiscTb m)
{
	const reviru::Coord2D p = GC::get_misc_tb_pos(m);
	return Pt{double(p.x + kTreeX), double(p.y + kTreeY)};
}

Pt band_pos(GC::MiscCtrlBand m, long band)
{
	const reviru::Coord2D p = GC::get_misc_ctrl_band_pos(m, band);
	return Pt{double(p.x + kTreeX), double(p.y + kTreeY)};
}

Pt hidden(long index)
{
	const reviru::Coord2D p = GC::get_hidden_param_ctr_pos(index);
	return Pt{double(p.x + kTreeX), double(p.y + kTreeY)};
}

// Horizontal shift of a band's column, measured from a level meter at x = 159, where it is 0. It
// is a difference of two tree positions, so the tree offset cancels out and is not added. Adding
// the result to 117 gives the left edge of the column.
int band_dx(long band) { return GC::get_misc_ctrl_band_pos(GC::MiscCtrlBand_LEVEL_METER, band).x - 159; }

// y is the text baseline, not the top. align is 0 to start at x, 1 to centre on it and 2 to end at
// it. The font stays selected on the canvas afterwards, so direct text calls must choose their
// own.
void put_label(Canvas& c, const std::string& s, double x, double y, int align = 0, double px = 7.5)
{
	c.font(Face::BOLD, px);
	c.text(s, x, y, style::label(), align);
}

void put_small(Canvas& c, const std::string& s, double x, double y, int align = 0)
{
	c.font(Face::CONDENSED_BOLD, 6.5);
	c.text(s, x, y, style::label_dim(), align);
}

// A raised panel with a lighter top edge and a soft shadow.
void panel(Canvas& c, double x, double y, double w, double h)
{
	// Drawn first and two pixels lower, so just its bottom edge stays visible under the body.
	c.fill_round_rect(x, y + 2, w, h, 6, rgb(0x000000), 0.35);
	c.fill_round_rect_vgrad(x, y, w, h, 6, rgb(0x272a31), rgb(0x1c1e23));
	// The half-pixel inset puts a one-pixel line on pixel centres; on whole coordinates it would
	// smear over two rows.
	c.stroke_round_rect(x + 0.5, y + 0.5, w - 1, h - 1, 5.5, 1, rgb(0x3a3e46), 0.55);
}

// A dark well under a knob.
void well(Canvas& c, Pt p, double w, double h)
{
	cairo_t* cr = c.cr();
	// The disc is centred on the control's box and reaches 2.2 pixels past its smaller side: a 27
	// by 27 knob gives 13.5 + 2.2 = 15.7. w and h must therefore be the size of the knob picture,
	// or the ring around it turns out uneven.
	const double cx = p.x + w / 2, cy = p.y + h / 2, r = std::min(w, h) / 2 + 2.2;
	// This lighter disc lies 0.8 pixels lower than the dark one painted over it, which leaves a
	// thin bright crescent at the bottom.
	cairo_arc(cr, cx, cy + 0.8, r, 0, 2 * M_PI);
	c.set(rgb(0x3a3e46), 0.5);
	cairo_fill(cr);
	cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
	c.set(rgb(0x0d0e10));
	cairo_fill(cr);
}

void unlit_led(Canvas& c, Pt p)
{
	cairo_t* cr = c.cr();
	cairo_arc(cr, p.x + 3.5, p.y + 3.5, 3.3, 0, 2 * M_PI);
	c.set(rgb(0x050506));
	cairo_fill(cr);
	cairo_arc(cr, p.x + 3.5, p.y + 3.5, 2.3, 0, 2 * M_PI);
	c.set(style::led_off());
	cairo_fill(cr);
}

// Painted back to front: a dark base half a pixel lower, the lit face, then the outline. Symbols
// such as arrow() have to be drawn after it.
void button_face(Canvas& c, Pt p, double w, double h)
{
	c.fill_round_rect(p.x, p.y + 0.5, w, h, 2.5, rgb(0x000000), 0.6);
	c.fill_round_rect_vgrad(p.x + 0.5, p.y, w - 1, h - 1, 2, rgb(0x3a3e45), rgb(0x1d2024));
	c.stroke_round_rect(p.x + 0.5, p.y + 0.5, w - 1, h - 1, 2, 1, rgb(0x08090a), 0.9);
}

// y grows downwards, so d = 1 puts the tip at cy + 3.2 and d = -1 mirrors it to cy - 3.2. Stroke
// and fill both clear the path, which is why each part starts with its own move.
void arrow(Canvas& c, double cx, double cy, bool down)
{
	cairo_t* cr = c.cr();
	const double d = down ? 1 : -1;
	cairo_move_to(cr, cx, cy - 3.5 * d);
	cairo_line_to(cr, cx, cy + 2 * d);
	c.set(style::label());
	cairo_set_line_width(cr, 1.2);
	cairo_stroke(cr);
	cairo_move_to(cr, cx - 2.5, cy + 0.5 * d);
	cairo_line_to(cr, cx + 2.5, cy + 0.5 * d);
	cairo_line_to(cr, cx, cy + 3.2 * d);
	cairo_close_path(cr);
	cairo_fill(cr);
	// The base line doesn't use d: it stays below the arrow in both directions, so the pair reads
	// as into and out of a tray.
	cairo_move_to(cr, cx - 3.5, cy + 4.5);
	cairo_line_to(cr, cx + 3.5, cy + 4.5);
	cairo_stroke(cr);
}

void lcd_window(Canvas& c, double x, double y, double w, double h)
{
	c.inset(x, y, w, h, 2, style::lcd());
}

void draw_header(Canvas& c)
{
	using namespace style;
	cairo_t* cr = c.cr();
	c.fill_rect(0, 0, 736, 34, rgb(0x121316));
	// A dark row above a light one makes the lower edge of the header look cut in.
	c.fill_rect(0, 34, 736, 1, rgb(0x050506));
	c.fill_rect(0, 35, 736, 1, rgb(0x2e3238));
	// Logo: a V of two strokes, the right one in the accent.
	cairo_move_to(cr, 16, 9);
	cairo_line_to(cr, 24, 26);
	c.set(title());
	cairo_set_line_width(cr, 3);
	cairo_stroke(cr);
	cairo_move_to(cr, 24, 26);
	cairo_line_to(cr, 32, 9);
	c.set(accent());
	cairo_stroke(cr);
	c.font(Face::BOLD, 17);
	cairo_t* t = c.cr();
	cairo_move_to(t, 40, 24);
	c.set(title());
	// Letter-spaced name.
	const char* name = "VORTIGAN";
	double x = 40;
	// Steps byte by byte, which is right just for ASCII; a multi-byte UTF-8 letter would be torn
	// apart.
	for (const char* p = name; *p; ++p) {
		const std::string ch(1, *p);
		c.text(ch, x, 24, title());
		// x keeps its fraction while text() rounds each start, so rounding errors don't add up
		// along the word. The width is that of the font selected before the loop.
		x += c.text_width(ch) + 2.5;
	}
	c.font(Face::REGULAR, 8);
	c.text("MULTIBAND DISTORTION", x + 8, 24, label_dim());
	c.font(Face::BOLD, 8);
	// The two escaped bytes are one UTF-8 middle dot. Alignment 2 makes the line end at x = 720
	// whatever its width.
	c.text("4 BANDS  \xc2\xb7  112 SHAPES", 720, 24, label_dim(), 2);
}

// Paints the left panel first and then the recesses and labels on it. Labels take their place from
// the control they name, but the panel and the LED recess have fixed coordinates and must be moved
// by hand if the layout constants change.
void draw_left(Canvas& c)
{
	using namespace style;
	panel(c, 6, 39, 160, 159);
	// Setup button face (the button itself draws nothing).
	const Pt s = misc(GC::MiscCtrl_SETUP);
	button_face(c, s, 18, 20);
	// Three bars of 8 pixels with 5 on either side fill the 18 pixel face evenly; their tops are
	// at 6, 9 and 12.
	for (int i = 0; i < 3; ++i) c.fill_rect(s.x + 5, s.y + 6 + 3 * i, 8, 1.4, label());
	put_label(c, "SETUP", s.x - 4, s.y + 13, 2);
	// Tempo: the spin and its read-out.
	const Pt sp = misc(GC::MiscCtrl_TEMPO_SPIN);
	const Pt tb = misc_tb(GC::MiscTb_TEMPO);
	lcd_window(c, tb.x - 2, tb.y - 2, 44, 15);
	c.fill_round_rect(sp.x - 1, sp.y - 1, 11, 24, 2, rgb(0x0a0b0c));
	put_label(c, "TEMPO", sp.x - 4, tb.y + 8, 2);
	put_small(c, "BPM", tb.x + 20, tb.y + 21, 1);
	// Bypass, pre-distortion and stereo link.
	const Pt by = param(1), pre = param(8), st = param(5);
	put_label(c, "BYPASS", by.x - 4, by.y + 10, 2);
	// A well is painted before its label so that its rim, which extends past the knob's box, can't
	// cover the text.
	well(c, pre, 27, 27);
	put_label(c, "PRE", pre.x - 5, pre.y + 12, 2);
	put_label(c, "DRIVE", pre.x - 5, pre.y + 21, 2);
	put_label(c, "ST LINK", st.x - 4, st.y + 10, 2);
	// Input: three LEDs over the trim knob.
	const Pt trim = param(4);
	c.inset(10, 98, 32, 15, 3, rgb(0x0c0d0f));
	for (GC::MiscCtrl m : {GC::MiscCtrl_INPUT_LED_1, GC::MiscCtrl_INPUT_LED_2, GC::MiscCtrl_INPUT_LED_3})
		unlit_led(c, misc(m));
	put_label(c, "INPUT", 26, 93, 1);
	well(c, trim, 22, 21);
	put_small(c, "TRIM", trim.x + 11, trim.y + 31, 1);
}

// Builds the frame from the outside in: a shadow 6 pixels beyond the display, a bevel 5 beyond it,
// then the face. 386 by 122 is the size of the "screen" pictures in Art.cpp, so a change there has
// to be repeated here.
void draw_display_frame(Canvas& c)
{
	using namespace style;
	const Pt d = misc(GC::MiscCtrl_DISPLAY);
	c.fill_round_rect(d.x - 6, d.y - 6, 386 + 12, 122 + 12, 8, rgb(0x000000), 0.5);
	c.fill_round_rect_vgrad(d.x - 5, d.y - 5, 386 + 10, 122 + 10, 7, rgb(0x2e3239), rgb(0x17191d));
	c.fill_rect(d.x, d.y, 386, 122, style::lcd());
	// Edit strip and the analysis grid (decades of frequency, level steps).
	c.fill_rect(d.x, d.y, 386, 18, rgb(0x120d0c));
	cairo_t* cr = c.cr();
	for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
		// Logarithmic scale from 20 Hz at the left edge; 1024 is ten octaves, so the right edge is
		// 20480 Hz. 1000 Hz is about 5.64 octaves up and lands about 217.9 pixels from the left.
		const double x = d.x + 386 * std::log(f / 20.0) / std::log(1024.0);
		const bool decade = f == 100.0 || f == 1000.0 || f == 10000.0;
		// Rounding to a whole pixel keeps the line one column wide and sharp. It starts under the
		// 18 pixel strip, and 19 + 103 ends exactly at the bottom edge, 122.
		c.fill_rect(std::round(x), d.y + 19, 1, 103, decade ? rgb(0x2a1714) : rgb(0x1a1110));
	}
	// Four lines split the 104 rows under the strip into five steps of 20.8, rounded to 21, 42, 62
	// and 83.
	for (int i = 1; i < 5; ++i) c.fill_rect(d.x, d.y + 18 + std::round(104.0 * i / 5), 386, 1, rgb(0x1a1110));
	(void)cr;
	// Tone section beside the display.
}

// Works like draw_left: the panel first, then wells and recesses, with labels placed from the
// controls. The output and tone wells are sized for their knobs, so they must change together with
// the knob pictures.
void draw_right(Canvas& c)
{
	using namespace style;
	panel(c, 570, 39, 160, 159);
	// Preset panel: two pots with their read-outs, the memory, All, Load and Save buttons, the
	// slot keyboard.
	const Pt mode = hidden(0), time = hidden(4);
	well(c, mode, 17, 17);
	well(c, time, 17, 17);
	put_small(c, "TIME", time.x + 20, time.y + 12);
	put_small(c, "MODE", mode.x + 20, mode.y + 12);
	put_small(c, "MORPH", 578, 54);
	const Pt tb = misc_tb(GC::MiscTb_PRESET_MODE);
	lcd_window(c, tb.x - 1, tb.y - 2, 87, 15);
	const Pt ld = misc(GC::MiscCtrl_PRESET_LOAD), sv = misc(GC::MiscCtrl_PRESET_SAVE);
	button_face(c, ld, 16, 13);
	// The centres differ by a pixel because the base line is fixed below them: it falls at 10 for
	// load and 11 for save, both inside the 13 pixel face.
	arrow(c, ld.x + 8, ld.y + 5.5, true);
	button_face(c, sv, 16, 13);
	arrow(c, sv.x + 8, sv.y + 6.5, false);
	const Pt k0 = misc(GC::MiscCtrl_PRESET_SLOT_0);
	// One recess serves the whole slot keyboard and is placed from slot 0 alone, so the other keys
	// must keep their distance from it.
	c.inset(k0.x - 3, k0.y - 14, 88, 28, 3, rgb(0x0c0d0f));
	// Output: level meter over the master volume, then the dry/wet mix.
	const Pt vu = misc(GC::MiscCtrl_OUTPUT_METER);
	// One pixel of border around the meter, whose "vu" picture is 34 by 13.
	c.inset(vu.x - 1, vu.y - 1, 36, 15, 2, rgb(0x0c0d0f));
	put_label(c, "OUTPUT", vu.x + 17, vu.y - 4, 1);
	const Pt vol = param(3), dw = param(2);
	well(c, vol, 22, 21);
	put_small(c, "LEVEL", vol.x + 11, vol.y + 31, 1);
	well(c, dw, 15, 15);
	put_small(c, "DRY/WET", dw.x + 7.5, dw.y + 25, 1);
	// Tone filter.
	const Pt tf = param(6), ts = param(7);
	well(c, tf, 27, 27);
	well(c, ts, 27, 27);
	// 31 is the knob's 27 pixels plus a gap of 4.
	put_label(c, "TONE", tf.x + 31, tf.y + 12);
	put_small(c, "FREQ", tf.x + 31, tf.y + 21);
	put_small(c, "SHAPE", ts.x + 31, ts.y + 17);
}

// lines holds pairs, a key and its explanation, and n counts the pairs: n = 4 reads eight strings.
// Rows are 9 pixels apart, starting 11 below the heading.
void legend(Canvas& c, double x, double y, const char* head, const char* const* lines, int n)
{
	put_label(c, head, x, y);
	for (int i = 0; i < n; ++i) {
		c.font(Face::CONDENSED_BOLD, 6.5);
		c.text(lines[2 * i], x, y + 11 + 9 * i, style::accent_hot());
		c.font(Face::REGULAR, 6.5);
		c.text(lines[2 * i + 1], x + 14, y + 11 + 9 * i, style::label_dim());
	}
}

void draw_bands(Canvas& c)
{
	using namespace style;
	cairo_t* cr = c.cr();
	// Crossover strip: a frequency ruler over the band columns, the three split knobs between them
	// and each band's level meter.
	panel(c, 6, 204, 724, 75);
	put_label(c, "CROSSOVER", 16, 222);
	// The ruler runs from the left edge of the first column to the right edge of the last one,
	// each column being 110 wide.
	const double r0 = 117, r1 = 117 + band_dx(3) + 110;
	c.fill_rect(r0, 225, r1 - r0, 1, rgb(0x4a4e56));
	static const char* names[4] = {"LOW", "LOW MID", "HIGH MID", "HIGH"};
	for (long b = 0; b < 4; ++b) {
		const double x0 = 117 + band_dx(b);
		// The tint grows with the band: 0.22, 0.34, 0.46 and 0.58.
		c.fill_rect(x0 + 2, 224, 106, 3, accent(), 0.22 + 0.12 * b);
		put_small(c, names[b], x0 + 55, 237, 1);
	}
	for (int i = 0; i < 3; ++i) {
		const Pt p = param(13 + i);
		// Rounding and then adding a half puts the split line on a pixel centre, so it fills one
		// column instead of two half-bright ones. 13.5 is half the width of the knob.
		const double cx = std::round(p.x + 13.5) + 0.5;
		cairo_move_to(cr, cx, 221);
		cairo_line_to(cr, cx, 244);
		c.set(label_dim());
		cairo_set_line_width(cr, 1);
		cairo_stroke(cr);
		// Comes after the line so that the well hides its middle, leaving the ends visible above
		// and below the knob.
		well(c, p, 27, 26);
	}
	static const char* gate_legend[8] = {"T", "threshold", "A", "attack", "R", "release", "#", "amount"};
	static const char* type_legend[6] = {"1x", "plain", "3x", "three-fold", "od", "odd"};
	static const char* out_legend[6] = {"S", "solo", "M", "mute", "M/S", "mid / side"};
	panel(c, 6, 283, 104, 323);
	legend(c, 14, 300, "GATE", gate_legend, 4);
	legend(c, 14, 360, "TYPE", type_legend, 3);
	legend(c, 14, 410, "OUTPUT", out_legend, 3);
	static const char* shape_legend[6] = {"\xe2\x97\x8f", "shape (top)", "\xe2\x97\x8f", "body (middle)", "\xe2\x97\x8f", "gain (large)"};
	legend(c, 14, 460, "DISTORTION", shape_legend, 3);
	put_small(c, "Click a knob: the display", 14, 520);
	put_small(c, "shows its value. Click", 14, 529);
	put_small(c, "that value to type one.", 14, 538);
	put_small(c, "A knob's ring jumps to", 14, 547);
	put_small(c, "min, max or a mark.", 14, 556);
	panel(c, 626, 283, 104, 323);
	// An engraved mark on the right.
	cairo_move_to(cr, 660, 420);
	cairo_line_to(cr, 678, 458);
	cairo_line_to(cr, 696, 420);
	c.set(rgb(0x121317));
	cairo_set_line_width(cr, 7);
	cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
	cairo_stroke(cr);
	// The same V again, thin, light and one pixel lower: a lit edge inside the dark groove makes
	// it look engraved.
	cairo_move_to(cr, 660, 421);
	cairo_line_to(cr, 678, 459);
	cairo_line_to(cr, 696, 421);
	c.set(rgb(0x30343b), 0.8);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	put_small(c, "VORTIGAN", 678, 476, 1);

	for (long b = 0; b < 4; ++b) {
		const double dx = band_dx(b);
		const double x0 = 117 + dx;
		panel(c, x0, 283, 110, 323);
		// Level meter in the crossover strip, under the band's name.
		const Pt lm = band_pos(GC::MiscCtrlBand_LEVEL_METER, b);
		c.inset(lm.x - 1, lm.y - 1, 36, 15, 2, rgb(0x0c0d0f));
		put_small(c, "BAND " + std::to_string(b + 1), lm.x - 4, lm.y + 10, 2);
		// First parameter of the band's block. Blocks are 17 apart, so the bases are 32, 49, 66
		// and 83, and a fixed offset selects the same control in each band: the mix of band index
		// 2 is 66 + 12 = 78.
		const long base = 32 + 17 * b;
		// Shaping knobs.
		well(c, param(base + 0), 33, 33);
		well(c, param(base + 1), 41, 41);
		well(c, param(base + 2), 56, 56);
		const Pt sh = param(base + 0), ga = param(base + 2);
		put_small(c, "SHAPE", sh.x - 1, sh.y + 8, 2);
		put_small(c, "GAIN", ga.x + 57, ga.y + 52);
		// Gate column.
		for (int k = 6; k <= 9; ++k) well(c, param(base + k), 17, 17);
		const Pt g0 = param(base + 6);
		static const char* gate[4] = {"T", "A", "R", "#"};
		// The letters step down 20 pixels from the first gate knob and don't read the other knobs'
		// positions, so a new spacing in the layout constants needs a change here as well.
		for (int k = 0; k < 4; ++k) put_small(c, gate[k], g0.x - 2, g0.y + 20 * k + 11, 2);
		// Alteration, type and bias.
		const Pt alt = param(base + 5);
		well(c, alt, 17, 17);
		put_small(c, "ALT", alt.x + 8.5, alt.y - 3, 1);
		const Pt ty = band_pos(GC::MiscCtrlBand_TYPE_PIC, b);
		// The "pldist" picture is 34 by 24, which leaves 2 pixels free at the left, top and bottom
		// and 10 at the right.
		c.inset(ty.x - 2, ty.y - 2, 46, 28, 2, rgb(0x0c0a0a));
		put_small(c, "TYPE", ty.x - 4, ty.y + 15, 2);
		const Pt bi = param(base + 4);
		put_small(c, "BIAS", bi.x, bi.y + 12, 2);
		// Feedback.
		const Pt fa = param(16 + 4 * b), ff = param(17 + 4 * b), fs = param(18 + 4 * b);
		well(c, fa, 20, 20);
		well(c, ff, 15, 15);
		well(c, fs, 15, 15);
		put_small(c, "FDBK", fa.x - 4, fa.y + 13, 2);
		// Output section: pan, solo, mute, mid/side, fader, band mix.
		const Pt pan = param(base + 10), mix = param(base + 12), ms = param(base + 13), so = param(base + 14),
				 mu = param(base + 15);
		well(c, pan, 20, 21);
		well(c, mix, 17, 17);
		put_small(c, "S", so.x - 2, so.y + 10, 2);
		put_small(c, "M", mu.x - 2, mu.y + 10, 2);
		put_small(c, "M/S", ms.x + 7.5, ms.y + 23, 1);
		put_small(c, "MIX", mix.x + 8.5, mix.y + 26, 1);
		const Pt vol = param(base + 11);
		c.fill_round_rect(vol.x + 36, vol.y + 40, 28, 52, 4, rgb(0x0d0e10), 0.8);
		put_small(c, "VOL", vol.x + 50, vol.y + 101, 1);
	}
}

}  // namespace

// Paints the whole picture in back-to-front order. The gradient is opaque and covers the full
// canvas, so it has to come before the sections.
void draw_background(Canvas& c)
{
	cairo_t* cr = c.cr();
	cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 617);
	cairo_pattern_add_color_stop_rgb(g, 0, 0.125, 0.135, 0.155);
	cairo_pattern_add_color_stop_rgb(g, 1, 0.075, 0.08, 0.09);
	cairo_rectangle(cr, 0, 0, 736, 617);
	cairo_set_source(cr, g);
	cairo_fill(cr);
	// The context keeps its own reference to the pattern, so ours can be released here.
	cairo_pattern_destroy(g);
	draw_header(c);
	draw_left(c);
	draw_right(c);
	draw_display_frame(c);
	draw_bands(c);
}

}  // namespace artgen
