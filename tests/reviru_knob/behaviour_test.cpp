// The knob's drag engine: the target rule (notches with hysteresis, overshoot at the ends, the
// cross axis), the glide and the attraction arithmetic, what it asks of the window when it
// starts and stops; and the mouse preference as it is stored per user.
#include "reviru_knob/KnobTestKit.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/reviru/PotBehaviour.h"
#include "lib/sys/PersistentKeyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace reviru;
using namespace knob_test;

namespace {

// The engine's owner sits in an open window, so its captures and timers are answered.
class BehaviourTest : public WindowFixture {
protected:
	BehaviourTest()
	: placed(root, owner, Coord2D(40, 50), Coord2D(20, 20))
	{}

	ControlInterface owner;
	Placed placed;
	PotBehaviour engine{owner};
};

}  // namespace

// Notches 0, 0.5, 1 with the target at 0.5: the target goes to 1 only once the raw value is
// past 0.875, and back to 0.5 only below 0.625.
TEST_F(BehaviourTest, NotchesHoldTheTargetWithHysteresis)
{
	std::vector<double> notch_arr{0.0, 0.5, 1.0};
	engine.set_notch_list(notch_arr);
	ASSERT_EQ(0, engine.start_dragging(0.5));
	const struct {
		double raw;
		double target;
	} step_arr[] = {
		{0.6, 0.5},
		{0.8, 0.5},
		{0.874, 0.5},
		{0.876, 1.0},
		{0.9, 1.0},
		{0.7, 1.0},
		{0.626, 1.0},
		{0.624, 0.5},
		{0.3, 0.5},
		{0.126, 0.5},
		{0.124, 0.0},
	};
	for (const auto& step : step_arr) {
		engine.drag_set_target_val(step.raw);
		EXPECT_EQ(step.target, engine.get_target_val()) << "raw " << step.raw;
	}
	// The same through recorded motion: 1 pixel of 256 at a time from 0.5 upward.
	ASSERT_EQ(0, engine.start_dragging(0.5));
	int first_pixel_at_1 = -1;
	for (int px = 1; px <= 128 && first_pixel_at_1 < 0; ++px) {
		engine.drag_record_mouse_move(1, 0, 256, 0.0);
		if (engine.get_target_val() == 1.0) {
			first_pixel_at_1 = px;
		}
	}
	// 0.5 + 96 / 256 is 0.875 exactly, not past it.
	EXPECT_EQ(97, first_pixel_at_1);
}

// An installed but empty list counts as no list: the target follows the raw value.
TEST_F(BehaviourTest, EmptyNotchListFollowsTheDrag)
{
	std::vector<double> notch_arr;
	engine.set_notch_list(notch_arr);
	ASSERT_EQ(0, engine.start_dragging(0.3));
	engine.drag_record_mouse_move(20, 0, 200, 0.0);
	EXPECT_DOUBLE_EQ(0.4, engine.get_target_val());
	engine.find_nearest_notch(0.7, 5.0);
	EXPECT_DOUBLE_EQ(0.7, engine.get_target_val());
}

// Motion beyond an end is remembered, but turning back acts from the end at once: 50 pixels
// over the top and 10 back give 0.95, not 1.2. Both mouse modes, as the knob feeds them.
TEST_F(BehaviourTest, OvershootTurnsBackFromTheEnd)
{
	{
		MouseMode mode(0);
		ASSERT_EQ(0, engine.start_dragging(1.0));
		engine.drag_record_mouse_move(50, 0, 200, 0.0);
		EXPECT_DOUBLE_EQ(1.25, engine.get_raw_val());
		engine.drag_record_mouse_move(-10, 0, 200, 0.0);
		EXPECT_DOUBLE_EQ(0.95, engine.get_raw_val());
		EXPECT_DOUBLE_EQ(0.95, engine.get_target_val());
	}
	{
		// Absolute positions: the first only records where the mouse is.
		MouseMode mode(1);
		ASSERT_EQ(0, engine.start_dragging(1.0));
		engine.drag_record_mouse_move(-100, 7, 200, 0.0);
		EXPECT_DOUBLE_EQ(1.0, engine.get_raw_val());
		engine.drag_record_mouse_move(-50, 7, 200, 0.0);
		engine.drag_record_mouse_move(-60, 7, 200, 0.0);
		EXPECT_DOUBLE_EQ(0.95, engine.get_target_val());
	}
	{
		MouseMode mode(0);
		ASSERT_EQ(0, engine.start_dragging(0.0));
		engine.drag_record_mouse_move(-40, 0, 200, 0.0);
		engine.drag_record_mouse_move(10, 0, 200, 0.0);
		EXPECT_DOUBLE_EQ(0.05, engine.get_target_val());
	}
}

// Right after the start, 5 pixels straight sideways hand the value to the cross axis at once
// (smoothed 0.1 and 4.5); 5 pixels along each axis keep the main axis (4.6 and 4.5). More than
// 16 pixels of sideways travel free the target from the notches; a vertical motion gives the
// control back to the main axis and restores them.
TEST_F(BehaviourTest, CrossAxisTakesOverWhenTheMotionTurnsSideways)
{
	ASSERT_EQ(0, engine.start_dragging(0.5));
	engine.drag_record_mouse_move(0, 5, 200, 0.5);
	EXPECT_EQ(1, engine.get_axis_state());
	EXPECT_DOUBLE_EQ(0.5 + 5 * 0.5 / 200, engine.get_target_val());

	ASSERT_EQ(0, engine.start_dragging(0.5));
	engine.drag_record_mouse_move(5, 5, 200, 0.5);
	EXPECT_EQ(0, engine.get_axis_state());
	EXPECT_DOUBLE_EQ(0.5 + 5.0 / 200, engine.get_target_val());

	std::vector<double> notch_arr{0.0, 0.5, 1.0};
	engine.set_notch_list(notch_arr);
	ASSERT_EQ(0, engine.start_dragging(0.5));
	// 4 pixels a step at rate 1: the raw value moves, the notch holds the target...
	for (int i = 0; i < 4; ++i) {
		engine.drag_record_mouse_move(0, 4, 200, 1.0);
		EXPECT_EQ(0.5, engine.get_target_val()) << i;
	}
	// ...until the travel passes 16: the raw value restarts from the target and leads it.
	engine.drag_record_mouse_move(0, 4, 200, 1.0);
	EXPECT_EQ(1, engine.get_axis_state());
	EXPECT_DOUBLE_EQ(0.5 + 4.0 / 200, engine.get_target_val());
	engine.drag_record_mouse_move(0, 4, 200, 1.0);
	EXPECT_DOUBLE_EQ(0.5 + 8.0 / 200, engine.get_target_val());
	// Straight up: the smoothed motions hand the control back within a few events...
	int events = 0;
	while (engine.get_axis_state() == 1 && events < 10) {
		engine.drag_record_mouse_move(1, 0, 200, 1.0);
		++events;
	}
	EXPECT_EQ(0, engine.get_axis_state());
	EXPECT_LE(events, 3);
	// ...and the notch rule holds again: the target stays while the raw value moves on, until
	// a notch is more than three times nearer than it.
	EXPECT_DOUBLE_EQ(0.54, engine.get_target_val());
	EXPECT_GT(engine.get_raw_val(), 0.54);
	engine.drag_record_mouse_move(80, 0, 200, 1.0);
	EXPECT_EQ(1.0, engine.get_target_val());
}

// From a gap of 1 at rate 3, 0.03 s a step: gaps 0.568, 0.210, 0.045, 0.0033, 1.5e-6, then
// the sixth step lands on the target (the rate rises as the gap shrinks).
TEST_F(BehaviourTest, GlideGaps)
{
	ASSERT_EQ(0, engine.start_dragging(0.0));
	engine.drag_set_target_val(1.0);
	double v = 0.0;
	double now = Clock::get_time_stamp();
	const double gap_arr[] = {0.568, 0.210, 0.045, 0.0033, 1.5e-6};
	for (const double expected : gap_arr) {
		now += 0.03;
		EXPECT_TRUE(engine.drag(v, now));
		EXPECT_NEAR(expected, 1.0 - v, expected * 0.03);
	}
	now += 0.03;
	EXPECT_TRUE(engine.drag(v, now));
	EXPECT_EQ(1.0, v);
	now += 0.03;
	EXPECT_FALSE(engine.drag(v, now));
	EXPECT_FALSE(engine.is_moving());

	// The glide never leaves [0, 1], whatever the target.
	engine.drag_set_target_val(-3.0);
	for (int i = 0; i < 50; ++i) {
		now += 0.03;
		engine.drag(v, now);
		ASSERT_GE(v, 0.0);
	}
	EXPECT_EQ(0.0, v);
}

// After a uniform attraction a still request keeps the velocity until the bound stops it;
// after a plain one the velocity decays and the value stops short.
TEST_F(BehaviourTest, AttractionUniformKeepsItsSpeedPlainOneDecays)
{
	double now = Clock::get_time_stamp();
	ASSERT_EQ(0, engine.start_attracting_with_target_val(0.2, 0.8));
	engine.attract_set_uniform_mvt();
	EXPECT_TRUE(engine.is_attract_mvt_uniform());
	double v = 0.2;
	now += 0.03;
	engine.attract(v, now, 2.0);
	EXPECT_NEAR(0.26, v, 1e-12);
	int steps = 0;
	while (engine.attract(v, now += 0.03, 0.0) && steps < 100) {
		EXPECT_LE(v, 0.8);
		++steps;
	}
	EXPECT_EQ(0.8, v);
	EXPECT_EQ(0.0, engine.get_velocity());
	EXPECT_GE(steps, 9);
	EXPECT_LE(steps, 10);

	ASSERT_EQ(0, engine.start_attracting_with_target_val(0.2, 0.8));
	now = Clock::get_time_stamp();
	EXPECT_FALSE(engine.is_attract_mvt_uniform());
	v = 0.2;
	for (int i = 0; i < 10; ++i) {
		engine.attract(v, now += 0.03, 1.0);
	}
	const double vel = engine.get_velocity();
	// 8 s to reach the requested speed: far from it after 0.3 s.
	EXPECT_GT(vel, 0.0);
	EXPECT_LT(vel, 0.05);
	double prev_vel = vel;
	int moving_steps = 0;
	while (engine.attract(v, now += 0.03, 0.0) && moving_steps < 1000) {
		EXPECT_LT(engine.get_velocity(), prev_vel);
		prev_vel = engine.get_velocity();
		++moving_steps;
	}
	EXPECT_LT(moving_steps, 1000);
	EXPECT_EQ(0.0, engine.get_velocity());
	EXPECT_LT(v, 0.8);

	// Downward, bounded by a lower target.
	ASSERT_EQ(0, engine.start_attracting_with_target_val(0.6, 0.4));
	now = Clock::get_time_stamp();
	engine.attract_set_uniform_mvt();
	v = 0.6;
	for (int i = 0; i < 20; ++i) {
		engine.attract(v, now += 0.03, -3.0);
	}
	EXPECT_EQ(0.4, v);
}

// Start and stop as the window sees them: the capture type follows the mouse mode, one 30 ms
// timer runs, and stop gives both back; the release position puts the cursor back there.
TEST_F(BehaviourTest, StartAndStopAskAndReturnCaptureAndTimer)
{
	for (const int behaviour : {0, 1}) {
		MouseMode mode(behaviour);
		ASSERT_EQ(0, engine.start_dragging(0.5));
		EXPECT_EQ(PotBehaviour::Mode_DRAGGING, engine.get_mode());
		EXPECT_EQ(&owner, window.get_mouse_capturer());
		EXPECT_EQ(behaviour == 1 ? MouseCapture::TrackingType_PLAIN : MouseCapture::TrackingType_RELATIVE,
		          window.get_capture_type());
		ASSERT_EQ(1u, window.get_timer_list().size());
		EXPECT_EQ(engine.get_timer_id(), window.get_timer_list().begin()->first);
		EXPECT_FLOAT_EQ(0.03f, window.delay_map[engine.get_timer_id()]);
		engine.stop();
		EXPECT_EQ(PotBehaviour::Mode_IDLE, engine.get_mode());
		EXPECT_EQ(-1, engine.get_timer_id());
		EXPECT_EQ(nullptr, window.get_mouse_capturer());
		EXPECT_TRUE(window.get_timer_list().empty());
	}

	// An attraction captures plainly.
	ASSERT_EQ(0, engine.start_attracting(0.5));
	EXPECT_EQ(MouseCapture::TrackingType_PLAIN, window.get_capture_type());

	// The release position, relative to the owner (at (40, 50)), is used once.
	engine.set_mouse_release_pos(Coord2D(5, 7));
	engine.stop_mouse_capture();
	EXPECT_EQ(Coord2D(45, 57), window.get_mouse_pos());
	EXPECT_FALSE(engine.is_captured());
	// The timer goes on until stop.
	EXPECT_EQ(1u, window.get_timer_list().size());
	engine.stop();
	EXPECT_TRUE(window.get_timer_list().empty());
}

TEST_F(BehaviourTest, RefusedTimerLeavesTheEngineStopped)
{
	window.timer_answer = -1;
	EXPECT_EQ(-1, engine.start_dragging(0.5));
	EXPECT_EQ(PotBehaviour::Mode_IDLE, engine.get_mode());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_EQ(-1, engine.get_timer_id());

	// The bounds are set even so: an attraction cannot pass its target.
	EXPECT_EQ(-1, engine.start_attracting_with_target_val(0.2, 0.3));
	double v = 0.2;
	engine.attract_set_uniform_mvt();
	engine.attract(v, Clock::get_time_stamp() + 1.0, 5.0);
	EXPECT_EQ(0.3, v);

	// An owner outside any window: every start fails with -1.
	ControlInterface lone;
	PotBehaviour lone_engine(lone);
	EXPECT_EQ(-1, lone_engine.start_dragging(0.5));
	EXPECT_EQ(PotBehaviour::Mode_IDLE, lone_engine.get_mode());
}

TEST_F(BehaviourTest, FinalValue)
{
	const struct {
		double raw;
		double final_val;
	} case_arr[] = {
		{0.25, 0.25},
		{1.3, 1.0},
		{-0.2, 0.0},
		{std::numeric_limits<double>::quiet_NaN(), 1.0},
	};
	for (const auto& c : case_arr) {
		engine.drag_set_target_val(c.raw);
		EXPECT_EQ(c.final_val, engine.get_final_val()) << c.raw;
	}
}

// Mouse preference -----------------------------------------------------------------------

namespace {

std::string stored_text()
{
	std::string text = "<none>";
	sys::PersistentKeyList("Quarnel", true).get_key("MouseCompatibility", text);
	return text;
}

}  // namespace

// Anything but a stored "0" or "1" reads as 0 and is written back as "0".
TEST(MouseSettings, StoredValueIsCheckedAndRewritten)
{
	PersistentMouseSettings& settings = PersistentMouseSettings::get_instance();
	const struct {
		const char* stored;  // null: key missing
		int behaviour;
		const char* after;
	} case_arr[] = {
		{"1", 1, "1"},
		{"0", 0, "0"},
		{"2", 0, "0"},
		{"x", 0, "0"},
		{"", 0, "0"},
		{"-1", 0, "0"},
		{" 1", 1, " 1"},
		{"1x", 1, "1x"},
		{"99999999999", 0, "0"},
		{"4294967297", 0, "0"},
	};
	for (const auto& c : case_arr) {
		ASSERT_EQ(0, sys::PersistentKeyList("Quarnel", true).set_key("MouseCompatibility", c.stored));
		EXPECT_EQ(c.behaviour, settings.update_mouse_behaviour()) << '"' << c.stored << '"';
		EXPECT_EQ(c.after, stored_text()) << '"' << c.stored << '"';
	}

	// A missing key: another base path that holds nothing yet.
	settings.set_base_path("Quarnel/Fresh");
	std::string text;
	EXPECT_EQ(-1, sys::PersistentKeyList("Quarnel/Fresh", true).get_key("MouseCompatibility", text));
	EXPECT_EQ(0, settings.update_mouse_behaviour());
	EXPECT_EQ(0, sys::PersistentKeyList("Quarnel/Fresh", true).get_key("MouseCompatibility", text));
	EXPECT_EQ("0", text);
	settings.set_base_path("Quarnel");
}

// get reads the store once; update reads it again; set writes through.
TEST(MouseSettings, GetIsCachedUpdateRereadsSetWrites)
{
	PersistentMouseSettings& settings = PersistentMouseSettings::get_instance();
	settings.set_mouse_behaviour(PersistentMouseSettings::MouseBehaviour_COMPATIBLE);
	EXPECT_EQ("1", stored_text());
	EXPECT_EQ(1, settings.get_mouse_behaviour());

	ASSERT_EQ(0, sys::PersistentKeyList("Quarnel", true).set_key("MouseCompatibility", "0"));
	EXPECT_EQ(1, settings.get_mouse_behaviour());
	EXPECT_EQ(0, settings.update_mouse_behaviour());
	EXPECT_EQ(0, settings.get_mouse_behaviour());

	// A path the store refuses: the behaviour still holds in memory, nothing is reported.
	settings.set_base_path("../outside");
	settings.set_mouse_behaviour(PersistentMouseSettings::MouseBehaviour_COMPATIBLE);
	EXPECT_EQ(1, settings.get_mouse_behaviour());
	settings.set_base_path("Quarnel");
	settings.set_mouse_behaviour(PersistentMouseSettings::MouseBehaviour_ENHANCED);
}
