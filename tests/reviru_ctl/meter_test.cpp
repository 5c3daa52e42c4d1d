// Meters: the LED's opacity curve, the built-in timer against shown state, selection and the
// refresh period, ticks from a shared timer, and the wrapper feeding another control.
#include "reviru_ctl/CtlTestKit.h"
#include "reviru_base/ToolkitFakes.h"

#include "lib/reviru/TimerMultiClient.h"
#include "lib/reviru/VuMeterLed.h"
#include "lib/reviru/VuMeterWrapper.h"
#include "lib/reviru/EmptyCtrl.h"
#include "lib/reviru/RenderingBufferMem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace reviru;
using namespace ctl_test;

namespace {

// About 33 ms, and clearly different from the 0.5 s that one test switches to.
const float kPeriod = 1.0f / 30;

// A meter in a group of a fake window, hidden or shown as the group is.
class MeterTest : public ::testing::Test {
protected:
	MeterTest()
	: group(&window)
	{}

	// Sends the message straight to one control, so the other members of the group keep their
	// state.
	void show(ControlInterface& c, bool flag)
	{
		ShowObject msg(MessageDown::BROADCAST, flag);
		c.send_message(msg);
	}

	// Declared before the group, which is built with its address, so it also outlives the group.
	reviru_test::FakeWindow window;
	reviru_test::FakeGroup group;
};

}  // namespace

// The expected values fit ln(1 + 15 * val) / ln(16): 0.2 gives ln 4 / ln 16 = 0.5, and 1/15 gives
// ln 2 / ln 16 = 0.25. Values below 0 are held at 0 and values above 1 at 1, infinity included on
// the low side, while NaN counts as full level.
TEST(VuMeterLedCurve, OpacityFollowsTheLogCurve)
{
	struct Case {
		double val;
		float alpha;
	};
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const Case case_arr[] = {
		{0.0, 0.0f},
		{1.0, 1.0f},
		{0.2, 0.5f},
		{1.0 / 15, 0.25f},
		{-0.5, 0.0f},
		{3.0, 1.0f},
		{nan, 1.0f},
		{-std::numeric_limits<double>::infinity(), 0.0f},
	};
	for (const Case& c : case_arr) {
		EXPECT_NEAR(VuMeterLed::compute_led_alpha(c.val), c.alpha, 1e-6) << c.val;
	}
	// The divisor is ln(16), which ties the middle of the curve to its formula and not just to a
	// rounded table value.
	EXPECT_FLOAT_EQ(VuMeterLed::compute_led_alpha(0.2), float(std::log(4.0) / 2.772588722239781));
}

// The drawing log gives the order of the pictures and, after the @, the opacity used. The LED has
// that suffix even at 0 and 1, so it goes through the blended path at the extremes too.
TEST_F(WindowFixture, LedDrawsGraduationThenTheLedAlwaysBlended)
{
	ProbePic graduation(log, "grad");
	ProbePic led(log, "led");
	VuMeterLed meter;
	meter.select_built_in_timer(false);
	Placed placed(root, meter, Coord2D(10, 10), Coord2D(7, 7));
	EXPECT_EQ(draw_log(), Log{});

	meter.set_graduation_pic(graduation.pic);
	EXPECT_EQ(draw_log(), Log{"grad"});
	meter.set_led_pic(led.pic);
	EXPECT_EQ(draw_log(), (Log{"grad", "led@0"}));
	meter.set_val_auto(0.2, 0);
	EXPECT_EQ(draw_log(), (Log{"grad", "led@0.5"}));
	meter.set_val_auto(1.0, 0);
	EXPECT_EQ(draw_log(), (Log{"grad", "led@1"}));
	meter.remove_graduation_pic();
	// A value beyond the range still draws at opacity 1, and the LED does not need the graduation
	// to be present.
	meter.set_val_auto(5.0, 0);
	EXPECT_EQ(draw_log(), Log{"led@1"});
	meter.remove_led_pic();
	EXPECT_EQ(draw_log(), Log{});

	// A value change repaints through the control base; activation repaints too.
	window.zone_arr.clear();
	meter.set_val_auto(0.3, 0);
	meter.activate();
	// Exactly one zone for the new value and one for the activation.
	EXPECT_EQ(window.zone_arr.size(), 2u);
}

// Walks the timer through the conditions it depends on: the meter must be shown, its built-in
// timer selected and its period positive. Losing either of the first two clears the timer and puts
// the id back to -1.
TEST_F(MeterTest, BuiltInTimerRunsOnlyWhileShownAndSelected)
{
	VuMeterLed meter;
	meter.set_time_refresh(kPeriod);
	group.push_back(meter, false);
	// Selection is on from the start, so it is switched off first to make the next call a real
	// change.
	meter.select_built_in_timer(false);
	meter.select_built_in_timer(true);  // hidden: nothing yet
	EXPECT_EQ(meter.get_timer_id(), -1);
	EXPECT_TRUE(window.timer_map.empty());

	show(meter, true);
	const int id = meter.get_timer_id();
	ASSERT_GE(id, 0);
	EXPECT_EQ(window.timer_map.at(id), static_cast<MessageHandlerInterface*>(&meter));
	EXPECT_FLOAT_EQ(window.delay_map.at(id), kPeriod);
	show(meter, true);  // already running
	EXPECT_EQ(meter.get_timer_id(), id);
	EXPECT_EQ(window.timer_map.size(), 1u);

	meter.select_built_in_timer(false);
	EXPECT_EQ(meter.get_timer_id(), -1);
	EXPECT_TRUE(window.timer_map.empty());
	// One clear with the id that was handed out, so the window is not asked twice.
	EXPECT_EQ(window.cleared_id_arr, std::vector<int>{id});
	meter.select_built_in_timer(false);  // same value: nothing
	EXPECT_EQ(window.cleared_id_arr.size(), 1u);
	meter.select_built_in_timer(true);
	ASSERT_GE(meter.get_timer_id(), 0);

	show(meter, false);
	EXPECT_TRUE(window.timer_map.empty());
	EXPECT_EQ(meter.get_timer_id(), -1);

	// A running timer keeps its period; a new one is for the next start.
	show(meter, true);
	const int second_id = meter.get_timer_id();
	meter.set_time_refresh(0.5);
	EXPECT_EQ(meter.get_timer_id(), second_id);
	EXPECT_FLOAT_EQ(window.delay_map.at(second_id), kPeriod);
	// Hiding drops the timer with the old period, and showing again starts one with 0.5 s.
	show(meter, false);
	show(meter, true);
	EXPECT_FLOAT_EQ(window.delay_map.at(meter.get_timer_id()), 0.5f);
	// Taking a meter out of its group while it is shown must stop its timer as well.
	group.erase(meter);
	EXPECT_TRUE(window.timer_map.empty());
}

// The period starts at -1 s: no timer is asked for until a positive one is set.
TEST_F(MeterTest, NoTimerWithoutAPositivePeriod)
{
	VuMeterLed led;
	VuMeterWrapper wrapper;
	EXPECT_EQ(led.get_time_refresh(), -1.0f);
	EXPECT_EQ(wrapper.get_time_refresh(), -1.0f);
	// Both are shown and have their timers selected by default, so the period is the one condition
	// not met.
	group.push_back(led, true);
	group.push_back(wrapper, true);
	EXPECT_TRUE(window.delay_map.empty());
	// NaN belongs here because it fails every ordering comparison, including a test for being
	// above zero. Hiding and showing again gives each period a fresh chance to start a timer.
	for (const double period : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
		led.set_time_refresh(period);
		wrapper.set_time_refresh(period);
		show(led, false);
		show(led, true);
		show(wrapper, false);
		show(wrapper, true);
		EXPECT_TRUE(window.delay_map.empty()) << period;
	}
	// A meter waiting for its period starts as soon as it has one.
	led.set_time_refresh(kPeriod);
	wrapper.set_time_refresh(kPeriod);
	// No further show message was needed: setting a valid period starts the timer of a meter
	// already on screen.
	EXPECT_GE(led.get_timer_id(), 0);
	EXPECT_GE(wrapper.get_timer_id(), 0);
	EXPECT_EQ(window.timer_map.size(), 2u);
	group.erase(led);
	group.erase(wrapper);
	EXPECT_TRUE(window.timer_map.empty());
}

// A refusal by the window must leave the id at -1, so that the meter does not believe it has a
// timer and a later show message tries again.
TEST_F(MeterTest, RefusedTimerIsNotKept)
{
	VuMeterLed meter;
	meter.set_time_refresh(kPeriod);
	window.refuse_timers = true;
	group.push_back(meter, true);
	EXPECT_EQ(meter.get_timer_id(), -1);
	window.refuse_timers = false;
	// The meter is already shown, but having no timer it asks once more; with a running one the
	// same message changes nothing.
	show(meter, true);
	EXPECT_GE(meter.get_timer_id(), 0);
	group.erase(meter);
}

TEST_F(MeterTest, EveryTickAsksTheListenersForTheLevel)
{
	VuMeterLed meter;
	meter.set_time_refresh(kPeriod);
	EventListener listener;
	// The level is pulled: the tick raises event 0 with no data, and the listener answers by
	// setting the value from inside the callback.
	listener.on_event = [&](long, void*) { meter.set_val_auto(0.25, 0); };
	meter.set_listener(&listener);
	group.push_back(meter, true);
	window.tick_all(1.0);
	window.tick_all(2.0);
	// Two ticks give exactly two events, so setting the value within the callback does not raise
	// event 0 again.
	EXPECT_EQ(listener.id_arr, (std::vector<long>{0, 0}));
	EXPECT_EQ(listener.data_arr, (std::vector<void*>{nullptr, nullptr}));
	EXPECT_EQ(meter.get_val(), 0.25);
	group.erase(meter);
}

// The editor's way: built-in timers off, one shared timer fanned out to every meter.
TEST_F(MeterTest, SharedTimerDrivesDeselectedMeters)
{
	VuMeterLed led;
	VuMeterWrapper wrapper;
	EventListener led_listener;
	EventListener wrapper_listener;
	led.set_listener(&led_listener);
	wrapper.set_listener(&wrapper_listener);
	for (ControlInterface* c : {static_cast<ControlInterface*>(&led), static_cast<ControlInterface*>(&wrapper)}) {
		group.push_back(*c, true);
	}
	// With a valid period set while they are shown, both have a timer, and deselecting is what
	// removes it.
	led.set_time_refresh(kPeriod);
	wrapper.set_time_refresh(kPeriod);
	led.select_built_in_timer(false);
	wrapper.select_built_in_timer(false);
	EXPECT_TRUE(window.timer_map.empty());

	TimerMultiClient fan;
	fan.add_client(led);
	fan.add_client(wrapper);
	ASSERT_EQ(fan.start(kPeriod, window), 0);
	window.tick_all(1.0);
	window.tick_all(2.0);
	// Deselecting stops a meter's own timer but not its handling of ticks, so ticks from the
	// shared one still reach the listeners.
	EXPECT_EQ(led_listener.id_arr.size(), 2u);
	EXPECT_EQ(wrapper_listener.id_arr.size(), 2u);
	fan.stop();
	group.erase(led);
	group.erase(wrapper);
}

// On a tick the wrapper asks its listener for the level and hands it on to the wrapped control if
// it has changed.
TEST_F(MeterTest, WrapperPassesChangedValuesToItsControl)
{
	EmptyCtrl pot;
	EventListener pot_listener;
	pot.set_listener(&pot_listener);
	VuMeterWrapper wrapper;
	wrapper.set_box(Rect(0, 0, 30, 30));
	wrapper.set_control(pot);
	EXPECT_EQ(wrapper.use_control(), &pot);
	// The 30 by 30 box set above is gone once a control is attached: the wrapper takes up no area,
	// so even its origin is not a hit.
	EXPECT_EQ(wrapper.get_box(), Rect(0, 0, 0, 0));
	EXPECT_FALSE(wrapper.check_point(Coord2D(0, 0)));
	double level = 0.5;
	EventListener wrapper_listener;
	wrapper_listener.on_event = [&](long, void*) { wrapper.set_val_auto(level, 0); };
	wrapper.set_listener(&wrapper_listener);
	wrapper.set_time_refresh(kPeriod);
	group.push_back(wrapper, true);

	// Each row lists what the control has received so far, not just in that step. The second level
	// is 1e-10 away from the first, under the 1e-9 threshold, so the list stays at one value.
	const struct {
		double level;
		std::vector<double> sent;
	} step_arr[] = {
		{0.5, {0.5}},  // from the initial 0
		{0.5000000001, {0.5}},  // within 1e-9: nothing
		{0.6, {0.5, 0.6}},
		{0.6, {0.5, 0.6}},
		{0.0, {0.5, 0.6, 0.0}},
	};
	for (const auto& s : step_arr) {
		level = s.level;
		window.tick_all(1.0);
		EXPECT_EQ(pot_listener.value_arr, s.sent) << s.level;
	}
	// Five ticks but three real changes, hence three notifications.
	EXPECT_EQ(pot_listener.tag_arr, (std::vector<int>{200, 200, 200}));
	EXPECT_EQ(pot.get_val(), 0.0);
	group.erase(wrapper);
}

// Placing the wrapper over 30 by 30 pixels must not make it clickable, so the press inside that
// area is answered with 0 and raises no event.
TEST_F(WindowFixture, WrapperDrawsNothingAndTakesNoClick)
{
	VuMeterWrapper wrapper;
	wrapper.select_built_in_timer(false);
	EventListener listener;
	wrapper.set_listener(&listener);
	Placed placed(root, wrapper, Coord2D(10, 10), Coord2D(30, 30));
	EmptyCtrl pot;
	wrapper.set_control(pot);
	EXPECT_EQ(window.press(Coord2D(15, 15)), 0);
	EXPECT_TRUE(listener.id_arr.empty());
	RenderingBufferMem rb(Coord2D(8, 8));
	// Sent directly to the wrapper, with an area of 8 by 8 pixels that matches the buffer.
	Redraw msg(rb, Rect(10, 10, 18, 18));
	EXPECT_EQ(wrapper.send_message(msg), 0);

	// Without a wrapped control the ticks still reach the listeners.
	VuMeterWrapper lone;
	lone.set_listener(&listener);
	Notify tick(1, 0.0);
	EXPECT_EQ(lone.send_message(tick), 0);
	// The same listener served the wrapper above and was still empty after the press, so this
	// single event comes from the tick sent to the lone wrapper.
	EXPECT_EQ(listener.id_arr, std::vector<long>{0});
}

// Destroyed while polling: the window keeps no timer pointing at a meter that is gone.
TEST_F(MeterTest, DestroyedMetersLeaveNoTimer)
{
	// Held by unique_ptr so that they can be destroyed in the middle of the test, while the window
	// is still there.
	auto led = std::make_unique<VuMeterLed>();
	auto wrapper = std::make_unique<VuMeterWrapper>();
	led->set_time_refresh(kPeriod);
	wrapper->set_time_refresh(kPeriod);
	group.push_back(*led, true);
	group.push_back(*wrapper, true);
	// Makes sure both timers really ran, otherwise the empty map below would prove nothing.
	ASSERT_EQ(window.timer_map.size(), 2u);
	// Destroyed without being erased from the group first, so clearing the timer is left to the
	// destruction itself.
	led.reset();
	wrapper.reset();
	EXPECT_TRUE(window.timer_map.empty());
	// A timer left behind would make this tick call into a destroyed meter.
	window.tick_all(1.0);
}
