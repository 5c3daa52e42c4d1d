// Push button: the press animation's frame timeline, what a press sends, the drawing order and
// opacities, and the timer it owns.
#include "reviru_ctl/CtlTestKit.h"
#include "reviru_base/ToolkitFakes.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/PushButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace reviru;
using namespace ctl_test;

namespace {

const Coord2D kPos(30, 40);
const Coord2D kSize(15, 15);
const Coord2D kInside(35, 45);

class PushButtonTest : public WindowFixture {
protected:
	PushButtonTest()
	{
		for (int i = 0; i < 5; ++i) {
			frame_arr.emplace_back(new ProbePic(log, "f" + std::to_string(i)));
		}
	}

	void use_frames(PushButton& button, int n)
	{
		button.set_nbr_button_frames(n);
		for (int i = 0; i < n; ++i) {
			button.set_button_pic(i, frame_arr[size_t(i)]->pic);
		}
	}

	// The frame drawn now, as its name ("" when none).
	std::string shown(PushButton&)
	{
		const Log l = draw_log();
		return l.empty() ? "" : l.front();
	}

	std::vector<std::unique_ptr<ProbePic>> frame_arr;
	ManualClock clock{100.0};
};

}  // namespace

// 5 frames over 0.2 s: up through frames 1 to 4 in the first half, down through 3 to 0 in the
// second; each inner frame for 1/3.5 of a half and the end frames for half of that.
TEST_F(PushButtonTest, FiveFramesTimeline)
{
	PushButton button;
	use_frames(button, 5);
	button.set_transition_time(0.2);
	Placed placed(root, button, kPos, kSize);

	EXPECT_EQ(shown(button), "f0");
	ASSERT_EQ(window.press(kInside), 1);
	const int id = button.get_timer_id();
	ASSERT_GE(id, 0);
	EXPECT_FLOAT_EQ(window.delay_map[id], 0.03f);

	struct Step {
		double dt;
		const char* frame;
	};
	const Step step_arr[] = {
		{0.0, "f1"},
		{0.03, "f2"},
		{0.05, "f2"},
		{0.07, "f3"},
		{0.095, "f4"},
		{0.1, "f4"},
		{0.11, "f3"},
		{0.12, "f3"},
		{0.15, "f2"},
		{0.17, "f1"},
		{0.19, "f0"},
		{0.199, "f0"},
	};
	for (const Step& s : step_arr) {
		clock.set_time(100.0 + s.dt);
		ASSERT_TRUE(window.tick(id)) << s.dt;
		EXPECT_EQ(shown(button), s.frame) << "dt " << s.dt;
		EXPECT_EQ(button.get_timer_id(), id);
	}

	// The tick at or after the end parks the button on frame 0 and clears the timer.
	clock.set_time(100.2);
	ASSERT_TRUE(window.tick(id));
	EXPECT_EQ(shown(button), "f0");
	EXPECT_EQ(button.get_timer_id(), -1);
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(button.get_nbr_owned_timers(), 0);
	EXPECT_DOUBLE_EQ(button.get_anim_pos(), 0.0);
}

TEST_F(PushButtonTest, PressSendsEventZeroWithTheClickAndNeverChangesTheValue)
{
	PushButton button;
	use_frames(button, 2);
	button.set_transition_time(0);
	EventListener listener;
	button.set_listener(&listener);
	Placed placed(root, button, kPos, kSize);

	MouseClick* seen_ptr = nullptr;
	MouseMessage::MouseState seen_state = MouseMessage::MouseState_NONE;
	listener.on_event = [&](long, void* data_ptr) {
		seen_ptr = static_cast<MouseClick*>(data_ptr);
		seen_state = seen_ptr->get_state();
	};
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(window.press(kInside, 1 + (i % 2)), 1);
		EXPECT_EQ(window.release(kInside), 0);
	}
	EXPECT_EQ(listener.id_arr, std::vector<long>(3, 0));
	EXPECT_NE(seen_ptr, nullptr);
	EXPECT_EQ(seen_state, MouseMessage::MouseState_MAIN);
	// No transition time: no timer, ever, and no value change.
	EXPECT_TRUE(window.delay_map.empty());
	EXPECT_EQ(button.get_timer_id(), -1);
	EXPECT_TRUE(listener.value_arr.empty());
	EXPECT_EQ(button.get_val(), 0.0);
}

TEST_F(PushButtonTest, ReleasesAndDisabledButtonsAreNotHandled)
{
	PushButton button;
	use_frames(button, 2);
	EventListener listener;
	button.set_listener(&listener);
	Placed placed(root, button, kPos, kSize);

	const Coord2D p(kInside);
	MouseClick release(Rect::make_point(p), p, MouseMessage::MouseState_NONE, MouseMessage::AltKeys_NONE,
	                   MouseMessage::MouseState_NONE);
	EXPECT_EQ(button.send_message(release), 0);
	button.disable();
	EXPECT_EQ(window.press(p), 0);
	MouseClick dbl(Rect::make_point(p), p, MouseMessage::MouseState_MAIN, MouseMessage::AltKeys_NONE,
	               MouseMessage::MouseState_MAIN);
	EXPECT_EQ(button.send_message(dbl), 0);
	EXPECT_TRUE(listener.id_arr.empty());
	EXPECT_TRUE(window.delay_map.empty());

	// Enabled again, a double click is just another press.
	button.enable();
	EXPECT_EQ(button.send_message(dbl), 1);
	EXPECT_EQ(listener.id_arr.size(), 1u);
}

TEST_F(PushButtonTest, OneFrameHoldsTheLastPositionWhileAnimating)
{
	PushButton button;
	use_frames(button, 1);
	button.set_transition_time(0.2);
	Placed placed(root, button, kPos, kSize);

	window.press(kInside);
	const int id = button.get_timer_id();
	for (const double dt : {0.0, 0.05, 0.15}) {
		clock.set_time(100.0 + dt);
		window.tick(id);
		EXPECT_DOUBLE_EQ(button.get_anim_pos(), 1.0);
		EXPECT_EQ(shown(button), "f0");
	}
	clock.set_time(100.25);
	window.tick(id);
	EXPECT_DOUBLE_EQ(button.get_anim_pos(), 0.0);
	EXPECT_EQ(button.get_timer_id(), -1);
}

// Two frames: frame 1 for the whole first half, frame 0 for the second.
TEST_F(PushButtonTest, TwoFramesAndARestartDuringTheAnimation)
{
	PushButton button;
	use_frames(button, 2);
	button.set_transition_time(0.2);
	Placed placed(root, button, kPos, kSize);

	window.press(kInside);
	const int first_id = button.get_timer_id();
	clock.set_time(100.09);
	window.tick(first_id);
	EXPECT_EQ(shown(button), "f1");
	clock.set_time(100.11);
	window.tick(first_id);
	EXPECT_EQ(shown(button), "f0");

	// A new press clears the running timer and starts again from frame 1.
	window.press(kInside);
	const int second_id = button.get_timer_id();
	EXPECT_NE(second_id, first_id);
	EXPECT_EQ(window.get_timer_list().size(), 1u);
	EXPECT_EQ(window.get_timer_list().count(second_id), 1u);
	window.tick(second_id);
	EXPECT_EQ(shown(button), "f1");
}

TEST_F(PushButtonTest, RefusedTimerStillSendsTheEvent)
{
	PushButton button;
	use_frames(button, 5);
	button.set_transition_time(0.2);
	EventListener listener;
	button.set_listener(&listener);
	Placed placed(root, button, kPos, kSize);

	window.timer_answer = -1;
	EXPECT_EQ(window.press(kInside), 1);
	EXPECT_EQ(listener.id_arr, std::vector<long>{0});
	EXPECT_EQ(button.get_timer_id(), -1);
	EXPECT_EQ(shown(button), "f0");
}

TEST_F(PushButtonTest, DrawingOrderAndOpacities)
{
	PushButton button;
	use_frames(button, 2);
	ProbePic graduation(log, "grad");
	ProbePic selection(log, "sel");
	ProbePic top(log, "top");
	ProbePic layer(log, "layer");
	button.set_graduation_pic(graduation.pic);
	button.set_selection_pic(selection.pic);
	button.set_top_pic(top.pic);
	Placed placed(root, button, kPos, kSize);

	EXPECT_EQ(draw_log(), (Log{"grad", "f0", "sel"}));
	button.show_top_pic(true);
	button.enable_top_layer(true);
	button.set_top_layer_nbr_pic(1);
	button.set_top_layer_pic(0, layer.pic);
	button.set_cur_top_layer_pic(0);
	EXPECT_EQ(draw_log(), (Log{"grad", "f0", "sel", "top", "layer"}));

	// Disabled: the frame at the disabled transparency (0.7, then a set value); the other
	// pictures as they are.
	button.disable();
	EXPECT_EQ(draw_log(), (Log{"grad", "f0@0.7", "sel", "top", "layer"}));
	for (const auto& c : {std::make_pair(0.5f, "f0@0.5"), std::make_pair(0.999f, "f0"),
	                      std::make_pair(0.003f, "")}) {
		button.set_disabled_transparency(c.first);
		const Log l = draw_log();
		ASSERT_EQ(l.size(), std::string(c.second).empty() ? 4u : 5u) << c.first;
		EXPECT_EQ(l[1], std::string(c.second).empty() ? "sel" : c.second);
	}
	button.enable();

	button.remove_selection_pic();
	button.remove_graduation_pic();
	button.show_top_pic(false);
	button.enable_top_layer(false);
	button.remove_button_pic(0);
	EXPECT_EQ(draw_log(), Log{});
	button.set_top_pic(top.pic);
	button.remove_top_pic();
	button.show_top_pic(true);
	EXPECT_EQ(draw_log(), Log{});
}

// The clip rectangle of each picture is the tile with the button's position taken away.
TEST_F(PushButtonTest, PicturesAreDrawnInTheButtonsCoordinates)
{
	PushButton button;
	use_frames(button, 1);
	Placed placed(root, button, kPos, kSize);
	draw_log();
	EXPECT_EQ(frame_arr[0]->data.last_rect, Rect(-30, -40, 170, 80));
}

TEST_F(PushButtonTest, FrameCountRebuildsAndIndexesStayInside)
{
	EventListener listener;
	PushButton button;
	EXPECT_EQ(button.get_nbr_button_frames(), 2);
	use_frames(button, 3);
	Placed placed(root, button, kPos, kSize);
	EXPECT_EQ(shown(button), "f0");

	button.set_nbr_button_frames(3);  // same count: frames kept
	EXPECT_EQ(shown(button), "f0");
	button.set_button_pic(3, frame_arr[4]->pic);  // outside: ignored
	button.set_button_pic(-1, frame_arr[4]->pic);
	button.remove_button_pic(7);
	EXPECT_EQ(shown(button), "f0");
	button.set_nbr_button_frames(-2);  // ignored
	EXPECT_EQ(button.get_nbr_button_frames(), 3);
	button.set_nbr_button_frames(4);  // new count: every frame unset
	EXPECT_EQ(shown(button), "");
	button.set_nbr_button_frames(0);  // the editor's menu buttons: nothing drawn, press works
	EXPECT_EQ(shown(button), "");
	button.set_listener(&listener);
	button.set_transition_time(0.2);
	EXPECT_EQ(window.press(kInside), 1);
	window.tick(button.get_timer_id());
	EXPECT_EQ(shown(button), "");
	EXPECT_EQ(listener.id_arr.size(), 1u);
}

// A button hidden or destroyed during its animation leaves no timer in the window.
TEST_F(PushButtonTest, TimerEndsWithTheButton)
{
	PushButton button;
	button.set_transition_time(0.2);
	Placed placed(root, button, kPos, kSize);
	window.press(kInside);
	ASSERT_EQ(window.get_timer_list().size(), 1u);
	root.erase(button);
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(button.get_timer_id(), -1);
	root.push_back(button);
}

TEST(PushButtonLife, DestroyedWhileAnimatingInItsGroup)
{
	reviru_test::FakeWindow window;
	reviru_test::FakeGroup group(&window);
	auto button = std::make_unique<PushButton>();
	button->set_transition_time(0.2);
	group.push_back(*button, true);
	const Coord2D p(1, 1);
	MouseClick press(Rect::make_point(p), p, MouseMessage::MouseState_MAIN, MouseMessage::AltKeys_NONE,
	                 MouseMessage::MouseState_NONE);
	ASSERT_EQ(button->send_message(press), 1);
	const int id = button->get_timer_id();
	ASSERT_EQ(window.timer_map.count(id), 1u);
	button.reset();
	EXPECT_TRUE(window.timer_map.empty());
	EXPECT_EQ(window.cleared_id_arr, std::vector<int>{id});
	window.tick_all(1.0);
}
