// Flip-flop: toggles through the user-value road, the frame animation towards the new state,
// undirect animation of program changes, transparency and highlight drawing, bounded frames.
#include "reviru_ctl/CtlTestKit.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/FlipFlop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace reviru;
using namespace ctl_test;

namespace {

const Coord2D kPos(50, 20);
const Coord2D kSize(18, 14);
const Coord2D kInside(55, 25);

class FlipFlopTest : public WindowFixture {
protected:
	FlipFlopTest()
	{
		for (int i = 0; i < 5; ++i) {
			frame_arr.emplace_back(new ProbePic(log, "f" + std::to_string(i)));
		}
	}

	void use_frames(FlipFlop& ff, int n)
	{
		ff.set_nbr_button_frames(n);
		for (int i = 0; i < n; ++i) {
			ff.set_button_pic(i, frame_arr[size_t(i)]->pic);
		}
	}

	std::string shown()
	{
		const Log l = draw_log();
		return l.empty() ? "" : l.front();
	}

	std::vector<std::unique_ptr<ProbePic>> frame_arr;
	ManualClock clock{50.0};
};

}  // namespace

TEST_F(FlipFlopTest, PressTogglesThroughTheUserRoad)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		double before;
		double after;
	};
	// Values outside 0 .. 1 still toggle to a state, never to -1 or 2.
	const Case case_arr[] = {
		{0.3, 1},
		{0.7, 0},
		{0.0, 1},
		{1.0, 0},
		{0.5, 0},
		{0.49, 1},
		{2.0, 0},
		{-1.0, 1},
		{nan, 1},
	};
	for (const Case& c : case_arr) {
		FlipFlop ff;
		EventListener listener;
		ff.set_listener(&listener);
		ff.set_val_auto(c.before, 0);
		listener.value_arr.clear();
		listener.tag_arr.clear();
		Placed placed(root, ff, kPos, kSize);
		EXPECT_EQ(window.press(kInside), 1);
		EXPECT_EQ(ff.get_val(), c.after) << c.before;
		EXPECT_EQ(listener.value_arr, std::vector<double>{c.after}) << c.before;
		EXPECT_EQ(listener.tag_arr, std::vector<int>{200});
		EXPECT_EQ(window.release(kInside), 0);
		EXPECT_EQ(ff.get_val(), c.after);
	}
}

TEST_F(FlipFlopTest, DisabledAndReleasedClicksDoNothing)
{
	FlipFlop ff;
	EventListener listener;
	ff.set_listener(&listener);
	Placed placed(root, ff, kPos, kSize);
	ff.disable();
	EXPECT_EQ(window.press(kInside), 0);
	ff.enable();
	EXPECT_EQ(window.release(kInside), 0);
	EXPECT_TRUE(listener.value_arr.empty());
	EXPECT_EQ(ff.get_val(), 0.0);
}

// Two frames over 0.2 s switch at 0.1 s, in both directions.
TEST_F(FlipFlopTest, TwoFramesSwitchHalfWay)
{
	FlipFlop ff;
	use_frames(ff, 2);
	ff.set_transition_time(0.2);
	Placed placed(root, ff, kPos, kSize);
	EXPECT_EQ(shown(), "f0");

	for (const bool on : {true, false}) {
		clock.set_time(50.0);
		window.press(kInside);
		const int id = ff.get_timer_id();
		ASSERT_GE(id, 0);
		EXPECT_FLOAT_EQ(window.delay_map[id], 0.03f);
		const char* before = on ? "f0" : "f1";
		const char* after = on ? "f1" : "f0";
		EXPECT_EQ(shown(), before);  // the old state until the first tick
		for (const double dt : {0.0, 0.03, 0.09}) {
			clock.set_time(50.0 + dt);
			window.tick(id);
			EXPECT_EQ(shown(), before) << on << " " << dt;
		}
		for (const double dt : {0.1, 0.15, 0.19}) {
			clock.set_time(50.0 + dt);
			window.tick(id);
			EXPECT_EQ(shown(), after) << on << " " << dt;
		}
		clock.set_time(50.2);
		window.tick(id);
		EXPECT_EQ(ff.get_timer_id(), -1);
		EXPECT_TRUE(window.get_timer_list().empty());
		EXPECT_DOUBLE_EQ(ff.get_anim_pos(), on ? 1.0 : 0.0);
		EXPECT_EQ(shown(), after);
	}
}

TEST_F(FlipFlopTest, FiveFramesRunThroughEveryFrame)
{
	FlipFlop ff;
	use_frames(ff, 5);
	ff.set_transition_time(0.2);
	Placed placed(root, ff, kPos, kSize);
	window.press(kInside);
	const int id = ff.get_timer_id();
	std::string seen;
	for (int step = 0; step <= 10; ++step) {
		clock.set_time(50.0 + 0.02 * step);
		window.tick(id);
		seen += shown().substr(1);
	}
	EXPECT_EQ(seen, "00112223344");
}

TEST_F(FlipFlopTest, WithoutTransitionTheFrameFollowsAtOnce)
{
	FlipFlop ff;
	use_frames(ff, 3);
	Placed placed(root, ff, kPos, kSize);
	window.press(kInside);
	EXPECT_EQ(ff.get_timer_id(), -1);
	EXPECT_TRUE(window.delay_map.empty());
	EXPECT_EQ(shown(), "f2");
	window.press(kInside);
	EXPECT_EQ(shown(), "f0");
}

// A refused timer: the value still flips and shows at once. A refused value: the animation
// plays from the other state back towards the unchanged value.
TEST_F(FlipFlopTest, RefusalsOfTimerAndValue)
{
	FlipFlop ff;
	use_frames(ff, 2);
	ff.set_transition_time(0.2);
	EventListener listener;
	ff.set_listener(&listener);
	Placed placed(root, ff, kPos, kSize);

	window.timer_answer = -1;
	window.press(kInside);
	EXPECT_EQ(ff.get_val(), 1.0);
	EXPECT_EQ(ff.get_timer_id(), -1);
	EXPECT_EQ(shown(), "f1");

	window.timer_answer = 0;
	listener.can_answer = false;
	window.press(kInside);
	EXPECT_EQ(ff.get_val(), 1.0);
	const int id = ff.get_timer_id();
	ASSERT_GE(id, 0);
	clock.set_time(50.0);
	window.tick(id);
	EXPECT_EQ(shown(), "f0");
	clock.set_time(50.15);
	window.tick(id);
	EXPECT_EQ(shown(), "f1");
}

TEST_F(FlipFlopTest, UndirectAnimationOfProgramChanges)
{
	FlipFlop ff;
	use_frames(ff, 2);
	ff.set_transition_time(0.2);
	Placed placed(root, ff, kPos, kSize);

	// Flag off: the next redraw jumps to the new frame.
	ff.set_val_auto(1.0, 100);
	EXPECT_EQ(shown(), "f1");
	EXPECT_EQ(ff.get_timer_id(), -1);
	ff.set_val_auto(0.0, 100);
	EXPECT_EQ(shown(), "f0");

	// Flag on: the first redraw only learns the value; a later change animates from the frame
	// the control rested at.
	ff.set_undirect_anim_flag(true);
	EXPECT_EQ(shown(), "f0");
	EXPECT_EQ(ff.get_timer_id(), -1);
	ff.set_val_auto(1.0, 100);
	EXPECT_EQ(shown(), "f0");
	const int id = ff.get_timer_id();
	ASSERT_GE(id, 0);
	clock.set_time(50.05);
	window.tick(id);
	EXPECT_EQ(shown(), "f0");
	clock.set_time(50.12);
	window.tick(id);
	EXPECT_EQ(shown(), "f1");
	clock.set_time(50.2);
	window.tick(id);
	EXPECT_EQ(ff.get_timer_id(), -1);
	EXPECT_EQ(shown(), "f1");
	// Redraws without a change start nothing.
	EXPECT_EQ(shown(), "f1");
	EXPECT_EQ(ff.get_timer_id(), -1);
}

TEST_F(FlipFlopTest, TransparencyTopAlphaAndHighlights)
{
	FlipFlop ff;
	use_frames(ff, 2);
	ProbePic graduation(log, "grad");
	ProbePic top(log, "top");
	ProbePic selection(log, "sel");
	ProbePic hl0(log, "hl0");
	ProbePic hl2(log, "hl2");
	ff.set_graduation_pic(graduation.pic);
	ff.set_top_pic(top.pic);
	ff.set_selection_pic(selection.pic);
	ff.set_highlight_pic(0, hl0.pic);
	ff.set_highlight_pic(2, hl2.pic);
	Placed placed(root, ff, kPos, kSize);

	// The top picture stays invisible while its alpha is 0 (the default).
	EXPECT_EQ(draw_log(), (Log{"grad", "f0", "sel"}));
	ff.set_top_alpha(0.5f);
	ff.highlight(2, true);
	ff.highlight(1, true);  // no picture for index 1
	EXPECT_EQ(draw_log(), (Log{"grad", "f0", "top@0.5", "hl2", "sel"}));
	ff.highlight(0, true);
	ff.set_transparency(0.5f);
	EXPECT_EQ(draw_log(), (Log{"grad@0.5", "f0@0.5", "top@0.25", "hl0@0.5", "hl2@0.5", "sel@0.5"}));
	ff.set_transparency(0.002f);
	EXPECT_EQ(draw_log(), Log{});
	ff.set_transparency(1.0f);
	ff.remove_highlight_pic(2);
	ff.remove_top_pic();
	EXPECT_EQ(draw_log(), (Log{"grad", "f0", "hl0", "sel"}));
	ff.set_top_pic(top.pic);
	ff.set_top_alpha(1.0f);
	ff.remove_graduation_pic();
	ff.remove_selection_pic();
	ff.highlight(0, false);
	EXPECT_EQ(draw_log(), (Log{"f0", "top"}));
}

TEST_F(FlipFlopTest, RepaintsOnlyWhatChanges)
{
	FlipFlop ff;
	Placed placed(root, ff, kPos, kSize);
	const Rect box(kPos, kPos + kSize);
	window.zone_arr.clear();
	ff.set_transparency(1.0f);  // the value it has
	EXPECT_TRUE(window.zone_arr.empty());
	ff.set_top_alpha(0.7f);
	ff.set_transition_time(0.3);
	ff.set_undirect_anim_flag(true);
	EXPECT_TRUE(window.zone_arr.empty());
	ff.set_transparency(0.6f);
	EXPECT_EQ(window.zone_arr, std::vector<Rect>{box});
	ff.set_transparency(0.6f);
	ff.highlight(3, true);
	ff.activate();
	EXPECT_EQ(window.zone_arr, (std::vector<Rect>{box, box, box}));
}

// Values outside 0 .. 1 and odd frame counts never leave the frame array.
TEST_F(FlipFlopTest, FrameIndexStaysInsideTheFrames)
{
	FlipFlop ff;
	use_frames(ff, 3);
	Placed placed(root, ff, kPos, kSize);
	const double inf = std::numeric_limits<double>::infinity();
	struct Case {
		double val;
		const char* frame;
	};
	const Case case_arr[] = {{3.0, "f2"}, {-2.0, "f0"}, {inf, "f2"}, {-inf, "f0"}, {std::numeric_limits<double>::quiet_NaN(), "f0"}, {0.6, "f2"}, {0.4, "f0"}};
	for (const Case& c : case_arr) {
		ff.set_val_auto(c.val, 0);
		EXPECT_EQ(shown(), c.frame) << c.val;
	}

	// A press on a value outside 0 .. 1 starts the animation from that value: until the first
	// tick the frame is that of the old value, kept inside the frames.
	ff.set_transition_time(0.2);
	for (const Case& c : {Case{3.0, "f2"}, Case{-2.0, "f0"}}) {
		ff.set_val_auto(c.val, 0);
		window.press(kInside);
		ASSERT_GE(ff.get_timer_id(), 0);
		EXPECT_EQ(shown(), c.frame) << c.val;
		ff.stop_user_action();
	}

	// An animation that ends on a value outside 0 .. 1 parks on the last frame.
	ff.set_val_auto(5.0, 0);
	ff.start_anim();
	const int id = ff.get_timer_id();
	clock.set_time(51.0);
	window.tick(id);
	EXPECT_DOUBLE_EQ(ff.get_anim_pos(), 1.0);
	EXPECT_EQ(shown(), "f2");

	ff.set_button_pic(3, frame_arr[4]->pic);  // outside: ignored
	ff.set_button_pic(-1, frame_arr[4]->pic);
	ff.remove_button_pic(9);
	ff.set_nbr_button_frames(-1);  // ignored
	EXPECT_EQ(ff.get_nbr_button_frames(), 3);
	EXPECT_EQ(shown(), "f2");
	ff.set_nbr_button_frames(0);  // no frame: nothing to draw, presses still toggle
	EXPECT_EQ(shown(), "");
	ff.set_val_auto(0.0, 0);
	window.press(kInside);
	EXPECT_EQ(ff.get_val(), 1.0);
	window.tick(ff.get_timer_id());
	EXPECT_EQ(shown(), "");
}

TEST_F(FlipFlopTest, StartAnimClearsARunningTimerFirst)
{
	FlipFlop ff;
	ff.set_transition_time(0.2);
	Placed placed(root, ff, kPos, kSize);
	ff.start_anim();
	const int first_id = ff.get_timer_id();
	ff.start_anim();
	EXPECT_NE(ff.get_timer_id(), first_id);
	EXPECT_EQ(window.get_timer_list().size(), 1u);
	root.erase(ff);
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(ff.get_timer_id(), -1);
	root.push_back(ff);
}
