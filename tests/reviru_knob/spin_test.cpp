// The spin control: notch steps, the repeat timeline of a held button (one timer at the very
// quick period once that phase starts), handle drags in both mouse modes, which part a press
// hits, clamping, refusals, drawing, and the timer and capture it gives back.
#include "reviru_knob/KnobTestKit.h"
#include "reviru_base/ToolkitFakes.h"

#include "lib/reviru/Spin.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace reviru;
using namespace knob_test;

namespace {

const Coord2D kOrg(20, 20);
const Coord2D kSize(10, 24);
// Parts stacked: up button rows 0-7, handle rows 8-15, down button rows 16-23.
const Coord2D kUp = kOrg + Coord2D(5, 3);
const Coord2D kHandle = kOrg + Coord2D(5, 11);
const Coord2D kDown = kOrg + Coord2D(5, 19);

// A part's picture, placed by its hot point.
class PartPic : public MemPic {
public:
	PartPic(AlphaRGB colour, int row)
	: MemPic(Coord2D(10, 8), colour)
	{
		pic.set_hot(Coord2D(0, -row));
	}
};

class SpinTest : public WindowFixture {
protected:
	SpinTest()
	{
		spin.set_button_up_pic_up(up_rel.pic);
		spin.set_button_up_pic_down(up_prs.pic);
		spin.set_button_center_pic_up(ctr_rel.pic);
		spin.set_button_center_pic_down(ctr_prs.pic);
		spin.set_button_down_pic_up(down_rel.pic);
		spin.set_button_down_pic_down(down_prs.pic);
		spin.set_listener(&listener);
	}

	std::string pixel(const Coord2D& p)
	{
		const AlphaRGB c = screen().get_pixel(p.x, p.y);
		return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
	}

	PartPic up_rel{rgba(100, 0, 0), 0};
	PartPic up_prs{rgba(200, 0, 0), 0};
	PartPic ctr_rel{rgba(0, 100, 0), 8};
	PartPic ctr_prs{rgba(0, 200, 0), 8};
	PartPic down_rel{rgba(0, 0, 100), 16};
	PartPic down_prs{rgba(0, 0, 200), 16};
	RecListener listener;
	Spin spin;
	Placed placed{root, spin, kOrg, kSize};
};

}  // namespace

// A step is a whole number of notches from the first notch at or above the value; without
// notches (or with an empty list) it is a plain, unclamped addition.
TEST(SpinSteps, StepValAndNotchNbr)
{
	Spin spin;
	const std::vector<double> notch_arr{0.0, 0.25, 0.5, 0.75, 1.0};
	spin.set_notch_list(notch_arr);
	const struct {
		double v;
		double step;
		double result;
	} step_arr[] = {
		{0.3, 0.25, 0.75},
		{0.3, -0.25, 0.25},
		{0.5, 0.001, 0.5},
		{0.3, 0.001, 0.5},
		{0.3, 0.09, 0.5},
		{0.3, 0.1, 0.75},
		{0.9, 1.0, 1.0},
		{0.1, -1.0, 0.0},
		{1.5, 0.0, 1.0},
		{-2.0, 0.0, 0.0},
		{0.5, std::numeric_limits<double>::quiet_NaN(), 0.0},
		{0.5, 1e300, 0.0},
	};
	for (const auto& s : step_arr) {
		EXPECT_EQ(s.result, spin.step_val(s.v, s.step)) << s.v << " + " << s.step;
	}
	const struct {
		double v;
		int nbr;
	} nbr_arr[] = {{-1.0, 0}, {0.0, 0}, {0.1, 1}, {0.25, 1}, {0.3, 2}, {1.0, 4}, {1.1, 5}};
	for (const auto& n : nbr_arr) {
		EXPECT_EQ(n.nbr, spin.notch_nbr(n.v)) << n.v;
	}

	const std::vector<double> empty_arr;
	spin.set_notch_list(empty_arr);
	EXPECT_DOUBLE_EQ(0.55, spin.step_val(0.3, 0.25));
	EXPECT_EQ(0, spin.notch_nbr(0.3));
	spin.remove_notch_list();
	EXPECT_DOUBLE_EQ(1.2, spin.step_val(0.9, 0.3));
	EXPECT_EQ(0, spin.notch_nbr(0.3));
}

// Holding the up button from 0.5: 0.501 at once; ticks do nothing until the hold exceeds
// 0.5 s, the tick that sees it enters the quick phase without a step, each later tick adds
// 0.001; the first tick after 2 s adds 0.001 + 0.005 and puts one 30 ms timer in place of the
// 0.1 s one, which then stays while every tick adds 0.005.
TEST_F(SpinTest, HoldTimeline)
{
	spin.set_val_auto(0.5, 0);
	listener.clear();
	ASSERT_EQ(1, window.press(kUp));
	EXPECT_NEAR(0.501, spin.get_val(), 1e-12);
	EXPECT_EQ(Spin::PressedBit_UP, spin.get_pressed());
	EXPECT_EQ(&spin, window.get_mouse_capturer());
	EXPECT_EQ(MouseCapture::TrackingType_PLAIN, window.get_capture_type());
	const int quick_id = spin.get_timer_id();
	ASSERT_NE(-1, quick_id);
	EXPECT_FLOAT_EQ(0.1f, window.delay_map[quick_id]);

	// The window's first firing comes at once.
	window.tick_all();
	EXPECT_NEAR(0.501, spin.get_val(), 1e-12);
	clock.advance(0.05);
	double expected = 0.501;
	for (int k = 0; k < 20; ++k) {  // holds of 0.05, 0.15 ... 1.95 s
		window.tick_all();
		if (k == 5) {
			EXPECT_EQ(Spin::RepeatPhase_QUICK, spin.get_repeat_phase());
		}
		if (k >= 6) {
			expected += 0.001;
		}
		EXPECT_NEAR(expected, spin.get_val(), 1e-9) << "tick " << k;
		clock.advance(0.1);
	}
	EXPECT_EQ(quick_id, spin.get_timer_id());
	window.tick_all();  // 2.05 s
	expected += 0.006;
	EXPECT_NEAR(expected, spin.get_val(), 1e-9);
	EXPECT_EQ(Spin::RepeatPhase_VERY_QUICK, spin.get_repeat_phase());
	const int very_quick_id = spin.get_timer_id();
	EXPECT_NE(quick_id, very_quick_id);
	ASSERT_EQ(1u, window.get_timer_list().size());
	EXPECT_EQ(very_quick_id, window.get_timer_list().begin()->first);
	EXPECT_FLOAT_EQ(0.03f, window.delay_map[very_quick_id]);
	for (int k = 0; k < 10; ++k) {
		clock.advance(0.03);
		window.tick_all();
		expected += 0.005;
		EXPECT_NEAR(expected, spin.get_val(), 1e-9);
		EXPECT_EQ(very_quick_id, spin.get_timer_id());
		EXPECT_EQ(1u, window.get_timer_list().size());
	}
	for (const int tag : listener.tag_arr) {
		EXPECT_EQ(200, tag);
	}

	EXPECT_EQ(0, window.release(kUp));
	EXPECT_EQ(0, spin.get_pressed());
	EXPECT_EQ(-1, spin.get_timer_id());
	EXPECT_EQ(Spin::RepeatPhase_WAITING, spin.get_repeat_phase());
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_FALSE(spin.is_captured());
}

// The down button repeats downward; values stay within [0, 1].
TEST_F(SpinTest, DownRepeatsAndValuesAreClamped)
{
	spin.set_val_auto(0.0003, 0);
	window.press(kDown);
	EXPECT_EQ(0.0, spin.get_val());
	window.release(kDown);

	spin.set_val_auto(0.9995, 0);
	window.press(kUp);
	EXPECT_EQ(1.0, spin.get_val());
	clock.advance(3.0);
	window.tick_all();  // phase 1
	window.tick_all();  // phase 2: +0.006, clamped
	EXPECT_EQ(1.0, spin.get_val());
	for (const double v : listener.value_arr) {
		EXPECT_GE(v, 0.0);
		EXPECT_LE(v, 1.0);
	}
	window.release(kUp);

	spin.set_val_auto(0.5, 0);
	window.press(kDown);
	clock.advance(0.6);
	window.tick_all();
	window.tick_all();
	EXPECT_NEAR(0.498, spin.get_val(), 1e-12);
	window.release(kDown);
}

// With 112 notches and a mouse step of -1/224, one pixel down moves one notch up the list
// (round(0.5) = 1) and one pixel up moves none (round(-0.5) = 0). Each event counts on its
// own: motion is not accumulated. Both mouse modes.
TEST_F(SpinTest, HandleDragByNotches)
{
	std::vector<double> notch_arr;
	for (int k = 0; k < 112; ++k) {
		notch_arr.push_back(k / 111.0);
	}
	spin.set_notch_list(notch_arr);
	spin.set_mouse_step(-1.0 / 224);

	{
		MouseMode mode(0);
		spin.set_val_auto(notch_arr[50], 0);
		ASSERT_EQ(1, window.press(kHandle));
		EXPECT_EQ(Spin::PressedBit_CENTER, spin.get_pressed());
		EXPECT_EQ(MouseCapture::TrackingType_RELATIVE, window.get_capture_type());
		EXPECT_TRUE(window.get_timer_list().empty());
		// Relative: each event carries the motion since the last one.
		EXPECT_EQ(1, window.move(kHandle + Coord2D(0, 1)));
		EXPECT_EQ(notch_arr[51], spin.get_val());
		window.move(kHandle + Coord2D(0, 1));
		EXPECT_EQ(notch_arr[52], spin.get_val());
		window.move(kHandle + Coord2D(0, -1));
		EXPECT_EQ(notch_arr[52], spin.get_val());
		window.move(kHandle + Coord2D(0, -2));
		EXPECT_EQ(notch_arr[51], spin.get_val());
		window.release(kHandle);
		EXPECT_EQ(kHandle, window.get_mouse_pos());
	}
	{
		MouseMode mode(1);
		spin.set_val_auto(notch_arr[50], 0);
		ASSERT_EQ(1, window.press(kHandle));
		EXPECT_EQ(MouseCapture::TrackingType_PLAIN, window.get_capture_type());
		// The first move records where the mouse is.
		window.move(kHandle + Coord2D(0, 1));
		EXPECT_EQ(notch_arr[50], spin.get_val());
		window.move(kHandle + Coord2D(0, 2));
		EXPECT_EQ(notch_arr[51], spin.get_val());
		window.move(kHandle + Coord2D(0, 6));
		EXPECT_EQ(notch_arr[53], spin.get_val());
		window.release(kHandle + Coord2D(0, 6));
	}
	// Without notches the motion is proportional: 18 pixels up at 1/180 a pixel.
	spin.remove_notch_list();
	spin.set_mouse_step(1.0 / 180);
	spin.set_val_auto(0.5, 0);
	window.press(kHandle);
	window.move(kHandle + Coord2D(0, -18));
	EXPECT_NEAR(0.6, spin.get_val(), 1e-12);
	window.release(kHandle);
	EXPECT_EQ(0, spin.get_pressed());
}

// Which part a press hits: overlapping up and down pictures step up; a handle on top takes
// the press where it covers a button, a handle below loses it; a part is hit through its
// released picture even when it cannot be drawn; a press on no part does nothing.
TEST_F(SpinTest, WhichPartAPressHits)
{
	PartPic big_down(rgba(0, 0, 100), 0);  // over the up button
	spin.set_button_down_pic_up(big_down.pic);
	spin.set_val_auto(0.5, 0);
	window.press(kUp);
	EXPECT_NEAR(0.501, spin.get_val(), 1e-12);
	window.release(kUp);

	PartPic big_handle(rgba(0, 100, 0), 0);  // over the up button
	spin.set_button_center_pic_up(big_handle.pic);
	window.press(kUp);
	EXPECT_EQ(Spin::PressedBit_CENTER, spin.get_pressed());
	window.release(kUp);
	spin.set_handle_on_top(false);
	window.press(kUp);
	EXPECT_EQ(Spin::PressedBit_UP, spin.get_pressed());
	window.release(kUp);
	// The handle below still takes a press where no button lies.
	spin.set_button_center_pic_up(ctr_rel.pic);
	window.press(kHandle);
	EXPECT_EQ(Spin::PressedBit_CENTER, spin.get_pressed());
	window.release(kHandle);

	// Down: only its released picture is set.
	spin.set_button_down_pic_up(down_rel.pic);
	spin.remove_button_down_pic_down();
	spin.set_val_auto(0.5, 0);
	EXPECT_EQ(1, window.press(kDown));
	EXPECT_NEAR(0.499, spin.get_val(), 1e-12);
	window.release(kDown);
	// ...and not drawn.
	paint_all();
	EXPECT_EQ("9,9,9", pixel(kDown));
	EXPECT_EQ("100,0,0", pixel(kUp));

	// No released picture for a part: not hit.
	spin.remove_button_up_pic_up();
	spin.set_val_auto(0.5, 0);
	EXPECT_EQ(1, window.press(kUp));
	EXPECT_EQ(0.5, spin.get_val());
	EXPECT_EQ(0, spin.get_pressed());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
}

// A disabled spin answers 0 and starts nothing; a refused repeat timer still gives the first
// step; a refused value ends the interaction; a lost capture too.
TEST_F(SpinTest, Refusals)
{
	spin.set_val_auto(0.5, 0);
	spin.disable();
	EXPECT_EQ(0, window.press(kUp));
	EXPECT_EQ(0.5, spin.get_val());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	spin.enable();

	window.timer_answer = -1;
	EXPECT_EQ(1, window.press(kUp));
	EXPECT_NEAR(0.501, spin.get_val(), 1e-12);
	EXPECT_EQ(-1, spin.get_timer_id());
	EXPECT_TRUE(window.get_timer_list().empty());
	window.release(kUp);
	window.timer_answer = 0;

	listener.can_answer = false;
	window.press(kUp);
	EXPECT_EQ(0, spin.get_pressed());
	EXPECT_EQ(-1, spin.get_timer_id());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_TRUE(window.get_timer_list().empty());
	listener.can_answer = true;

	// Another control takes the mouse: the spin lets go of everything.
	window.press(kUp);
	ControlInterface other;
	window.capture_mouse(other, MouseCapture::TrackingType_PLAIN, nullptr);
	EXPECT_EQ(0, spin.get_pressed());
	EXPECT_TRUE(window.get_timer_list().empty());
	window.release_mouse();
}

// Drawing: graduation, the handle (when below), the buttons in their pressed or released
// look, the handle (when on top), highlights, selection (whether or not activated), then
// the top layer.
TEST_F(SpinTest, Drawing)
{
	paint_all();
	EXPECT_EQ("100,0,0", pixel(kUp));
	EXPECT_EQ("0,100,0", pixel(kHandle));
	EXPECT_EQ("0,0,100", pixel(kDown));
	window.press(kUp);
	window.paint();
	EXPECT_EQ("200,0,0", pixel(kUp));
	window.release(kUp);
	window.paint();
	EXPECT_EQ("100,0,0", pixel(kUp));
	window.press(kHandle);
	window.paint();
	EXPECT_EQ("0,200,0", pixel(kHandle));
	window.release(kHandle);

	// The handle grown over the up button: on top it covers it, below it does not.
	PartPic big_handle(rgba(0, 100, 0), 0);
	MemPic grad(kSize, rgba(50, 50, 50));
	spin.set_button_center_pic_up(big_handle.pic);
	spin.set_graduation_pic(grad.pic);
	paint_all();
	EXPECT_EQ("0,100,0", pixel(kUp));
	spin.set_handle_on_top(false);
	paint_all();
	EXPECT_EQ("100,0,0", pixel(kUp));
	spin.remove_button_center_pic_up();
	paint_all();
	EXPECT_EQ("50,50,50", pixel(kHandle));

	MemPic high(Coord2D(10, 4), rgba(7, 7, 7));
	MemPic sel(Coord2D(10, 2), rgba(8, 8, 8));
	spin.set_highlight_pic(2, high.pic);
	spin.highlight(2, true);
	spin.set_selection_pic(sel.pic);
	paint_all();
	EXPECT_EQ("8,8,8", pixel(kOrg + Coord2D(1, 1)));
	EXPECT_EQ("7,7,7", pixel(kOrg + Coord2D(1, 3)));
	EXPECT_EQ("100,0,0", pixel(kOrg + Coord2D(1, 5)));
	spin.remove_selection_pic();
	spin.remove_graduation_pic();
	paint_all();
	EXPECT_EQ("7,7,7", pixel(kOrg + Coord2D(1, 1)));
	EXPECT_EQ("9,9,9", pixel(kHandle));
}

// Erased during a held button, the spin gives back its timer and the mouse; destroyed while
// still in its group, it leaves nothing behind either.
TEST_F(SpinTest, TimerAndCaptureGivenBack)
{
	window.press(kUp);
	EXPECT_EQ(1u, window.get_timer_list().size());
	placed.erase();
	EXPECT_TRUE(window.get_timer_list().empty());
	EXPECT_EQ(nullptr, window.get_mouse_capturer());
	EXPECT_EQ(-1, spin.get_timer_id());

	reviru_test::FakeWindow fake_window;
	reviru_test::FakeGroup group(&fake_window);
	auto doomed = std::make_unique<Spin>();
	doomed->set_button_up_pic_up(up_rel.pic);
	group.push_back(*doomed, true);
	MouseClick press(Rect::make_point(Coord2D(5, 3)), Coord2D(5, 3), MouseMessage::MouseState_MAIN,
	                 MouseMessage::AltKeys_NONE, MouseMessage::MouseState_NONE);
	EXPECT_EQ(1, doomed->send_message(press));
	EXPECT_EQ(1u, fake_window.timer_map.size());
	const int nbr_up = fake_window.nbr_other_up;
	doomed.reset();
	EXPECT_TRUE(fake_window.timer_map.empty());
	EXPECT_EQ(nbr_up + 1, fake_window.nbr_other_up);  // the mouse released
}
