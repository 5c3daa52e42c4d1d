/*
 * Loads the editor's pictures and font through the inherited resource loader, then dresses
 * controls that callers hand in by reference. load_rsc() has to succeed first, because the setup
 * methods look pictures up by name or by index among those loaded. Knobs take their settings from
 * rows of the shared knob table, while the other controls have picture names, boxes and timings
 * written in their own setup methods. Small private helpers do the work that knobs, buttons,
 * flip-flops and spins have in common.
 */
#include "effect/gui/GuiSetup.h"

#include "effect/gui/VortiganCtrl.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "lib/reviru/PictureMultiply.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/SideClick.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/VuMeterLed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

// These are references to the table's arrays, not copies. The length is part of the type, so a
// table of another size would not bind and the build would stop.
const GuiPicRef (&GuiSetup::_pic_ref_arr)[GuiSetup::NBR_PIC] = GuiPicTable::_pic_ref_arr;
char const* const (&GuiSetup::_font_ref_arr_0)[GuiSetup::NBR_FONT] = GuiPicTable::_font_name_arr;
const GuiPotInfo (&GuiSetup::_pot_info_arr)[GuiSetup::PotType_NBR_ELT] = GuiPicTable::_pot_info_arr;

// A PotType value is used directly as a row index. The assertion compares only the counts, so a
// new type also needs its row at the same position in the table.
static_assert(int(GuiSetup::PotType_NBR_ELT) == int(GuiPicTable::NBR_POT_TYPE), "one knob row per type");

// Each checker's zone is fixed at construction, so one static object can serve several controls
// and editors.
GuiSetup_BandVolCustomChecker GuiSetup::_band_vol_checker;
GuiSetup_VortiganCtrlCustomChecker GuiSetup::_vortigan_ctrl_checker;
GuiSetup_BiasCustomChecker GuiSetup::_bias_checker;
reviru::BoundingBoxNullChecker GuiSetup::_null_checker;

namespace {

const int TOP_LAYER_NBR_PIC = 3;
const double REFRESH_PERIOD = 1.0 / 30;
const int SPIN_W = 9;
const int SPIN_H = 22;

}  // namespace

bool GuiSetupRectChecker::check_point(const reviru::Coord2D& p)
{
	return _zone.contains(p);
}

// Resources ----------------------------------------------------------------------------------

int GuiSetup::load_rsc()
{
	return do_load_rsc();
}

int GuiSetup::do_load_rsc()
{
	// Row i of the table is handed over as entry i. Knob, ring and distortion frames are later
	// reached by counting on from a first index, so consecutive frames must stay consecutive in
	// the table.
	std::vector<rizi::GraphRscMixinPicRef> ref_arr(static_cast<size_t>(NBR_PIC));
	for (int i = 0; i < NBR_PIC; ++i) {
		ref_arr[size_t(i)]._name = _pic_ref_arr[i].name;
		ref_arr[size_t(i)]._hot_x = _pic_ref_arr[i].hot_x;
		ref_arr[size_t(i)]._hot_y = _pic_ref_arr[i].hot_y;
	}
	char const* font_arr[NBR_FONT];
	for (int i = 0; i < NBR_FONT; ++i) {
		font_arr[i] = _font_ref_arr_0[i];
	}
	// A picture the bundle cannot supply (missing, unreadable or refused) is a failed load,
	// not an exception through the host's call.
	try {
		if (graph_rsc_load_pic(ref_arr.data(), NBR_PIC) != 0) {
			QLOG_ERROR("GuiSetup::load_rsc(): a picture could not be created");
			return -1;
		}
		// Reached only when the pictures loaded; a picture failure has already returned -1.
		if (graph_rsc_load_font(font_arr, NBR_FONT) != 0) {
			QLOG_ERROR("GuiSetup::load_rsc(): the font could not be created");
			return -1;
		}
	} catch (const std::exception& e) {
		QLOG_ERROR("GuiSetup::load_rsc(): %1%", e.what());
		return -1;
	}
	return 0;
}

// Knobs --------------------------------------------------------------------------------------

bool GuiSetup::has_select_ctrl(PotType type)
{
	// The row is read without a range check, so type must be a real row and not PotType_NBR_ELT.
	return _pot_info_arr[type].nbr_sel_frames > 0;
}

reviru::Coord2D GuiSetup::get_select_offset(PotType type)
{
	const GuiPotInfo& row = _pot_info_arr[type];
	return reviru::Coord2D(row.sel_off_x, row.sel_off_y);
}

// fmt must hold exactly one %s, which base replaces: base "abc" gives "abc00" with "%s00" and
// "abc_sel00" with "%s_sel00". Names are cut at 63 characters.
long GuiSetup::find_frame0(char const* base, char const* fmt) const
{
	char name[64];
	std::snprintf(name, sizeof(name), fmt, base);
	return get_pic_index(name);
}

// Applies the settings common to all knobs first, then lets the switch override them for a few
// types. Even when the frames are missing, the rest of the setup is still done and only the result
// tells.
bool GuiSetup::setup_pot(reviru::PotInterp& pot, PotType type)
{
	const GuiPotInfo& row = _pot_info_arr[type];
	const long i0 = find_frame0(row.base, "%s00");
	// The sign of nbr_frames gives the playing order and its absolute value the number of frames.
	const int n = std::abs(row.nbr_frames);
	bool ok_flag = true;
	// The whole run must fit: with i0 = 10 and n = 5 the last index is 14, so at least 15 pictures
	// are needed.
	if (i0 < 0 || i0 + n > get_nbr_pic()) {
		// Frames counted from a missing first frame would be other pictures of the table.
		pot.set_nbr_button_frames(0);
		ok_flag = false;
	} else {
		pot.set_nbr_button_frames(n);
		for (int k = 0; k < n; ++k) {
			// A negative count reverses the run. With nbr_frames = -4 and i0 = 20, frame 0 takes
			// picture 23 and frame 3 takes picture 20.
			const long index = (row.nbr_frames >= 0) ? i0 + k : i0 + n - 1 - k;
			pot.set_button_pic(k, get_pic(index));
		}
	}
	pot.set_motion_blur(true);
	pot.set_height(256);
	pot.set_xy_rate(0.03125f);
	pot.set_box(reviru::Rect(0, 0, row.box_w, row.box_h));
	// The table holds the mark's position relative to the knob, while setup_top_layer() wants the
	// picture point that falls on the control's origin, hence the change of sign.
	setup_top_layer(pot, -row.tl_off_x, -row.tl_off_y);

	switch (type) {
	case PotType_BAND_VOL:
		pot.set_custom_checker(_band_vol_checker);
		pot.enable_cursor_checker(40, 90, 13);
		break;
	case PotType_VU:
	case PotType_VU_DYN:
		pot.set_custom_checker(_null_checker);
		break;
	case PotType_BIAS:
		pot.set_custom_checker(_bias_checker);
		// Replaces the common height and rate set above, so it must stay after them.
		pot.set_height(8192);
		pot.set_xy_rate(64);
		break;
	default:
		break;
	}
	return ok_flag;
}

// The result tells only whether the row has a ring. It is true even if the ring's or the knob's
// frames were not loaded.
bool GuiSetup::setup_pot(reviru::PotInterp& pot, reviru::SideClick& side_click, PotType type)
{
	const GuiPotInfo& row = _pot_info_arr[type];
	if (row.nbr_sel_frames <= 0) {
		setup_pot(pot, type);
		return false;
	}

	const long i0 = find_frame0(row.sel_base, "%s_sel00");
	// Missing ring frames leave the side click without pictures, but its box, binding and zones
	// are still set below.
	if (i0 < 0 || i0 + row.nbr_sel_frames > get_nbr_pic()) {
		side_click.set_nbr_button_frames(0);
	} else {
		side_click.set_nbr_button_frames(row.nbr_sel_frames);
		for (int k = 0; k < row.nbr_sel_frames; ++k) {
			side_click.set_button_pic(k, get_pic(i0 + k));
		}
	}
	side_click.set_box(reviru::Rect(0, 0, row.sel_w, row.sel_h));
	pot.bind(side_click);

	if (row.nbr_zones > 0) {
		// A row owns a run of the shared zone array: zone_first = 4 and nbr_zones = 3 add zones 4,
		// 5 and 6.
		for (int z = row.zone_first; z < row.zone_first + row.nbr_zones; ++z) {
			const GuiSideClickZone& zone = GuiPicTable::_zone_arr[z];
			side_click.add_zone(reviru::Rect(zone.x1, zone.y1, zone.x2, zone.y2), zone.value);
		}
	} else {
		side_click.set_custom_checker(_null_checker);
	}

	setup_pot(pot, type);
	return true;
}

void GuiSetup::setup_side_click(reviru::SideClick& side_click, int x, int y, int w, int h, double value)
{
	// Rect takes two corners, not a size: x = 10 and w = 5 give a right edge of 15.
	side_click.add_zone(reviru::Rect(x, y, x + w, y + h), value);
}

void GuiSetup::setup_top_layer(reviru::ControlInterface& control, int x, int y)
{
	// Enabled here: a control whose layer stays disabled would never show the host's marks.
	control.enable_top_layer(true);
	control.set_top_layer_nbr_pic(TOP_LAYER_NBR_PIC);
	control.set_top_layer_pic(1, get_pic("tl_02_1"));
	control.set_top_layer_pic(2, get_pic("tl_02_0"));
	control.set_cur_top_layer_pic(0);
	control.set_top_layer_offset(x, y);
}

// Buttons ------------------------------------------------------------------------------------

void GuiSetup::setup_push_button(reviru::PushButton& pb, char const* const* name_arr, int nbr_frames, int w, int h,
                                 double transition_time)
{
	// With zero frames the loop never reads name_arr, so callers may then pass nullptr.
	pb.set_nbr_button_frames(nbr_frames);
	for (int k = 0; k < nbr_frames; ++k) {
		pb.set_button_pic(k, get_pic(name_arr[k]));
	}
	pb.set_box(reviru::Rect(0, 0, w, h));
	pb.set_transition_time(transition_time);
}

// This button and the four after it get a box but no frames.
void GuiSetup::setup_pb_menu_disto(reviru::PushButton& pb)
{
	setup_push_button(pb, nullptr, 0, 33, 14, 0);
}

void GuiSetup::setup_pb_menu_setup(reviru::PushButton& pb)
{
	setup_push_button(pb, nullptr, 0, 18, 20, 0);
}

void GuiSetup::setup_pb_load(reviru::PushButton& pb)
{
	setup_push_button(pb, nullptr, 0, 16, 13, 0);
}

void GuiSetup::setup_pb_save(reviru::PushButton& pb)
{
	setup_push_button(pb, nullptr, 0, 16, 13, 0);
}

void GuiSetup::setup_pb_disto_family(reviru::PushButton& pb)
{
	setup_push_button(pb, nullptr, 0, 11, 11, 0);
}

void GuiSetup::setup_pb_load_success(reviru::PushButton& pb)
{
	// Two flashes over a blank frame.
	static char const* const name_arr[] = {
		"spotmall00", "spotmall00", "spotmall01", "spotmall01", "spotmall00",
		"spotmall00", "spotmall01", "spotmall01", "spotmall00", "spotmall00"};
	// Names are listed in pairs so that each state lasts two frames: 0 0 1 1 0 0 1 1 0 0. The
	// count is typed by hand and must not exceed the array, or the helper would read past its end;
	// the same holds for the other name lists.
	setup_push_button(pb, name_arr, 10, 86, 41, 1.3);
	pb.set_custom_checker(_null_checker);
}

void GuiSetup::setup_pb(reviru::PushButton& pb)
{
	static char const* const name_arr[] = {"spot00", "spot01", "spot02", "spot03", "spot04"};
	setup_push_button(pb, name_arr, 5, 15, 15, 0.2);
}

void GuiSetup::setup_pb_all(reviru::PushButton& pb)
{
	static char const* const name_arr[] = {"all00", "all01"};
	setup_push_button(pb, name_arr, 2, 24, 14, 0.2);
	pb.set_disabled_transparency(0.3f);
}

// The index plays no part, so all preset buttons get the same look.
void GuiSetup::setup_pb_preset(reviru::PushButton& pb, long /*index*/)
{
	static char const* const name_arr[] = {"spotm00", "spotm01", "spotm02", "spotm03", "spotm04"};
	setup_push_button(pb, name_arr, 5, 10, 11, 0.2);
}

void GuiSetup::setup_flip_flop(reviru::FlipFlop& ff, char const* const* name_arr, int nbr_frames, int w, int h)
{
	ff.set_nbr_button_frames(nbr_frames);
	for (int k = 0; k < nbr_frames; ++k) {
		ff.set_button_pic(k, get_pic(name_arr[k]));
	}
	ff.set_box(reviru::Rect(0, 0, w, h));
	// The transition time is the same for every flip-flop, whereas push buttons pass their own.
	ff.set_transition_time(0.2);
}

void GuiSetup::setup_ff(reviru::FlipFlop& ff)
{
	static char const* const name_arr[] = {"spot00", "spot01", "spot02", "spot03", "spot04"};
	setup_flip_flop(ff, name_arr, 5, 15, 15);
	// Puts the mark's hot point 8 right and 6 down from the origin, near the middle of the 15 by
	// 15 box. The other flip-flops get no automation marks.
	setup_top_layer(ff, -8, -6);
}

void GuiSetup::setup_ff_mem(reviru::FlipFlop& ff)
{
	static char const* const name_arr[] = {"mem00", "mem01"};
	setup_flip_flop(ff, name_arr, 2, 18, 14);
}

void GuiSetup::setup_ff_spec_in(reviru::FlipFlop& ff)
{
	static char const* const name_arr[] = {"ff_spec_in_0", "ff_spec_in_1"};
	setup_flip_flop(ff, name_arr, 2, 18, 13);
}

void GuiSetup::setup_ff_spec_out(reviru::FlipFlop& ff)
{
	static char const* const name_arr[] = {"ff_spec_out_0", "ff_spec_out_1"};
	setup_flip_flop(ff, name_arr, 2, 20, 13);
}

// Pictures, spin, LEDs -----------------------------------------------------------------------

void GuiSetup::setup_pl_disto(reviru::PicLayer& pl)
{
	const long i0 = get_pic_index("pldist_000");
	const int nbr_types = 112;
	// All 112 pictures are added or none, in table order, so the layer never holds a partial set.
	if (i0 >= 0 && i0 + nbr_types <= get_nbr_pic()) {
		for (int k = 0; k < nbr_types; ++k) {
			pl.add_pic(get_pic(i0 + k), 1.0f);
		}
	}
	pl.set_box(reviru::Rect(0, 0, 34, 24));
	pl.set_custom_checker(_null_checker);
}

void GuiSetup::setup_spin_disto(reviru::Spin& spin)
{
	spin.set_button_up_pic_up(get_pic("spdist_u0"));
	spin.set_button_up_pic_down(get_pic("spdist_u1"));
	spin.set_button_down_pic_up(get_pic("spdist_d0"));
	spin.set_button_down_pic_down(get_pic("spdist_d1"));
	spin.set_button_center_pic_up(get_pic("spdist_h0"));
	spin.set_button_center_pic_down(get_pic("spdist_h1"));
	spin.set_box(reviru::Rect(0, 0, SPIN_W, SPIN_H));
	// One quick step is 1/112 of the range, matching the 112 pictures of setup_pl_disto(), and a
	// mouse step is half of that. GuiTempo replaces both quick steps after calling this method.
	spin.set_quick_step(-1.0 / 112);
	spin.set_mouse_step(-1.0 / 224);
	spin.set_very_quick_step(-1.0 / 112);
	// Half the 22 pixel height is 11, so the mark's hot point sits midway down the spin.
	setup_top_layer(spin, -4, -11);
}

void GuiSetup::setup_vu_led_preset(reviru::VuMeterLed& led)
{
	// Borrows the first and last frames of the preset button, and its 10 by 11 box, so a change to
	// that artwork shows here too.
	led.set_graduation_pic(get_pic("spotm00"));
	led.set_led_pic(get_pic("spotm04"));
	led.set_box(reviru::Rect(0, 0, 10, 11));
	led.set_time_refresh(REFRESH_PERIOD);
	led.set_custom_checker(_null_checker);
}

void GuiSetup::setup_vu_led_trim(reviru::VuMeterLed& led)
{
	// Unlike the other two LED setups, this one sets no graduation picture.
	led.set_led_pic(get_pic("vl_in"));
	led.set_box(reviru::Rect(0, 0, 7, 7));
	led.set_time_refresh(REFRESH_PERIOD);
	led.set_custom_checker(_null_checker);
}

void GuiSetup::setup_vl_band_limit(reviru::VuMeterLed& led)
{
	led.set_graduation_pic(get_pic("backlight00"));
	led.set_led_pic(get_pic("backlight01"));
	led.set_box(reviru::Rect(0, 0, 24, 57));
	led.set_time_refresh(REFRESH_PERIOD);
	led.set_custom_checker(_null_checker);
}

void GuiSetup::make_startup_screen_name(char* name, double time_stamp)
{
	const int nbr_screens = 20;
	// Converting NaN or infinity to an integer is undefined, and a negative remainder would print
	// a minus sign, so such times count as second 0.
	const long long sec = (std::isfinite(time_stamp) && time_stamp >= 0) ? static_cast<long long>(time_stamp) : 0;
	// A time of 47.9 becomes 47, then 47 % 20 = 7, giving "screen07": eight characters and the
	// terminator fill the 9 bytes.
	std::snprintf(name, 9, "screen%02d", int(sec % nbr_screens));
}

void GuiSetup::setup_vc(VortiganCtrl& vc)
{
	// One of the twenty start-up screens, picked by the second at which the editor is built.
	char name[9];
	make_startup_screen_name(name, reviru::Clock::get_time_stamp());
	vc.set_startup_pic(get_pic(name));
	vc.set_box(reviru::Rect(0, 0, 386, 122));
	// The checker's zone spans this box from row 18 down to 122, so a change of box size has to be
	// made in both places.
	vc.set_custom_checker(_vortigan_ctrl_checker);
}

void GuiSetup::setup_main_reflect(reviru::PictureAdd& pa)
{
	pa.set(get_pic("reflect"));
	pa.set_box(reviru::Rect(0, 0, 388, 62));
	pa.set_custom_checker(_null_checker);
}

void GuiSetup::setup_tempo_reflect(reviru::PictureAdd& pa)
{
	pa.set(get_pic("tempo_reflect"));
	pa.set_box(reviru::Rect(0, 0, 37, 10));
	pa.set_custom_checker(_null_checker);
}

void GuiSetup::setup_zomi_reflect(reviru::PictureAdd& pa)
{
	pa.set(get_pic("zomi_reflect"));
	pa.set_box(reviru::Rect(0, 0, 80, 10));
	pa.set_custom_checker(_null_checker);
}

void GuiSetup::setup_main_mask(reviru::PicLayer& pl)
{
	pl.add_pic(get_pic("screen_mask"), 1.0f);
	pl.set_box(reviru::Rect(0, 0, 386, 122));
	pl.set_custom_checker(_null_checker);
}

// The argument's type picks the overload: this one multiplies by "matrix" at 379 by 113, while the
// PicLayer one adds "screen_mask" at the full 386 by 122.
void GuiSetup::setup_main_mask(reviru::PictureMultiply& pm)
{
	pm.set(get_pic("matrix"));
	pm.set_box(reviru::Rect(0, 0, 379, 113));
	pm.set_custom_checker(_null_checker);
}
