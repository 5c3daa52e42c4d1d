// Side-click zones: the fade timing and when the zones take clicks, what a press and a
// double-click tell the listener, the frame drawn for the fade position, and the fade timer
// it gives back when it leaves its group or the window closes.
#include "reviru_knob/KnobTestKit.h"
#include "reviru_base/ToolkitFakes.h"

#include "lib/reviru/SideClick.h"
#include "lib/reviru/SideClickListenerInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace reviru;
using namespace knob_test;

namespace {

const Coord2D kOrg(60, 40);
const Coord2D kSize(50, 30);

class CallLog : public SideClickListenerInterface {
public:
	void start_side_click(double value, const Coord2D& pos) override
	{
		call_arr.push_back("start " + fmt(value) + " at " + std::to_string(pos.x) + "," + std::to_string(pos.y));
	}
	void end_side_click() override { call_arr.push_back("end"); }
	void instant_side_click(double value) override { call_arr.push_back("instant " + fmt(value)); }

	static std::string fmt(double v)
	{
		char buf[32];
		snprintf(buf, sizeof(buf), "%g", v);
		return buf;
	}

	std::vector<std::string> call_arr;
};

class SideClickTest : public WindowFixture {
protected:
	SideClickTest()
	{
		side.add_zone(Rect(0, 0, 20, 10), 0.0);
		side.add_zone(Rect(10, 0, 30, 10), 1.0);  // overlaps the first
		side.add_zone(Rect(40, 20, 50, 30), 0.5);
		side.set_side_click_listener(log);
	}

	// Fades in and ticks until the zones are shown.
	void show_zones()
	{
		side.fade_in();
		run_until_idle();
		ASSERT_EQ(SideClick::State_SHOWN, side.get_state());
	}

	CallLog log;
	SideClick side;
	Placed placed{root, side, kOrg, kSize};
};

}  // namespace

// The elapsed time since the start of the fade is added on every tick: with ticks 0.03 s
// apart a fade-in passes 0.2 and 0.6 and is over at the third tick (0.09 s), a fade-out is
// over at the fifth (0.15 s). The zones take clicks only once fully shown, and stop at once
// when the fade-out starts.
TEST_F(SideClickTest, FadeTimingAndClickableZones)
{
	side.fade_in();
	EXPECT_EQ(SideClick::State_FADING_IN, side.get_state());
	ASSERT_NE(-1, side.get_timer_id());
	EXPECT_FLOAT_EQ(0.03f, window.delay_map[side.get_timer_id()]);
	const float in_arr[] = {0.2f, 0.6f};
	for (const float pos : in_arr) {
		run_ticks(1);
		EXPECT_NEAR(pos, side.get_fade_pos(), 1e-4);
		EXPECT_EQ(SideClick::State_FADING_IN, side.get_state());
		// Still fading: the click passes through.
		EXPECT_EQ(0, window.press(kOrg + Coord2D(5, 5)));
		EXPECT_TRUE(log.call_arr.empty());
	}
	run_ticks(1);
	EXPECT_EQ(SideClick::State_SHOWN, side.get_state());
	EXPECT_EQ(1.0f, side.get_fade_pos());
	EXPECT_EQ(-1, side.get_timer_id());
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_TRUE(side.use_zone_checker().is_active());
	EXPECT_EQ(1, window.press(kOrg + Coord2D(5, 5)));
	EXPECT_EQ(1u, log.call_arr.size());
	// Outside every zone (but inside the box): not this control's click.
	EXPECT_EQ(0, window.press(kOrg + Coord2D(35, 5)));

	// Fading in again while shown only sets the wanted state.
	side.fade_in();
	EXPECT_EQ(SideClick::State_SHOWN, side.get_state());
	EXPECT_TRUE(window.get_timer_list().empty());

	side.fade_out();
	EXPECT_EQ(SideClick::State_FADING_OUT, side.get_state());
	EXPECT_FALSE(side.use_zone_checker().is_active());
	EXPECT_EQ(0, window.press(kOrg + Coord2D(5, 5)));
	int ticks = 0;
	while (side.get_state() != SideClick::State_HIDDEN && ticks < 20) {
		run_ticks(1);
		++ticks;
	}
	EXPECT_EQ(5, ticks);
	EXPECT_EQ(0.0f, side.get_fade_pos());
	EXPECT_TRUE(window.get_timer_list().empty());
}

// A fade reversed halfway starts again from where it is, with a new start time.
TEST_F(SideClickTest, ReversedFadeStartsFromItsPosition)
{
	side.fade_in();
	run_ticks(2);  // 0.6
	side.fade_out();
	EXPECT_EQ(SideClick::State_FADING_OUT, side.get_state());
	run_ticks(1);  // 0.6 - 0.03 / 0.35
	EXPECT_NEAR(0.6 - 0.03 / 0.35, side.get_fade_pos(), 1e-4);
	side.fade_in();
	EXPECT_EQ(SideClick::State_FADING_IN, side.get_state());
	// One timer all along.
	EXPECT_EQ(1u, window.get_timer_list().size());
	run_until_idle();
	EXPECT_EQ(SideClick::State_SHOWN, side.get_state());
}

// Zones that overlap: the one added first takes the click. A press tells start_side_click
// with the position in the control's own coordinates, a double-click instant_side_click; a
// release answers 1 and tells nothing. Without a listener a press answers 1 and changes
// nothing. A disabled side click answers 0.
TEST_F(SideClickTest, PressesReachTheListener)
{
	show_zones();
	const struct {
		Coord2D p;
		bool dbl;
		const char* call;
	} case_arr[] = {
		{Coord2D(5, 5), false, "start 0 at 5,5"},
		{Coord2D(15, 5), false, "start 0 at 15,5"},
		{Coord2D(25, 9), false, "start 1 at 25,9"},
		{Coord2D(45, 25), false, "start 0.5 at 45,25"},
		{Coord2D(15, 5), true, "instant 0"},
		{Coord2D(49, 29), true, "instant 0.5"},
	};
	for (const auto& c : case_arr) {
		log.call_arr.clear();
		EXPECT_EQ(1, window.click(kOrg + c.p, true, 1, MouseMessage::AltKeys_NONE, c.dbl));
		EXPECT_EQ(std::vector<std::string>{c.call}, log.call_arr);
		EXPECT_EQ(1, window.release(kOrg + c.p));
		EXPECT_EQ(1u, log.call_arr.size());
	}

	SideClick lone;
	lone.add_zone(Rect(0, 0, 10, 10), 1.0);
	Placed lone_placed(root, lone, Coord2D(200, 100), Coord2D(10, 10));
	lone.fade_in();
	run_until_idle();
	EXPECT_EQ(1, window.press(Coord2D(205, 105)));

	side.disable();
	log.call_arr.clear();
	EXPECT_EQ(0, window.press(kOrg + Coord2D(5, 5)));
	EXPECT_TRUE(log.call_arr.empty());
}

// fade_out while hidden changes nothing but the wanted state.
TEST_F(SideClickTest, FadeOutWhileHidden)
{
	side.fade_out();
	EXPECT_EQ(SideClick::State_HIDDEN, side.get_state());
	EXPECT_EQ(SideClick::State_HIDDEN, side.get_wanted_state());
	EXPECT_EQ(-1, side.get_timer_id());
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(0, window.press(kOrg + Coord2D(5, 5)));
}

// With 5 frames: position 0.5 draws frame 2, 0.99 frame 3, shown frame 4, hidden nothing.
// The frames lie over the top layer.
TEST_F(SideClickTest, FrameByFadePosition)
{
	std::vector<std::unique_ptr<MemPic>> frame_arr;
	side.set_nbr_button_frames(5);
	for (int k = 0; k < 5; ++k) {
		frame_arr.emplace_back(new MemPic(Coord2D(10, 10), rgba(40 * k + 10, 0, 0)));
		side.set_button_pic(k, frame_arr.back()->pic);
	}
	MemPic top(Coord2D(20, 20), rgba(0, 200, 0));
	side.set_top_layer_nbr_pic(1);
	side.set_top_layer_pic(0, top.pic);
	side.enable_top_layer(true);
	side.set_cur_top_layer_pic(0);
	auto pixel = [this](int x, int y) {
		const AlphaRGB c = screen().get_pixel(kOrg.x + x, kOrg.y + y);
		return std::to_string(c.r) + "," + std::to_string(c.g);
	};

	paint_all();
	EXPECT_EQ(-1, side.get_cur_frame_index());
	EXPECT_EQ("0,200", pixel(5, 5));

	side.fade_in();
	const double start = clock.get_time_stamp();
	clock.set_time(start + 0.075);  // 0.075 / 0.15
	window.tick_all();
	EXPECT_FLOAT_EQ(0.5f, side.get_fade_pos());
	EXPECT_EQ(2, side.get_cur_frame_index());
	window.paint();
	EXPECT_EQ("90,0", pixel(5, 5));
	EXPECT_EQ("0,200", pixel(15, 15));

	clock.set_time(start + 0.0735);  // adds 0.49
	window.tick_all();
	EXPECT_NEAR(0.99, side.get_fade_pos(), 1e-5);
	EXPECT_EQ(3, side.get_cur_frame_index());
	window.paint();
	EXPECT_EQ("130,0", pixel(5, 5));

	run_until_idle();
	EXPECT_EQ(4, side.get_cur_frame_index());
	window.paint();
	EXPECT_EQ("170,0", pixel(5, 5));

	// A frame that was never given a picture is not drawn.
	side.remove_button_pic(4);
	paint_all();
	EXPECT_EQ("0,200", pixel(5, 5));

	// set_button_pics replaces the frames.
	side.set_button_pics({frame_arr[0]->pic, frame_arr[1]->pic});
	EXPECT_EQ(2, side.get_nbr_button_frames());
	paint_all();
	EXPECT_EQ("50,0", pixel(5, 5));
}

// Leaving the group clears the fade timer; put back, the side click fades again (the old id
// does not block a new timer). Closing the window clears it too.
TEST_F(SideClickTest, FadeTimerGivenBack)
{
	side.fade_in();
	run_ticks(1);
	EXPECT_EQ(1u, window.get_timer_list().size());
	placed.erase();
	EXPECT_TRUE(window.get_timer_list().empty());

	Placed again(root, side, kOrg, kSize);
	side.fade_out();
	EXPECT_EQ(1u, window.get_timer_list().size());
	run_until_idle();
	EXPECT_EQ(SideClick::State_HIDDEN, side.get_state());

	side.fade_in();
	EXPECT_EQ(1u, window.get_timer_list().size());
	window.close();
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(-1, side.get_timer_id());
}

// A side click destroyed while its fade runs, still in its group, leaves no timer behind.
TEST(SideClickLifetime, DestroyedInItsGroupLeavesNoTimer)
{
	ManualClock clock(3.0);
	reviru_test::FakeWindow fake_window;
	reviru_test::FakeGroup group(&fake_window);
	auto doomed = std::make_unique<SideClick>();
	group.push_back(*doomed, true);
	doomed->fade_in();
	EXPECT_EQ(1u, fake_window.timer_map.size());
	doomed.reset();
	EXPECT_TRUE(fake_window.timer_map.empty());
}
