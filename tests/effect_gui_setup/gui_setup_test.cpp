// The picture and font set-up: the shared table loaded whole, every knob row with its frames,
// drag constants, automation marks, hit zones and select ring, and the looks of the other
// controls, checked on what they draw (the artwork's identity marks) and on how they react.
#include "effect_gui_setup/EditorKit.h"
#include "effect_gui_setup/PictureKit.h"

#include "effect/gui/GuiConstants.h"
#include "effect/gui/VortiganCtrl.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/FontInterface.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "lib/reviru/PictureMultiply.h"
#include "lib/reviru/PotInterp.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/SideClick.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/VuMeterLed.h"
#include "lib/sys/sys_mac/ResourceManager.h"
#include "lib/sys/sys_mac/VarMac.h"
#include "sys/TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using reviru::Coord2D;
using reviru::MouseMessage;
using reviru::Rect;
using setup_test::mark_pos;
using setup_test::read_mark;
using setup_test::SmallWindow;
using setup_test::use_loaded_setup;

namespace {

// Picture index of the first frame of a knob row.
long first_frame(GuiSetup::PotType type)
{
	return use_loaded_setup().get_pic_index((std::string(GuiSetup::_pot_info_arr[type].base) + "00").c_str());
}

// A control of the frame's box at org, drawn alone into a window, and the mark at its place.
bool mark_under(SmallWindow& sw, long pic_index, const Coord2D& org, int& series, int& frame)
{
	sw.window.invalidate_window();
	sw.window.paint();
	return read_mark(sw.window.use_screen(), mark_pos(pic_index, org), series, frame);
}

}  // namespace

// The set-up loads the very table the artwork generator draws from: 1450 pictures by name and
// row, the six hot points, and the font.
TEST(GuiSetupLoad, LoadsEveryPictureOfTheSharedTableAndTheFont)
{
	GuiSetup& s = use_loaded_setup();
	EXPECT_EQ(&GuiPicTable::_pic_ref_arr[0], &GuiSetup::_pic_ref_arr[0]);
	EXPECT_EQ(&GuiPicTable::_pot_info_arr[0], &GuiSetup::_pot_info_arr[0]);
	EXPECT_STREQ("font_08", GuiSetup::_font_ref_arr_0[0]);
	ASSERT_EQ(1450, s.get_nbr_pic());
	for (int i = 0; i < GuiSetup::NBR_PIC; ++i) {
		const GuiPicRef& ref = GuiSetup::_pic_ref_arr[i];
		ASSERT_EQ(i, s.get_pic_index(ref.name)) << ref.name;
		ASSERT_TRUE(s.get_pic(i).has_data()) << ref.name;
		EXPECT_EQ(Coord2D(ref.hot_x, ref.hot_y), s.get_pic(i).get_hot()) << ref.name;
	}
	EXPECT_EQ(1060, s.get_pic_index("pldist_101"));
	EXPECT_EQ(Coord2D(0, -15), s.get_pic("spdist_d1").get_hot());
	EXPECT_EQ(Coord2D(0, -8), s.get_pic("spdist_h0").get_hot());
	EXPECT_EQ(Coord2D(3, 3), s.get_pic("tl_02_0").get_hot());
	EXPECT_EQ(Coord2D(4, 3), s.get_pic("tl_02_1").get_hot());
	EXPECT_EQ(Coord2D(0, 0), s.get_pic("bkg").get_hot());
	EXPECT_EQ(-1, s.get_pic_index("no_such_picture"));
	ASSERT_NE(nullptr, s.get_font(GuiConstants::DEFAULT_FONT));
	EXPECT_EQ(nullptr, s.get_font(1));
}

// A bundle that lacks a picture fails the load with -1 (the editor root turns it into its
// own error); the loader's exception does not escape.
TEST(GuiSetupLoad, AMissingPictureFailsTheLoadWithoutAnException)
{
	sys_test::TempRoot root;
	const std::string res = root.mkdir("Bad.dpm/Contents/Resources/apic2");
	{
		std::ifstream in(std::string(VORTIGAN_BUNDLE_DIR) + "/Contents/Resources/apic2/bkg.apic", std::ios::binary);
		std::ofstream out(res + "/bkg.apic", std::ios::binary);
		out << in.rdbuf();
	}
	sys::VarMac::use_instance().set_plugin_path(root.path() + "/Bad.dpm");
	sys::ResourceManager::use_instance().reset_for_tests();
	GuiSetup s;
	int ret = 0;
	EXPECT_NO_THROW(ret = s.load_rsc());
	EXPECT_EQ(-1, ret);
	EXPECT_EQ(nullptr, s.get_font(0));
	setup_test::point_resources_at_bundle();
}

// Every knob row: the knob shows the row's first frame at 0 and its last at 1 (read back from
// the rendered pixels), has the row's box and the three automation entries, and a ring exactly
// when the row has select frames.
TEST(GuiSetupPot, EveryRowShowsItsFirstAndLastFrame)
{
	GuiSetup& s = use_loaded_setup();
	for (int t = 0; t < GuiSetup::PotType_NBR_ELT; ++t) {
		const auto type = GuiSetup::PotType(t);
		const GuiPotInfo& row = GuiSetup::_pot_info_arr[t];
		SCOPED_TRACE(t);
		const long i0 = first_frame(type);
		const int n = std::abs(row.nbr_frames);
		const int series = GuiPicTable::find_series(row.base);
		ASSERT_GE(i0, 0);
		EXPECT_EQ(row.nbr_sel_frames > 0, GuiSetup::has_select_ctrl(type));
		EXPECT_EQ(Coord2D(row.sel_off_x, row.sel_off_y), GuiSetup::get_select_offset(type));
		for (const double v : {0.0, 1.0}) {
			reviru::PotInterp pot;
			SmallWindow sw;
			EXPECT_TRUE(s.setup_pot(pot, type));
			EXPECT_EQ(n, pot.get_nbr_button_frames());
			EXPECT_EQ(Rect(0, 0, row.box_w, row.box_h), pot.get_box());
			EXPECT_EQ(3, pot.get_top_layer_nbr_pic());
			EXPECT_EQ(0, pot.get_cur_top_layer_pic());
			EXPECT_TRUE(pot.is_top_layer_enabled());
			pot.set_val_auto(v, 1);
			const Coord2D org(150, 150);
			sw.place(pot, org);
			int gs = -1;
			int gf = -1;
			ASSERT_TRUE(mark_under(sw, i0, org, gs, gf));
			EXPECT_EQ(series, gs);
			EXPECT_EQ((v == 0) ? 0 : n - 1, gf);
		}
	}
}

// Hit zones: only the fader ring of the band volume picture, only the slider strip of the bias
// picture, never a meter, the whole box otherwise (control coordinates, x2/y2 exclusive).
TEST(GuiSetupPot, HitZonesOfTheRows)
{
	const struct {
		GuiSetup::PotType type;
		Coord2D p;
		bool hit;
	} case_arr[] = {
		{GuiSetup::PotType_BAND_VOL, {40, 50}, true},
		{GuiSetup::PotType_BAND_VOL, {10, 10}, false},
		{GuiSetup::PotType_BAND_VOL, {35, 37}, true},
		{GuiSetup::PotType_BAND_VOL, {78, 50}, false},
		{GuiSetup::PotType_BAND_VOL, {40, 88}, false},
		{GuiSetup::PotType_BIAS, {10, 5}, true},
		{GuiSetup::PotType_BIAS, {40, 20}, false},
		{GuiSetup::PotType_BIAS, {4, 0}, true},
		{GuiSetup::PotType_BIAS, {34, 5}, false},
		{GuiSetup::PotType_BIAS, {10, 17}, false},
		{GuiSetup::PotType_VU, {17, 6}, false},
		{GuiSetup::PotType_VU_DYN, {6, 23}, false},
		{GuiSetup::PotType_GAIN, {0, 0}, true},
		{GuiSetup::PotType_GAIN, {55, 55}, true},
		{GuiSetup::PotType_GAIN, {56, 10}, false},
		{GuiSetup::PotType_TRIM, {21, 20}, true},
		{GuiSetup::PotType_TRIM, {22, 20}, false},
	};
	GuiSetup& s = use_loaded_setup();
	for (const auto& c : case_arr) {
		reviru::PotInterp pot;
		s.setup_pot(pot, c.type);
		pot.refresh_coord(Coord2D(300, 200));
		EXPECT_EQ(c.hit, pot.check_point(Coord2D(300, 200) + c.p)) << c.type << " at " << c.p.x << "," << c.p.y;
	}
}

// The band volume is a fader: inside its ring only the handle takes a press, and the handle
// sits between rows 40 and 90 of the picture (13 rows high) where the value puts it.
TEST(GuiSetupPot, BandVolumeFaderTakesPressesOnItsHandleOnly)
{
	const struct {
		double val;
		int y;  // row of the press, in the ring's column
		bool taken;
	} case_arr[] = {
		{1.0, 40, true},
		{1.0, 53, true},
		{1.0, 54, false},
		{1.0, 80, false},
		{0.0, 77, true},
		{0.0, 87, true},
		{0.0, 76, false},
		{0.0, 45, false},
		{0.5, 59, true},
		{0.5, 71, true},
		{0.5, 57, false},
		{0.5, 73, false},
	};
	GuiSetup& s = use_loaded_setup();
	for (const auto& c : case_arr) {
		SCOPED_TRACE(testing::Message() << c.val << " at row " << c.y);
		reviru::PotInterp pot;
		SmallWindow sw(Coord2D(300, 300));
		s.setup_pot(pot, GuiSetup::PotType_BAND_VOL);
		const Coord2D org(60, 60);
		sw.place(pot, org);
		pot.set_val_auto(c.val, 1);
		const Coord2D p = org + Coord2D(50, c.y);
		const int ret = sw.window.press(p);
		EXPECT_EQ(c.taken, ret == 1);
		EXPECT_EQ(c.taken, sw.window.get_mouse_capturer() == &static_cast<reviru::MessageHandlerInterface&>(pot));
		sw.window.release(p);
		sw.run_until_idle();
		EXPECT_EQ(c.val, pot.get_val());
	}
}

// Vertical motion: 256 pixels cover the range. The wide bias picture is moved sideways
// instead: 128 pixels cover the range, while vertical motion hardly moves it.
TEST(GuiSetupPot, DragConstantsOfTheRows)
{
	const struct {
		GuiSetup::PotType type;
		Coord2D press;
		Coord2D move;
		double expected;
	} case_arr[] = {
		{GuiSetup::PotType_GAIN, {28, 28}, {0, -64}, 0.25 + 64.0 / 256},
		{GuiSetup::PotType_GAIN, {28, 28}, {64, 0}, 0.25 + 64 * 0.03125 / 256},
		{GuiSetup::PotType_BIAS, {10, 5}, {64, 0}, 0.25 + 64 * 64.0 / 8192},
		{GuiSetup::PotType_BIAS, {10, 5}, {0, -64}, 0.25 + 64.0 / 8192},
	};
	GuiSetup& s = use_loaded_setup();
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.type);
		reviru::PotInterp pot;
		SmallWindow sw;
		s.setup_pot(pot, c.type);
		const Coord2D org(150, 150);
		sw.place(pot, org);
		pot.set_val_auto(0.25, 1);
		ASSERT_EQ(1, sw.window.press(org + c.press));
		sw.clock.advance(0.01);
		sw.window.move(org + c.press + c.move);
		EXPECT_NEAR(c.expected, pot.use_behaviour().get_final_val(), 1e-12);
		sw.run_ticks(1);
		sw.window.release(org + c.press + c.move);
		sw.run_until_idle();
		EXPECT_NEAR(c.expected, pot.get_val(), 1e-9);
	}
}

// Every zone of every ring, at its place beside the knob: once the ring has faded in, a
// double-click in the middle of a zone sets the knob to the zone's value, exactly.
TEST(GuiSetupPot, SideClickZonesSetTheKnobToTheirValues)
{
	GuiSetup& s = use_loaded_setup();
	for (int t = 0; t < GuiSetup::PotType_NBR_ELT; ++t) {
		const auto type = GuiSetup::PotType(t);
		const GuiPotInfo& row = GuiSetup::_pot_info_arr[t];
		if (!GuiSetup::has_select_ctrl(type)) {
			continue;
		}
		SCOPED_TRACE(t);
		reviru::PotInterp pot;
		reviru::SideClick ring;
		SmallWindow sw;
		EXPECT_TRUE(s.setup_pot(pot, ring, type));
		EXPECT_EQ(row.nbr_sel_frames, ring.get_nbr_button_frames());
		EXPECT_EQ(Rect(0, 0, row.sel_w, row.sel_h), ring.get_box());
		const Coord2D org(160, 160);
		const Coord2D ring_org = org + GuiSetup::get_select_offset(type);
		sw.place(pot, org);
		sw.place(ring, ring_org);
		ASSERT_GT(row.nbr_zones, 0);
		for (int z = row.zone_first; z < row.zone_first + row.nbr_zones; ++z) {
			const GuiSideClickZone& zone = GuiPicTable::_zone_arr[z];
			pot.set_val_auto((zone.value < 0.5) ? 0.9 : 0.1, 1);
			pot.activate();
			sw.run_until_idle();
			ASSERT_EQ(reviru::SideClick::State_SHOWN, ring.get_state());
			const Coord2D p = ring_org + Coord2D((zone.x1 + zone.x2) / 2, (zone.y1 + zone.y2) / 2);
			EXPECT_EQ(1, sw.window.click(p, true, 1, MouseMessage::AltKeys_NONE, true));
			EXPECT_EQ(zone.value, pot.get_val()) << "zone " << z;
			sw.window.release(p);
			sw.run_until_idle();
		}
	}
}

// A few zones and ring offsets written out from the layout, so a wrong table entry fails: a
// double-click in the middle of the zone sets the value the layout gives.
TEST(GuiSetupPot, SideClickZonesFromTheLayoutSetTheirValues)
{
	GuiSetup& s = use_loaded_setup();
	const struct {
		GuiSetup::PotType type;
		Coord2D offset;  // the ring's place from the knob's
		Rect zone;
		double value;
	} pin_arr[] = {
		{GuiSetup::PotType_MASTER_VOL, {-42, -34}, {21, 51, 44, 63}, 0},
		{GuiSetup::PotType_MASTER_VOL, {-42, -34}, {64, 51, 77, 63}, 1},
		{GuiSetup::PotType_TONE_FREQ, {-42, -42}, {67, 34, 79, 46}, 0.660964},
		{GuiSetup::PotType_SPLIT_FREQ, {-34, -35}, {21, 33, 34, 45}, 0.258497},
		{GuiSetup::PotType_SPLIT_FREQ, {-34, -35}, {61, 33, 73, 45}, 0.796578},
		{GuiSetup::PotType_BODY, {-36, -38}, {76, 41, 89, 53}, 0.75},
		{GuiSetup::PotType_GATE_RELEASE, {-38, -37}, {24, 33, 37, 45}, 0.18677},
		{GuiSetup::PotType_BAND_VOL, {7, 9}, {31, 52, 50, 67}, 0.518714},
		{GuiSetup::PotType_BAND_MIX, {-38, -38}, {56, 50, 78, 63}, 1},
	};
	for (const auto& pin : pin_arr) {
		SCOPED_TRACE(int(pin.type));
		SCOPED_TRACE(pin.value);
		reviru::PotInterp pot;
		reviru::SideClick ring;
		SmallWindow sw;
		ASSERT_TRUE(s.setup_pot(pot, ring, pin.type));
		const Coord2D org(160, 160);
		EXPECT_EQ(pin.offset, GuiSetup::get_select_offset(pin.type));
		sw.place(pot, org);
		sw.place(ring, org + pin.offset);
		pot.set_val_auto((pin.value < 0.5) ? 0.9 : 0.1, 1);
		pot.activate();
		sw.run_until_idle();
		ASSERT_EQ(reviru::SideClick::State_SHOWN, ring.get_state());
		const Coord2D p = org + pin.offset
		                  + Coord2D((pin.zone.x1 + pin.zone.x2) / 2, (pin.zone.y1 + pin.zone.y2) / 2);
		EXPECT_EQ(1, sw.window.click(p, true, 1, MouseMessage::AltKeys_NONE, true));
		EXPECT_EQ(pin.value, pot.get_val());
		sw.window.release(p);
		sw.run_until_idle();
	}
}

// A row without a ring: false, and the side click is left as it was.
TEST(GuiSetupPot, RowWithoutRingLeavesTheSideClickUntouched)
{
	GuiSetup& s = use_loaded_setup();
	for (const auto type : {GuiSetup::PotType_PRESET_1, GuiSetup::PotType_PRESET_2, GuiSetup::PotType_VU,
	                        GuiSetup::PotType_VU_DYN}) {
		reviru::PotInterp pot;
		reviru::SideClick ring;
		const Rect box_before = ring.get_box();
		const reviru::BoundingBoxCustomChecker* checker_before = ring.get_custom_checker();
		EXPECT_FALSE(s.setup_pot(pot, ring, type));
		EXPECT_EQ(0, ring.get_nbr_button_frames());
		EXPECT_EQ(box_before, ring.get_box());
		EXPECT_EQ(checker_before, ring.get_custom_checker());
		EXPECT_EQ(std::abs(GuiSetup::_pot_info_arr[type].nbr_frames), pot.get_nbr_button_frames());
	}
}

// The host's automation marks: entry 1 "tl_02_1" and entry 2 "tl_02_0" centred on the knob's
// middle (the row's offset), entry 0 nothing; likewise on a switch and on a spin.
TEST(GuiSetupPot, AutomationMarksSitWhereTheRowsPutThem)
{
	GuiSetup& s = use_loaded_setup();
	const int tl_series = GuiPicTable::find_series("tl_02");
	const long tl_0 = s.get_pic_index("tl_02_0");
	const long tl_1 = s.get_pic_index("tl_02_1");
	reviru::PotInterp gain;
	s.setup_pot(gain, GuiSetup::PotType_GAIN);
	reviru::FlipFlop ff;
	s.setup_ff(ff);
	reviru::Spin spin;
	s.setup_spin_disto(spin);
	SmallWindow sw;
	const struct {
		reviru::ControlInterface& control;
		Coord2D org;
		Coord2D centre;
	} case_arr[] = {
		{gain, {40, 40}, {29, 28}},
		{ff, {160, 40}, {8, 6}},
		{spin, {240, 40}, {4, 11}},
	};
	for (const auto& c : case_arr) {
		sw.place(c.control, c.org);
	}
	for (const auto& c : case_arr) {
		for (const int entry : {1, 2, 0}) {
			c.control.set_cur_top_layer_pic(entry);
			sw.window.invalidate_window();
			sw.window.paint();
			int gs = -1;
			int gf = -1;
			if (entry == 0) {
				EXPECT_FALSE(read_mark(sw.window.use_screen(), mark_pos(tl_1, c.org + c.centre), gs, gf) && gs == tl_series);
				EXPECT_FALSE(read_mark(sw.window.use_screen(), mark_pos(tl_0, c.org + c.centre), gs, gf) && gs == tl_series);
				continue;
			}
			const long pic = (entry == 1) ? tl_1 : tl_0;
			ASSERT_TRUE(read_mark(sw.window.use_screen(), mark_pos(pic, c.org + c.centre), gs, gf))
				<< "entry " << entry << " at " << c.org.x;
			EXPECT_EQ(tl_series, gs);
			EXPECT_EQ((entry == 1) ? 1 : 0, gf);
		}
	}
}
