// A value control with an up button, a down button and a centre handle, each drawn from a
// released and a pressed picture. A press on a button steps the value at once and, while
// held, repeats: nothing for the first half second, then a quick step every 0.1 s, and
// after two seconds a very quick step every 0.03 s. Dragging the handle vertically moves the
// value in proportion to the motion. With a notch list the value moves from notch to notch.
// Values are always kept within [0, 1] and reported as user changes (tag 200).
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/HighlightInterface.h"
#include "lib/reviru/HighlightMixin.h"
#include "lib/reviru/Picture.h"

#include <vector>

namespace reviru {

class RenderingBufferInterface;

class Spin : public ControlInterface, public virtual HighlightInterface, public virtual HighlightMixin {
public:
	enum PicBit : int {
		PicBit_GRADUATION = 1 << 0,
		PicBit_SELECTION = 1 << 1,
		PicBit_UP_RELEASED = 1 << 2,
		PicBit_UP_PRESSED = 1 << 3,
		PicBit_DOWN_RELEASED = 1 << 4,
		PicBit_DOWN_PRESSED = 1 << 5,
		PicBit_CENTER_RELEASED = 1 << 6,
		PicBit_CENTER_PRESSED = 1 << 7
	};
	enum PressedBit : int {
		PressedBit_UP = 1 << 0,
		PressedBit_DOWN = 1 << 1,
		PressedBit_CENTER = 1 << 2
	};
	enum RepeatPhase : int {
		RepeatPhase_WAITING = 0,
		RepeatPhase_QUICK = 1,
		RepeatPhase_VERY_QUICK = 2
	};

	Spin();
	~Spin() override = default;

	// Pictures: "pic_up" is the released look, "pic_down" the pressed look. A button is hit
	// through its released picture and drawn only when both of its pictures are set.
	// remove_ forgets the picture's presence (the picture itself stays). None redraws.
	void set_graduation_pic(const Picture& picture) { set_pic(_graduation_pic, PicBit_GRADUATION, picture); }
	void set_selection_pic(const Picture& picture) { set_pic(_selection_pic, PicBit_SELECTION, picture); }
	void set_button_up_pic_up(const Picture& picture) { set_pic(_up_released_pic, PicBit_UP_RELEASED, picture); }
	void set_button_up_pic_down(const Picture& picture) { set_pic(_up_pressed_pic, PicBit_UP_PRESSED, picture); }
	void set_button_down_pic_up(const Picture& picture) { set_pic(_down_released_pic, PicBit_DOWN_RELEASED, picture); }
	void set_button_down_pic_down(const Picture& picture) { set_pic(_down_pressed_pic, PicBit_DOWN_PRESSED, picture); }
	void set_button_center_pic_up(const Picture& picture) { set_pic(_center_released_pic, PicBit_CENTER_RELEASED, picture); }
	void set_button_center_pic_down(const Picture& picture) { set_pic(_center_pressed_pic, PicBit_CENTER_PRESSED, picture); }
	void remove_graduation_pic() { _pics_set &= ~PicBit_GRADUATION; }
	void remove_selection_pic() { _pics_set &= ~PicBit_SELECTION; }
	void remove_button_up_pic_up() { _pics_set &= ~PicBit_UP_RELEASED; }
	void remove_button_up_pic_down() { _pics_set &= ~PicBit_UP_PRESSED; }
	void remove_button_down_pic_up() { _pics_set &= ~PicBit_DOWN_RELEASED; }
	void remove_button_down_pic_down() { _pics_set &= ~PicBit_DOWN_PRESSED; }
	void remove_button_center_pic_up() { _pics_set &= ~PicBit_CENTER_RELEASED; }
	void remove_button_center_pic_down() { _pics_set &= ~PicBit_CENTER_PRESSED; }

	// The handle is drawn over the buttons and hit before them (default), or under them.
	void set_handle_on_top(bool flag) { _handle_on_top_flag = flag; }

	// Repeat timing, seconds: hold time before the quick and the very quick repeat, and
	// their periods.
	void set_be_in_quick_mode_time(double t) { _be_in_quick_mode_time = t; }
	void set_be_in_very_quick_mode_time(double t) { _be_in_very_quick_mode_time = t; }
	void set_quick_rep_time(float t) { _quick_rep_time = t; }
	void set_very_quick_rep_time(float t) { _very_quick_rep_time = t; }
	// Value change per pixel of handle drag, per press or quick repeat, per very quick
	// repeat. Negative steps invert the direction.
	void set_mouse_step(double step) { _mouse_step = step; }
	void set_quick_step(double step) { _quick_step = step; }
	void set_very_quick_step(double step) { _very_quick_step = step; }

	// Sorted ascending; borrowed and read on every step. An empty list counts as no list.
	void set_notch_list(const std::vector<double>& notches) { _notch_list_ptr = &notches; }
	void remove_notch_list() { _notch_list_ptr = nullptr; }
	// The number of leading notches strictly below v.
	int notch_nbr(double v) const;
	// Without notches v + step (not clamped); with n notches a whole number of notches,
	// round(step * n), counted from the first notch at or above v.
	double step_val(double v, double step) const;

	void butts_up() { _pressed = 0; }
	void draw_handle(const Rect& r, RenderingBufferInterface& rb) const;

	int get_pressed() const { return _pressed; }
	int get_repeat_phase() const { return _repeat_phase; }
	int get_timer_id() const { return _timer_id; }
	bool is_captured() const { return _captured_flag; }

	void stop_user_action() override;
	int redraw(Redraw& msg) override;
	int mouse_capture_lost(MouseCaptureLost& msg) override;
	int mouse_move(MouseMove& msg) override;
	int mouse_click(MouseClick& msg) override;
	int notify(Notify& msg) override;

protected:
	void do_activate(bool flag) override;
	void do_highlight(int index, bool on) override;

private:
	void set_pic(Picture& dest, int bit, const Picture& picture)
	{
		dest = picture;
		_pics_set |= bit;
	}
	bool has(int bits) const { return (_pics_set & bits) == bits; }
	void start_handle_drag();
	// Replaces the repeat timer by one at the very quick period, once.
	void switch_to_very_quick_timer();
	// Clamped to [0, 1], then reported; a refusal ends the interaction.
	void set_val_clamped(double v);

	int _pics_set = 0;
	int _pressed = 0;
	int _repeat_phase = RepeatPhase_WAITING;
	Picture _graduation_pic;
	Picture _selection_pic;
	Picture _up_released_pic;
	Picture _up_pressed_pic;
	Picture _down_released_pic;
	Picture _down_pressed_pic;
	Picture _center_released_pic;
	Picture _center_pressed_pic;
	bool _handle_on_top_flag = true;
	double _be_in_quick_mode_time = 0.5;
	double _be_in_very_quick_mode_time = 2.0;
	float _quick_rep_time = 0.1f;
	float _very_quick_rep_time = 0.03f;
	double _mouse_step = 1.0 / 180;
	double _quick_step = 0.001;
	double _very_quick_step = 0.005;
	double _press_time = 0.0;
	int _timer_id = -1;
	bool _captured_flag = false;
	const std::vector<double>* _notch_list_ptr = nullptr;
	bool _first_move_flag = false;
	int _last_y = 0;
};

}  // namespace reviru
