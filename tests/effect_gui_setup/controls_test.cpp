// The looks of the editor's other controls: buttons, switches, the type picture, the spin, the
// LEDs, the display, reflections and masks; boxes, frames, times and hit tests, and what the
// controls draw (read back through the artwork's identity marks).
#include "effect_gui_setup/PictureKit.h"

#include "effect/gui/VortiganCtrl.h"
#include "lib/reviru/FlipFlop.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/PicDataInterface.h"
#include "lib/reviru/PicLayer.h"
#include "lib/reviru/PictureAdd.h"
#include "lib/reviru/PictureMultiply.h"
#include "lib/reviru/PushButton.h"
#include "lib/reviru/Spin.h"
#include "lib/reviru/VuMeterLed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using reviru::Coord2D;
using reviru::Rect;
using setup_test::mark_pos;
using setup_test::read_mark;
using setup_test::SmallWindow;
using setup_test::use_loaded_setup;

namespace {

bool any_hit(const reviru::ControlInterface& control)
{
	const Rect& box = control.get_box();
	for (int y = box.y1 - 2; y < box.y2 + 2; ++y) {
		for (int x = box.x1 - 2; x < box.x2 + 2; ++x) {
			if (control.check_point(control.get_coord() + Coord2D(x, y))) {
				return true;
			}
		}
	}
	return false;
}

// The frame name drawn at org, from the mark of the series of first_name.
bool drawn_frame(SmallWindow& sw, const char* first_name, const Coord2D& org, int& frame)
{
	sw.window.invalidate_window();
	sw.window.paint();
	const long index = use_loaded_setup().get_pic_index(first_name);
	int series = -1;
	if (!read_mark(sw.window.use_screen(), mark_pos(index, org), series, frame)) {
		return false;
	}
	return series == GuiPicTable::find_series_of_pic(int(index));
}

}  // namespace

// Push buttons: box, frame count, animation time, clickable or not; the drawn rest frame.
TEST(GuiSetupControls, PushButtons)
{
	GuiSetup& s = use_loaded_setup();
	const struct {
		const char* name;
		std::function<void(reviru::PushButton&)> setup;
		Rect box;
		int nbr_frames;
		double transition;
		bool clickable;
		const char* rest_pic;  // null: draws nothing
	} case_arr[] = {
		{"menu_disto", [&](reviru::PushButton& b) { s.setup_pb_menu_disto(b); }, {0, 0, 33, 14}, 0, 0, true, nullptr},
		{"menu_setup", [&](reviru::PushButton& b) { s.setup_pb_menu_setup(b); }, {0, 0, 18, 20}, 0, 0, true, nullptr},
		{"load", [&](reviru::PushButton& b) { s.setup_pb_load(b); }, {0, 0, 16, 13}, 0, 0, true, nullptr},
		{"save", [&](reviru::PushButton& b) { s.setup_pb_save(b); }, {0, 0, 16, 13}, 0, 0, true, nullptr},
		{"family", [&](reviru::PushButton& b) { s.setup_pb_disto_family(b); }, {0, 0, 11, 11}, 0, 0, true, nullptr},
		{"load_success", [&](reviru::PushButton& b) { s.setup_pb_load_success(b); }, {0, 0, 86, 41}, 10, 1.3, false, nullptr},
		{"pb", [&](reviru::PushButton& b) { s.setup_pb(b); }, {0, 0, 15, 15}, 5, 0.2, true, "spot00"},
		{"all", [&](reviru::PushButton& b) { s.setup_pb_all(b); }, {0, 0, 24, 14}, 2, 0.2, true, "all00"},
		{"preset", [&](reviru::PushButton& b) { s.setup_pb_preset(b, 7); }, {0, 0, 10, 11}, 5, 0.2, true, "spotm00"},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		reviru::PushButton pb;
		SmallWindow sw;
		c.setup(pb);
		EXPECT_EQ(c.box, pb.get_box());
		EXPECT_EQ(c.nbr_frames, pb.get_nbr_button_frames());
		EXPECT_DOUBLE_EQ(c.transition, pb.get_transition_time());
		const Coord2D org(100, 100);
		sw.place(pb, org);
		EXPECT_EQ(c.clickable, any_hit(pb));
		int frame = -1;
		if (c.rest_pic != nullptr) {
			ASSERT_TRUE(drawn_frame(sw, c.rest_pic, org, frame));
			EXPECT_EQ(0, frame);
		} else {
			sw.window.paint();
			EXPECT_TRUE(sw.shows_background(org, c.box));
		}
	}
}

// A disabled "All" button shows its rest frame washed out to 30 %.
TEST(GuiSetupControls, DisabledAllButtonIsWashedOut)
{
	GuiSetup& s = use_loaded_setup();
	reviru::PushButton on;
	reviru::PushButton off;
	SmallWindow sw;
	s.setup_pb_all(on);
	s.setup_pb_all(off);
	off.disable();
	sw.place(on, Coord2D(20, 20));
	sw.place(off, Coord2D(120, 20));
	sw.window.invalidate_window();
	sw.window.paint();
	const long sum_on = sw.sum_over_background(Coord2D(20, 20), on.get_box());
	const long sum_off = sw.sum_over_background(Coord2D(120, 20), off.get_box());
	ASSERT_GT(std::labs(sum_on), 1000);
	// Blends round pixel by pixel; the default 0.7 would be far off.
	EXPECT_NEAR(0.3, double(sum_off) / double(sum_on), 0.06);
}

// The bank-loaded flash plays its ten frames over 1.3 s and shows the flash during frames 2, 3,
// 6 and 7 only; it never takes a click itself.
TEST(GuiSetupControls, LoadSuccessFlashesTwice)
{
	GuiSetup& s = use_loaded_setup();
	reviru::PushButton pb;
	SmallWindow sw;
	s.setup_pb_load_success(pb);
	const Coord2D org(50, 50);
	sw.place(pb, org);
	EXPECT_EQ(0, sw.window.press(org + Coord2D(40, 20)));
	sw.window.release(org + Coord2D(40, 20));

	reviru::MouseClick click(Rect::make_point(org + Coord2D(40, 20)), org + Coord2D(40, 20),
	                         reviru::MouseMessage::MouseState_MAIN, reviru::MouseMessage::AltKeys_NONE,
	                         reviru::MouseMessage::MouseState_NONE);
	pb.send_message(click);
	std::set<int> seen;
	for (int i = 0; i < 60 && pb.get_timer_id() >= 0; ++i) {
		sw.window.paint();
		const int k = pb.get_cur_frame_index();
		seen.insert(k);
		const bool flash = (k == 2 || k == 3 || k == 6 || k == 7);
		EXPECT_EQ(!flash, sw.shows_background(org, pb.get_box())) << "frame " << k;
		sw.clock.advance(0.03);
		sw.window.tick_all();
	}
	EXPECT_EQ(-1, pb.get_timer_id());
	EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), seen);
}

// Switches: box, frames and animation time; off shows the first frame, on the last; the
// parameter switch carries the automation marks.
TEST(GuiSetupControls, FlipFlops)
{
	GuiSetup& s = use_loaded_setup();
	const struct {
		const char* name;
		std::function<void(reviru::FlipFlop&)> setup;
		Rect box;
		int nbr_frames;
		const char* first_pic;
		bool marks;
	} case_arr[] = {
		{"ff", [&](reviru::FlipFlop& f) { s.setup_ff(f); }, {0, 0, 15, 15}, 5, "spot00", true},
		{"mem", [&](reviru::FlipFlop& f) { s.setup_ff_mem(f); }, {0, 0, 18, 14}, 2, "mem00", false},
		{"spec_in", [&](reviru::FlipFlop& f) { s.setup_ff_spec_in(f); }, {0, 0, 18, 13}, 2, "ff_spec_in_0", false},
		{"spec_out", [&](reviru::FlipFlop& f) { s.setup_ff_spec_out(f); }, {0, 0, 20, 13}, 2, "ff_spec_out_0", false},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		for (const double v : {0.0, 1.0}) {
			reviru::FlipFlop ff;
			SmallWindow sw;
			c.setup(ff);
			EXPECT_EQ(c.box, ff.get_box());
			EXPECT_EQ(c.nbr_frames, ff.get_nbr_button_frames());
			EXPECT_DOUBLE_EQ(0.2, ff.get_transition_time());
			EXPECT_EQ(c.marks ? 3 : 0, ff.get_top_layer_nbr_pic());
			ff.set_val_auto(v, 1);
			const Coord2D org(60, 60);
			sw.place(ff, org);
			sw.run_until_idle();
			int frame = -1;
			ASSERT_TRUE(drawn_frame(sw, c.first_pic, org, frame));
			EXPECT_EQ((v == 0) ? 0 : c.nbr_frames - 1, frame);
		}
	}
}

// The type picture holds the 112 type pictures in table order: layer k shows picture
// "pldist_000" + k; it never takes a click.
TEST(GuiSetupControls, TypePictureLayerKShowsTablePictureK)
{
	GuiSetup& s = use_loaded_setup();
	reviru::PicLayer pl;
	SmallWindow sw;
	s.setup_pl_disto(pl);
	EXPECT_EQ(112, pl.get_nbr_pic());
	EXPECT_EQ(Rect(0, 0, 34, 24), pl.get_box());
	const Coord2D org(30, 30);
	sw.place(pl, org);
	EXPECT_FALSE(any_hit(pl));
	for (const int k : {0, 1, 37, 38, 74, 75, 111}) {
		pl.set_single_pic(k);
		int frame = -1;
		ASSERT_TRUE(drawn_frame(sw, "pldist_000", org, frame)) << k;
		EXPECT_EQ(k, frame);
		EXPECT_EQ(1022 + k, s.get_pic_index(GuiPicTable::_pic_ref_arr[1022 + k].name));
	}
}

// The type spin: up, handle and down stacked in 9 x 22; a press on the up button steps down
// one type of 112 (the types run top to bottom), on the down button up one; the pressed
// button shows its pressed picture.
TEST(GuiSetupControls, TypeSpin)
{
	GuiSetup& s = use_loaded_setup();
	reviru::Spin spin;
	SmallWindow sw;
	s.setup_spin_disto(spin);
	EXPECT_EQ(Rect(0, 0, 9, 22), spin.get_box());
	const Coord2D org(80, 80);
	sw.place(spin, org);
	int frame = -1;
	ASSERT_TRUE(drawn_frame(sw, "spdist_u0", org, frame));
	EXPECT_EQ(0, frame);
	ASSERT_TRUE(drawn_frame(sw, "spdist_h0", org, frame));
	EXPECT_EQ(0, frame);
	ASSERT_TRUE(drawn_frame(sw, "spdist_d0", org, frame));
	EXPECT_EQ(0, frame);

	spin.set_val_auto(0.5, 1);
	ASSERT_EQ(1, sw.window.press(org + Coord2D(4, 3)));
	EXPECT_DOUBLE_EQ(0.5 - 1.0 / 112, spin.get_val());
	ASSERT_TRUE(drawn_frame(sw, "spdist_u0", org, frame));
	EXPECT_EQ(1, frame);
	sw.window.release(org + Coord2D(4, 3));
	ASSERT_EQ(1, sw.window.press(org + Coord2D(4, 19)));
	EXPECT_DOUBLE_EQ(0.5, spin.get_val());
	ASSERT_TRUE(drawn_frame(sw, "spdist_d0", org, frame));
	EXPECT_EQ(1, frame);
	sw.window.release(org + Coord2D(4, 19));
	sw.run_until_idle();

	// Held for more than two seconds, each very quick tick takes one more type off the down
	// button, like a press.
	spin.set_val_auto(0.5, 1);
	ASSERT_EQ(1, sw.window.press(org + Coord2D(4, 19)));
	for (int i = 0; i < 40 && spin.get_repeat_phase() != reviru::Spin::RepeatPhase_VERY_QUICK; ++i) {
		sw.clock.advance(0.1);
		sw.window.tick(spin.get_timer_id());
	}
	ASSERT_EQ(reviru::Spin::RepeatPhase_VERY_QUICK, spin.get_repeat_phase());
	for (int i = 0; i < 3; ++i) {
		const double before = spin.get_val();
		sw.clock.advance(0.03);
		sw.window.tick(spin.get_timer_id());
		EXPECT_NEAR(before + 1.0 / 112, spin.get_val(), 1e-12);
	}
	sw.window.release(org + Coord2D(4, 19));
	sw.run_until_idle();

	// The handle between the buttons is dragged: 224 pixels down cover the range upwards (the
	// tempo spin shares this step).
	spin.set_val_auto(0.5, 1);
	ASSERT_EQ(1, sw.window.press(org + Coord2D(4, 11)));
	ASSERT_EQ(reviru::Spin::PressedBit_CENTER, spin.get_pressed());
	sw.window.move(org + Coord2D(4, 11 + 14));
	EXPECT_NEAR(0.5 + 14.0 / 224, spin.get_val(), 1e-12);
	sw.window.move(org + Coord2D(4, 11 - 28));
	EXPECT_NEAR(0.5 - 14.0 / 224, spin.get_val(), 1e-12);
	sw.window.release(org + Coord2D(4, 11));
	sw.run_until_idle();
}

// LEDs poll every 1/30 s and never take a click; dark they show their graduation (or nothing),
// lit their LED picture over it.
TEST(GuiSetupControls, Leds)
{
	GuiSetup& s = use_loaded_setup();
	const struct {
		const char* name;
		std::function<void(reviru::VuMeterLed&)> setup;
		Rect box;
		const char* dark_pic;  // the graduation, whose mark is read at 0; null: nothing drawn at 0
	} case_arr[] = {
		{"preset", [&](reviru::VuMeterLed& l) { s.setup_vu_led_preset(l); }, {0, 0, 10, 11}, "spotm00"},
		{"trim", [&](reviru::VuMeterLed& l) { s.setup_vu_led_trim(l); }, {0, 0, 7, 7}, nullptr},
		{"band_limit", [&](reviru::VuMeterLed& l) { s.setup_vl_band_limit(l); }, {0, 0, 24, 57}, nullptr},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.name);
		reviru::VuMeterLed led;
		SmallWindow sw;
		c.setup(led);
		EXPECT_EQ(c.box, led.get_box());
		EXPECT_FLOAT_EQ(float(1.0 / 30), led.get_time_refresh());
		const Coord2D org(40, 40);
		sw.place(led, org);
		EXPECT_FALSE(any_hit(led));
		led.set_val_auto(0, 1);
		if (c.dark_pic != nullptr) {
			int frame = -1;
			ASSERT_TRUE(drawn_frame(sw, c.dark_pic, org, frame));
			EXPECT_EQ(0, frame);
		}
		sw.window.invalidate_window();
		sw.window.paint();
		const long dark = sw.sum_over_background(org, c.box);
		led.set_val_auto(1, 1);
		sw.window.invalidate_window();
		sw.window.paint();
		EXPECT_GT(sw.sum_over_background(org, c.box), dark + 100);
	}
	// "backlight00" is a faint graduation; the trim LED has none.
	reviru::VuMeterLed trim;
	SmallWindow sw;
	s.setup_vu_led_trim(trim);
	sw.place(trim, Coord2D(40, 40));
	sw.window.invalidate_window();
	sw.window.paint();
	EXPECT_TRUE(sw.shows_background(Coord2D(40, 40), trim.get_box()));
}

// Reflections and masks: their picture, box, and no click.
TEST(GuiSetupControls, ReflectionsAndMasks)
{
	GuiSetup& s = use_loaded_setup();
	reviru::PictureAdd main_reflect;
	reviru::PictureAdd tempo_reflect;
	reviru::PictureAdd zomi_reflect;
	reviru::PicLayer mask;
	reviru::PictureMultiply matrix;
	s.setup_main_reflect(main_reflect);
	s.setup_tempo_reflect(tempo_reflect);
	s.setup_zomi_reflect(zomi_reflect);
	s.setup_main_mask(mask);
	s.setup_main_mask(matrix);
	const struct {
		reviru::ControlInterface& control;
		Rect box;
	} case_arr[] = {
		{main_reflect, {0, 0, 388, 62}},
		{tempo_reflect, {0, 0, 37, 10}},
		{zomi_reflect, {0, 0, 80, 10}},
		{mask, {0, 0, 386, 122}},
		{matrix, {0, 0, 379, 113}},
	};
	for (const auto& c : case_arr) {
		EXPECT_EQ(c.box, c.control.get_box());
		EXPECT_FALSE(any_hit(c.control));
	}
	EXPECT_TRUE(main_reflect.is_set());
	EXPECT_TRUE(matrix.is_set());
	EXPECT_EQ(1, mask.get_nbr_pic());

	// The mask draws "screen_mask" as it is.
	SmallWindow sw(Coord2D(420, 160));
	sw.place(mask, Coord2D(10, 10));
	int frame = -1;
	ASSERT_TRUE(drawn_frame(sw, "screen_mask", Coord2D(10, 10), frame));
	EXPECT_EQ(0, frame);
}

// The band display: 386 x 122, deaf in its top 18 rows; its start-up screen is picked by the
// second at which the editor is built, so two editors built in the same second show the same.
TEST(GuiSetupControls, BandDisplay)
{
	GuiSetup& s = use_loaded_setup();
	VortiganCtrl vc;
	s.setup_vc(vc);
	EXPECT_EQ(Rect(0, 0, 386, 122), vc.get_box());
	vc.refresh_coord(Coord2D(175, 46));
	EXPECT_FALSE(vc.check_point(Coord2D(175 + 10, 46 + 17)));
	EXPECT_TRUE(vc.check_point(Coord2D(175 + 10, 46 + 18)));
	EXPECT_TRUE(vc.check_point(Coord2D(175 + 385, 46 + 121)));
	EXPECT_FALSE(vc.check_point(Coord2D(175 + 386, 46 + 50)));
	EXPECT_FALSE(vc.check_point(Coord2D(175 + 10, 46 + 122)));

	const struct {
		double t;
		const char* name;
	} case_arr[] = {
		{1234.2, "screen14"},
		{1234.99, "screen14"},
		{1235.0, "screen15"},
		{19.5, "screen19"},
		{20.0, "screen00"},
		{0.0, "screen00"},
		{-3.0, "screen00"},
	};
	for (const auto& c : case_arr) {
		char name[9];
		GuiSetup::make_startup_screen_name(name, c.t);
		EXPECT_STREQ(c.name, name) << c.t;
		EXPECT_GE(s.get_pic_index(name), 0);
	}
}

// A display set up in second 1234 plays the intro of "screen14", one set up in second 1239 that
// of "screen19": once the intro has opened (after 2.25 s), its layer is the screen's red.
TEST(GuiSetupControls, TheDisplayPlaysTheStartUpScreenOfItsSecond)
{
	GuiSetup& s = use_loaded_setup();
	auto red_of = [&](const char* name) {
		const reviru::PicDataInterface* data_ptr = s.get_pic(name).get_data();
		std::vector<reviru::AlphaRGB> pix;
		if (data_ptr != nullptr) {
			pix.resize(size_t(data_ptr->get_size().x) * size_t(data_ptr->get_size().y));
			data_ptr->copy(pix.data());
		}
		std::vector<uint8_t> red;
		for (const reviru::AlphaRGB& p : pix) {
			red.push_back(p.r);
		}
		return red;
	};
	const std::vector<uint8_t> red_14 = red_of("screen14");
	const std::vector<uint8_t> red_19 = red_of("screen19");
	ASSERT_EQ(size_t(386 * 122), red_14.size());
	ASSERT_NE(red_14, red_19);
	const struct {
		double t;
		const std::vector<uint8_t>& red;
	} case_arr[] = {{1234.7, red_14}, {1239.1, red_19}};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.t);
		SmallWindow sw(Coord2D(600, 300));
		sw.clock.set_time(c.t);
		VortiganCtrl vc;
		s.setup_vc(vc);
		vc.init();
		sw.place(vc, Coord2D(100, 100));
		for (const double dt : {2.5, 0.5}) {
			sw.clock.advance(dt);
			sw.window.invalidate_window();
			sw.window.paint();
		}
		ASSERT_TRUE(vc.is_startup());
		const uint8_t* layer = vc.use_layer(VortiganCtrl::Layer_STARTUP);
		ASSERT_NE(nullptr, layer);
		EXPECT_TRUE(std::equal(c.red.begin(), c.red.end(), layer));
		sw.remove(vc);
	}
}
