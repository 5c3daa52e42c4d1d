// The knob driven by mouse events through a window: drags in both mouse modes move it by what
// the drag height and cross-axis rate give, the glide after the release, double-clicks,
// presses while one is held, the fader band, side-click glides, refusals, and the timers and
// capture it gives back when it goes.
#include "reviru_knob/KnobTestKit.h"
#include "reviru_base/ToolkitFakes.h"

#include "lib/reviru/PotInterp.h"
#include "lib/reviru/SideClick.h"

#include <gtest/gtest.h>

#include <memory>

using namespace reviru;
using namespace knob_test;

namespace {

const Coord2D kPos(100, 60);
const Coord2D kSize(30, 30);
const Coord2D kPress(110, 70);

class PotInteractionTest : public WindowFixture {
protected:
	PotInteractionTest()
	{
		frame_arr.emplace_back(new MemPic(kSize, rgba(0, 0, 0)));
		frame_arr.emplace_back(new MemPic(kSize, rgba(255, 255, 255)));
		pot.set_nbr_button_frames(2);
		pot.set_button_pic(0, frame_arr[0]->pic);
		pot.set_button_pic(1, frame_arr[1]->pic);
		pot.set_height(200);
		pot.set_xy_rate(0.03125f);
		pot.set_listener(&listener);
	}

	std::vector<std::unique_ptr<MemPic>> frame_arr;
	RecListener listener;
	PotInterp pot;
	Placed placed{root, pot, kPos, kSize};
};

}  // namespace

// A scripted drag moves the value by motion / drag height along the vertical axis, and by
// motion x cross-axis rate / drag height once the motion runs sideways; the value glides on
// to the target after the release (tag 50) and the interaction ends by itself.
// Enhanced mode: the cursor is hidden and each event carries the motion since the last one
// (the window puts the cursor back at the press point every time), and the cursor reappears
// at the press point. Compatible mode: absolute positions, the first move only records where
// the mouse is, and the cursor stays where it was released.
TEST_F(PotInteractionTest, ScriptedDragMovesByTheSettingsAmountInBothModes)
{
	const struct {
		int behaviour;
		std::vector<Coord2D> move_arr;  // window positions of the mouse
		double expected;
		Coord2D cursor_after;
	} case_arr[] = {
		// Up 20 then up 10 pixels: 0.25 + 30 / 200.
		{0, {kPress + Coord2D(0, -20), kPress + Coord2D(0, -10)}, 0.25 + 0.15, kPress},
		// 40 pixels right, straight: the cross axis, 40 / 32 / 200.
		{0, {kPress + Coord2D(40, 0)}, 0.25 + 40 * 0.03125 / 200, kPress},
		// Down 60: 0.25 - 0.3 stops at 0.
		{0, {kPress + Coord2D(0, 60)}, 0.0, kPress},
		{1, {kPress + Coord2D(0, -1), kPress + Coord2D(0, -21), kPress + Coord2D(0, -31)}, 0.25 + 0.15, kPress + Coord2D(0, -31)},
		{1, {kPress + Coord2D(1, 0), kPress + Coord2D(41, 0)}, 0.25 + 40 * 0.03125 / 200, kPress + Coord2D(41, 0)},
	};
	for (const auto& c : case_arr) {
		SCOPED_TRACE(c.behaviour);
		MouseMode mode(c.behaviour);
		pot.set_val_auto(0.25, 0);
		listener.clear();

		ASSERT_EQ(1, window.press(kPress));
		EXPECT_EQ(&pot, window.get_mouse_capturer());
		EXPECT_EQ(c.behaviour == 1 ? MouseCapture::TrackingType_PLAIN : MouseCapture::TrackingType_RELATIVE,
		          window.get_capture_type());
		for (const Coord2D& p : c.move_arr) {
			clock.advance(0.01);
			EXPECT_EQ(1, window.move(p));
		}
		EXPECT_DOUBLE_EQ(c.expected, pot.use_behaviour().get_final_val());
		// One round of ticks while the button is held (the last shot of the press goes).
		run_ticks(1);
		const Coord2D last = c.move_arr.back();
		ASSERT_EQ(1, window.release(last));
		EXPECT_EQ(nullptr, window.get_mouse_capturer());
		EXPECT_EQ(c.cursor_after, window.get_mouse_pos());
		EXPECT_TRUE(pot.is_released());
		EXPECT_EQ(std::vector<int>{200}, listener.release_tag_arr);

		const size_t nbr_during_drag = listener.tag_arr.size();
		EXPECT_LT(run_until_idle(), 1000);
		EXPECT_DOUBLE_EQ(c.expected, pot.get_val());
		EXPECT_EQ(PotBehaviour::Mode_IDLE, pot.use_behaviour().get_mode());
		EXPECT_FALSE(pot.is_released());
		// Values of the glide after the release carry tag 50.
		ASSERT_GT(listener.tag_arr.size(), nbr_during_drag);
		for (size_t i = nbr_during_drag; i < listener.tag_arr.size(); ++i) {
			EXPECT_EQ(50, listener.tag_arr[i]);
		}
		for (size_t i = 0; i < nbr_during_drag; ++i) {
			EXPECT_EQ(200, listener.tag_arr[i]);
		}
	}
}

// While the button is held, ticks glide the value toward the target with tag 200 and reserve
// the value first; the drag height scales the motion.
TEST_F(PotInteractionTest, HeldDragGlidesOnTicks)
{
	pot.set_height(8192);
	pot.set_val_auto(0.5, 0);
	ASSERT_EQ(1, window.press(kPress));
	window.move(kPress + Coord2D(0, -512));
	EXPECT_DOUBLE_EQ(0.5625, pot.use_behaviour().get_final_val());
	listener.clear();
	run_ticks(60);
	EXPECT_NEAR(0.5625, pot.get_val(), 1e-9);
	EXPECT_FALSE(listener.reserve_tag_arr.empty());
	for (const int tag : listener.tag_arr) {
		EXPECT_EQ(200, tag);
	}
	// Held and still: the timer goes on.
	EXPECT_FALSE(window.get_timer_list().empty());
	window.release(kPress);
	run_until_idle();
	EXPECT_TRUE(window.get_timer_list().empty());
}

// A double-click resets to the neutral value at the user's priority (200) and starts no drag; its release
// returns 0. The mouse wheel does nothing.
TEST_F(PotInteractionTest, DoubleClickResetsWheelIgnored)
{
	pot.set_neutral_val(0.7);
	pot.set_val_auto(0.2, 0);
	listener.clear();
	EXPECT_EQ(1, window.click(kPress, true, 1, MouseMessage::AltKeys_NONE, true));
	EXPECT_EQ(0.7, pot.get_val());
	EXPECT_EQ(std::vector<int>{200}, listener.tag_arr);
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_EQ(PotBehaviour::Mode_IDLE, pot.use_behaviour().get_mode());
	EXPECT_EQ(0, window.release(kPress));

	listener.clear();
	EXPECT_EQ(0, window.wheel(kPress, 3.0f));
	EXPECT_EQ(0.7, pot.get_val());
	EXPECT_TRUE(listener.value_arr.empty());
}

// While a press is held a further press returns 0 and changes nothing; the same while a
// side-click press is held.
TEST_F(PotInteractionTest, PressWhileHeldIsNotTaken)
{
	pot.set_val_auto(0.4, 0);
	ASSERT_EQ(1, window.press(kPress));
	const int timer_id = pot.use_behaviour().get_timer_id();
	EXPECT_EQ(0, window.press(kPress));
	EXPECT_EQ(timer_id, pot.use_behaviour().get_timer_id());
	EXPECT_EQ(PotBehaviour::Mode_DRAGGING, pot.use_behaviour().get_mode());
	EXPECT_EQ(1, window.release(kPress));
	// A stray second release is not taken either.
	pot.use_behaviour().stop();
	MouseClick stray(Rect::make_point(kPress), kPress, MouseMessage::MouseState_NONE, MouseMessage::AltKeys_NONE,
	                 MouseMessage::MouseState_NONE);
	EXPECT_EQ(0, pot.send_message(stray));

	pot.start_side_click(1.0, Coord2D(0, 0));
	EXPECT_EQ(PotBehaviour::Mode_ATTRACTING, pot.use_behaviour().get_mode());
	MouseClick press(Rect::make_point(kPress), kPress, MouseMessage::MouseState_MAIN, MouseMessage::AltKeys_NONE,
	                 MouseMessage::MouseState_NONE);
	EXPECT_EQ(0, pot.send_message(press));
	EXPECT_EQ(PotBehaviour::Mode_ATTRACTING, pot.use_behaviour().get_mode());
}

// Fader (40, 90, 13): the handle spans rows 77 to 90 at value 0 and 40 to 53 at value 1;
// presses off it fall through (0). After a drag the cursor reappears on the middle of the
// handle, in the column of the press.
TEST_F(PotInteractionTest, FaderTakesPressesOnlyOnItsHandle)
{
	PotInterp fader;
	fader.enable_cursor_checker(40, 90, 13);
	fader.set_nbr_button_frames(2);
	MemPic frame(Coord2D(100, 100), rgba(30, 30, 30));
	fader.set_button_pic(0, frame.pic);
	fader.set_button_pic(1, frame.pic);
	const Coord2D org(150, 10);
	Placed fader_placed(root, fader, org, Coord2D(100, 100));

	int lo = 0;
	int hi = 0;
	fader.compute_band(0.0, lo, hi);
	EXPECT_EQ(77, lo);
	EXPECT_EQ(90, hi);
	fader.compute_band(1.0, lo, hi);
	EXPECT_EQ(40, lo);
	EXPECT_EQ(53, hi);
	fader.compute_band(0.5, lo, hi);  // 58.5 -> 58, 71.5 -> 72 (halves to even)
	EXPECT_EQ(58, lo);
	EXPECT_EQ(72, hi);

	const struct {
		double v;
		int row;
		int taken;
	} case_arr[] = {
		{0.0, 76, 0},
		{0.0, 77, 1},
		{0.0, 90, 1},
		{0.0, 91, 0},
		{1.0, 39, 0},
		{1.0, 40, 1},
		{1.0, 53, 1},
		{1.0, 54, 0},
	};
	for (const auto& c : case_arr) {
		fader.set_val_auto(c.v, 0);
		EXPECT_EQ(c.taken, window.press(org + Coord2D(20, c.row))) << c.v << " row " << c.row;
		window.release(org + Coord2D(20, c.row));
		run_until_idle();
	}

	// A drag from the handle at value 0 up by 100 pixels of 200: value 0.5, handle rows 58
	// to 72, the cursor back at (press x 33, row 65).
	fader.set_height(200);
	fader.set_val_auto(0.0, 0);
	ASSERT_EQ(1, window.press(org + Coord2D(33, 80)));
	window.move(org + Coord2D(33, -20));
	run_ticks(100);
	EXPECT_DOUBLE_EQ(0.5, fader.get_val());
	window.release(org + Coord2D(33, 80));
	EXPECT_EQ(org + Coord2D(33, 65), window.get_mouse_pos());
	run_until_idle();
}

// A listener that refuses a value ends the drag: mode 0, capture and drag timer given back.
TEST_F(PotInteractionTest, RefusedValueStopsTheDrag)
{
	pot.set_val_auto(0.5, 0);
	ASSERT_EQ(1, window.press(kPress));
	listener.can_answer = false;
	clock.advance(0.01);
	window.move(kPress + Coord2D(0, -40));
	EXPECT_EQ(PotBehaviour::Mode_IDLE, pot.use_behaviour().get_mode());
	EXPECT_EQ(-1, pot.use_behaviour().get_timer_id());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_EQ(0.5, pot.get_val());
	// Only the last-shot timer is left, and it ends on its first tick.
	EXPECT_EQ(1u, window.get_timer_list().size());
	EXPECT_EQ(1, run_until_idle());
}

// A side click in a zone: the knob captures the mouse and glides toward the zone's value,
// never past it. Released at once, a plain glide slows down and stops; pulling the mouse more
// than 4 pixels away first makes it uniform, and it then runs on to the value (tag 200). A
// double-click in a zone jumps there.
TEST_F(PotInteractionTest, SideClickGlidesToTheZoneValue)
{
	SideClick side;
	side.add_zone(Rect(0, 0, 10, 10), 1.0);
	side.add_zone(Rect(20, 0, 30, 10), 0.0);
	pot.bind(side);
	const Coord2D side_org(40, 150);
	Placed side_placed(root, side, side_org, Coord2D(30, 10));
	pot.set_side_click_speed(1.0f);

	// Selecting the knob fades the zones in; they take clicks once shown.
	pot.activate();
	EXPECT_EQ(SideClick::State_FADING_IN, side.get_state());
	EXPECT_EQ(0, window.press(side_org + Coord2D(5, 5)));
	run_until_idle();
	ASSERT_EQ(SideClick::State_SHOWN, side.get_state());

	// Plain: press and release at once.
	pot.set_val_auto(0.3, 0);
	ASSERT_EQ(1, window.press(side_org + Coord2D(5, 5)));
	EXPECT_EQ(&pot, window.get_mouse_capturer());
	EXPECT_EQ(PotBehaviour::Mode_ATTRACTING, pot.use_behaviour().get_mode());
	EXPECT_FLOAT_EQ(1.0f, pot.get_attraction_speed());
	run_ticks(10);
	EXPECT_EQ(1, window.release(side_org + Coord2D(5, 5)));
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_LT(run_until_idle(), 1000);
	// A plain glide ramps its speed up over seconds: the value has barely moved.
	EXPECT_GT(pot.get_val(), 0.3);
	EXPECT_LT(pot.get_val(), 0.32);

	// Uniform: pulled 200 pixels right, 200 * 200 / 65536 = 0.61 per second.
	pot.set_val_auto(0.3, 0);
	listener.clear();
	ASSERT_EQ(1, window.press(side_org + Coord2D(5, 5)));
	EXPECT_EQ(1, window.move(side_org + Coord2D(205, 5)));
	EXPECT_FLOAT_EQ(float(200.0 * 200.0 / 65536), pot.get_attraction_speed());
	EXPECT_TRUE(pot.use_behaviour().is_attract_mvt_uniform());
	run_ticks(1);
	window.release(side_org + Coord2D(205, 5));
	EXPECT_LT(run_until_idle(), 1000);
	EXPECT_EQ(1.0, pot.get_val());
	ASSERT_FALSE(listener.tag_arr.empty());
	EXPECT_EQ(200, listener.tag_arr.back());
	for (const double v : listener.value_arr) {
		EXPECT_LE(v, 1.0);
	}

	// The zone below the value: downward, stops at 0.
	pot.set_val_auto(0.05, 0);
	ASSERT_EQ(1, window.press(side_org + Coord2D(25, 5)));
	EXPECT_FLOAT_EQ(-1.0f, pot.get_attraction_speed());
	window.move(side_org + Coord2D(-175, 5));
	run_ticks(1);
	window.release(side_org + Coord2D(-175, 5));
	run_until_idle();
	EXPECT_EQ(0.0, pot.get_val());

	// Double-click: the first press starts a glide, the second jumps (tag 200); its release
	// reaches the side click, which answers 1 and tells nothing.
	pot.set_val_auto(0.6, 0);
	ASSERT_EQ(1, window.press(side_org + Coord2D(5, 5)));
	window.release(side_org + Coord2D(5, 5));
	listener.clear();
	EXPECT_EQ(1, window.click(side_org + Coord2D(25, 5), true, 1, MouseMessage::AltKeys_NONE, true));
	EXPECT_EQ(0.0, pot.get_val());
	EXPECT_EQ(std::vector<int>{200}, listener.tag_arr);
	EXPECT_EQ(1, window.release(side_org + Coord2D(25, 5)));
	EXPECT_EQ(std::vector<int>{200}, listener.tag_arr);
	run_until_idle();

	// Deselecting the knob fades the zones out; they stop taking clicks at once.
	pot.deactivate();
	EXPECT_EQ(SideClick::State_FADING_OUT, side.get_state());
	EXPECT_EQ(0, window.press(side_org + Coord2D(5, 5)));
	run_until_idle();
	EXPECT_EQ(SideClick::State_HIDDEN, side.get_state());
}

// A disabled knob does not start a drag or a side-click glide.
TEST_F(PotInteractionTest, DisabledKnobStartsNothing)
{
	pot.disable();
	EXPECT_EQ(1, window.press(kPress));
	EXPECT_EQ(PotBehaviour::Mode_IDLE, pot.use_behaviour().get_mode());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	window.release(kPress);
	pot.start_side_click(1.0, Coord2D(0, 0));
	EXPECT_EQ(PotBehaviour::Mode_IDLE, pot.use_behaviour().get_mode());
}

// Erasing a knob in the middle of a drag gives back its capture and every timer (drag and
// last shot); put back, it starts a new drag and shows its sharp frame again. Closing the
// window clears the last-shot timer.
TEST_F(PotInteractionTest, ErasedKnobGivesBackTimersAndCapture)
{
	pot.set_val_auto(0.1, 0);
	window.paint();
	ASSERT_EQ(1, window.press(kPress));
	pot.set_val_auto(0.9, 0);
	window.paint();  // blurred: a last-shot timer
	EXPECT_NE(-1, pot.get_last_shot_timer_id());
	EXPECT_EQ(2u, window.get_timer_list().size());
	placed.erase();
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());

	Placed again(root, pot, kPos, kSize);
	pot.set_val_auto(0.2, 0);
	window.paint();
	ASSERT_NE(-1, pot.get_last_shot_timer_id());
	EXPECT_EQ(1u, window.get_timer_list().size());
	EXPECT_EQ(1, run_until_idle());
	EXPECT_EQ(0.2, pot.get_last_drawn_val());

	pot.set_val_auto(0.8, 0);
	window.paint();
	EXPECT_EQ(1u, window.get_timer_list().size());
	window.close();
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(-1, pot.get_last_shot_timer_id());
}

// A knob destroyed while still in its group clears its timers and lets go of the mouse, and
// none of its (already destroyed) listeners is called on the way.
TEST(PotLifetime, DestroyedInItsGroupLeavesNothingBehind)
{
	ManualClock clock(5.0);
	reviru_test::FakeWindow fake_window;
	reviru_test::FakeGroup group(&fake_window);
	auto listener = std::make_unique<RecListener>();
	auto pot = std::make_unique<PotInterp>();
	pot->set_listener(listener.get());
	group.push_back(*pot, true);
	MouseClick press(Rect::make_point(Coord2D(1, 1)), Coord2D(1, 1), MouseMessage::MouseState_MAIN,
	                 MouseMessage::AltKeys_NONE, MouseMessage::MouseState_NONE);
	pot->send_message(press);
	// The last shot of the press and the drag timer.
	EXPECT_EQ(2u, fake_window.timer_map.size());
	const int nbr_up = fake_window.nbr_other_up;  // the capture
	listener.reset();
	pot.reset();
	EXPECT_TRUE(fake_window.timer_map.empty());
	EXPECT_EQ(nbr_up + 1, fake_window.nbr_other_up);  // the release
}
