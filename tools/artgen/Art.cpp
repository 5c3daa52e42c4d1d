/*
 * Turns a series index and a frame number into a finished picture. draw_picture reads the series
 * row, draw_series finds the drawer by the series name, and the result is stamped with the
 * identity mark. Names are tried in order: the knob strips, then the fixed names, then the
 * selection rings named in the pot table. Canvas size and pixel format are chosen here for the
 * fixed names, while knobs and rings take their size from the pot table.
 */
#include "Art.h"

#include "Drawers.h"

#include "effect/gui/GuiPicIdentity.h"
#include "effect/gui/GuiPicTable.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace artgen {

namespace {

struct Size {
	int w, h;
};

// Linear search by text, not by pointer; the first row with this base wins, and null means no row
// has it.
const GuiPotInfo* pot_row_of_knob(const char* base)
{
	for (const GuiPotInfo& p : GuiPicTable::_pot_info_arr)
		if (std::strcmp(p.base, base) == 0) return &p;
	return nullptr;
}

// The null test must come first, because building a std::string from a null sel_base is undefined.
// A row with sel_base "x" answers to the series "x_sel".
const GuiPotInfo* pot_row_of_ring(const std::string& series)
{
	for (const GuiPotInfo& p : GuiPicTable::_pot_info_arr)
		if (p.sel_base != nullptr && series == std::string(p.sel_base) + "_sel") return &p;
	return nullptr;
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Knob film strips: size from the knob row, look by size.
bool draw_knob_series(const char* name, int frame, int n, Picture& out)
{
	struct K {
		const char* name;
		KnobKind kind;
		bool bipolar;
	};
	// A name listed here must also be the base of a row in _pot_info_arr, since the canvas size is
	// read from that row.
	static const K knobs[] = {
		{"amt", KnobKind::SMALL, false},
		{"band", KnobKind::MEDIUM, false},
		{"body", KnobKind::LARGE, false},
		{"dial", KnobKind::MEDIUM, false},
		{"fdbk", KnobKind::SMALL, false},
		{"freq", KnobKind::SMALL, false},
		{"gain", KnobKind::HERO, false},
		{"in", KnobKind::SMALL, false},
		{"mix", KnobKind::SMALL, false},
		{"mode", KnobKind::SMALL, false},
		{"pan", KnobKind::SMALL, true},
		{"shape", KnobKind::LARGE, false},
	};
	for (const K& k : knobs) {
		if (!is(k.name, name)) continue;
		const GuiPotInfo* row = pot_row_of_knob(name);
		Canvas c(row->box_w, row->box_h);
		// The quarter pixel keeps the smoothed rim inside the canvas: a 27 by 26 box gives 13 -
		// 0.25 = 12.75.
		const double r = std::min(row->box_w, row->box_h) / 2.0 - 0.25;
		KnobLook look{k.kind, k.bipolar, row->box_w / 2.0, row->box_h / 2.0, r};
		// The first frame maps to 0 and the last to 1, so with 65 frames frame 32 is 0.5. A
		// single-frame strip would divide by zero and gets 0 instead.
		draw_knob(c, look, n > 1 ? double(frame) / (n - 1) : 0.0);
		out = Picture{c.image(), PixelFormat::ALPHA_24};
		return true;
	}
	return false;
}

Picture draw_series(const char* name, int frame, int n)
{
	Picture out;
	if (draw_knob_series(name, frame, n, out)) return out;
	const double v = n > 1 ? double(frame) / (n - 1) : 0.0;
	// Runs one drawer on a fresh canvas and copies the pixels out before the canvas is destroyed
	// at the end of the call.
	auto make = [&](int w, int h, PixelFormat fmt, auto&& fn) {
		Canvas c(w, h);
		fn(c);
		return Picture{c.image(), fmt};
	};
	if (is(name, "bkg")) return make(736, 617, PixelFormat::OPAQUE_24, [](Canvas& c) { draw_background(c); });
	if (is(name, "bias")) return make(51, 31, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_bias(c, v); });
	if (is(name, "vol")) return make(148, 136, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_fader(c, v); });
	if (is(name, "vu")) return make(34, 13, PixelFormat::OPAQUE_8, [&](Canvas& c) { draw_level_meter(c, frame, n); });
	if (is(name, "vudyn")) return make(13, 46, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_dyn_meter(c, frame, n); });
	if (is(name, "backlight"))
		return make(24, 57, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_backlight(c, frame == 1); });
	if (is(name, "spot")) return make(15, 15, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_round_switch(c, v); });
	if (is(name, "spot_sel"))
		return make(15, 15, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_select_outline(c, frame == 1); });
	if (is(name, "spotm")) return make(10, 11, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_key(c, v); });
	if (is(name, "spotmall"))
		return make(86, 41, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_load_flash(c, frame == 1); });
	if (is(name, "mem")) return make(18, 14, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_text_switch(c, "M", frame == 1); });
	if (is(name, "all")) return make(24, 14, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_push_label(c, "ALL", frame == 1); });
	if (is(name, "ff_spec_in"))
		return make(18, 13, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_text_switch(c, "IN", frame == 1); });
	if (is(name, "ff_spec_out"))
		return make(20, 13, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_text_switch(c, "OUT", frame == 1); });
	if (is(name, "spdist_u")) return make(9, 8, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_spin_part(c, 0, frame == 1); });
	if (is(name, "spdist_h")) return make(9, 7, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_spin_part(c, 1, frame == 1); });
	if (is(name, "spdist_d")) return make(9, 7, PixelFormat::ALPHA_8, [&](Canvas& c) { draw_spin_part(c, 2, frame == 1); });
	if (is(name, "pldist")) {
		// 0-37 plain family, then 1-37 of the "3x" and of the "Odd" family.
		const int family = frame < 38 ? 0 : (frame < 75 ? 1 : 2);
		// Frame 37 is plain 37, frame 38 is number 1 of family 1, frame 74 its number 37, and
		// frame 75 number 1 of family 2. The last type, frame 111, is number 37, which makes 112
		// types in all.
		const int number = frame < 38 ? frame : (frame < 75 ? frame - 37 : frame - 74);
		return make(34, 24, PixelFormat::OPAQUE_8, [&](Canvas& c) { draw_type(c, family, number); });
	}
	if (is(name, "vl_in")) return make(7, 7, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_input_led(c); });
	// The two frames differ in width, 7 and 9 pixels, so code using this series can't assume one
	// size for all frames.
	if (is(name, "tl_02"))
		return make(frame == 0 ? 7 : 9, 7, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_auto_mark(c, frame == 1); });
	if (is(name, "screen")) return make(386, 122, PixelFormat::OPAQUE_24, [&](Canvas& c) { draw_screen(c, frame); });
	// Shares the drawer of "screen"; -1 stands apart from the frame numbers that series passes.
	if (is(name, "startup")) return make(386, 122, PixelFormat::OPAQUE_24, [&](Canvas& c) { draw_screen(c, -1); });
	if (is(name, "screen_mask")) return make(386, 122, PixelFormat::ALPHA_24, [&](Canvas& c) { draw_screen_mask(c); });
	if (is(name, "matrix")) return make(379, 113, PixelFormat::OPAQUE_24, [&](Canvas& c) { draw_matrix(c); });
	if (is(name, "reflect")) return make(388, 62, PixelFormat::OPAQUE_24, [&](Canvas& c) { draw_reflection(c, 1.0); });
	if (is(name, "tempo_reflect"))
		return make(37, 10, PixelFormat::OPAQUE_24, [&](Canvas& c) { draw_reflection(c, 0.8); });
	if (is(name, "zomi_reflect"))
		return make(80, 10, PixelFormat::OPAQUE_24, [&](Canvas& c) { draw_reflection(c, 0.8); });
	// Rings come last, so a fixed name such as "spot_sel" is taken by its own branch before the
	// pot table is searched.
	if (const GuiPotInfo* row = pot_row_of_ring(name))
		return make(row->sel_w, row->sel_h, PixelFormat::ALPHA_24,
		            [&](Canvas& c) { draw_select_ring(c, *row, frame, n); });
	// Reached by a series added to the table without a branch here; throwing stops the run instead
	// of yielding an empty picture.
	throw std::runtime_error(std::string("artgen: no drawing for series ") + name);
}

}  // namespace

Picture draw_picture(int series, int frame)
{
	const GuiPicSeries& s = GuiPicTable::_series_arr[series];
	Picture p = draw_series(s.name, frame, s.nbr_frames);
	const GuiPicIdentity::Place m = GuiPicIdentity::get_place(series);
	// The mark may touch the right edge but not cross it: three pixels in a 7 pixel wide picture
	// can start at x = 4, not at 5. It lies on one row, so y needs no length added.
	if (m.x < 0 || m.y < 0 || m.x + GuiPicIdentity::MARK_LEN > p.img.w || m.y >= p.img.h)
		throw std::runtime_error(std::string("artgen: identity mark outside the picture of ") + s.name);
	for (int i = 0; i < GuiPicIdentity::MARK_LEN; ++i) {
		uint8_t* px = p.img.at(m.x + i, m.y);
		// Opaque formats drop the drawn alpha on output, so these pixels are made opaque here and
		// pass the test below.
		if (p.fmt == PixelFormat::OPAQUE_24 || p.fmt == PixelFormat::OPAQUE_8) px[3] = 255;
		// Where the place demands opacity, one translucent mark pixel rejects the frame. Setting
		// ARTGEN_NO_MARK_CHECK to any value, even an empty one, turns this test off, but not the
		// bounds test above.
		if (m.opaque && px[3] != 255 && std::getenv("ARTGEN_NO_MARK_CHECK") == nullptr)
			throw std::runtime_error(std::string("artgen: identity mark not on opaque pixels in ") + s.name + " frame "
			                         + std::to_string(frame));
	}
	// Must follow the drawing, which would otherwise paint over the mark. The frame number goes in
	// too, so it is applied per frame and not once per series.
	GuiPicIdentity::encode(p.img.at(m.x, m.y), series, frame);
	return p;
}

}  // namespace artgen
