/*
 * Turns a press into a value change and a timed run through the frames. mouse_click sets the new
 * value and calls start_anim; each timer tick enters notify, which moves _anim_pos and refreshes,
 * and redraw picks the frame from it. _timer_id decides the source of the frame: _anim_pos while
 * it is 0 or more, the resting state of the value otherwise.
 */
#include "lib/reviru/FlipFlop.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/CtrlDrawFnc.h"
#include "lib/reviru/HighlightInfo.h"

#include <algorithm>
#include <cmath>

namespace reviru {

namespace {

// The state a value rests in: 0 below 0.5, 1 from 0.5 up (NaN rests off).
double rest_state(double val)
{
	return (std::floor(val + 0.5) >= 1) ? 1.0 : 0.0;
}

double clamp_unit(double val)
{
	// Written as a negated test so that NaN gives 0 too; 1.7 gives 1.
	if (!(val >= 0)) {
		return 0;
	}
	return std::min(val, 1.0);
}

}  // namespace

FlipFlop::FlipFlop() = default;

FlipFlop::~FlipFlop()
{
	try {
		stop_user_action();
	} catch (...) {
		// A destructor lets nothing out; the base still clears what the window holds.
	}
}

void FlipFlop::set_transparency(float t)
{
	if (std::fabs(double(t) - double(_transparency)) > 1e-9 * std::fabs(double(t))) {
		_transparency = t;
		invalidate_all();
	}
}

bool FlipFlop::has_transition() const
{
	// A NaN time counts as a time: the first tick then parks the control.
	return !(std::fabs(_transition_time) < 1e-9);
}

void FlipFlop::start_anim()
{
	stop_user_action();
	int id = -1;
	SetTimer msg(*this, 0.03f, id);
	// If the timer is refused, _timer_id stays -1 and the frame follows the value without
	// animation.
	if (send_message(msg) == 0) {
		_timer_id = id;
		_anim_start_time = Clock::get_time_stamp();
	}
}

int FlipFlop::get_cur_frame_index() const
{
	const double pos = (_timer_id >= 0) ? _anim_pos : rest_state(get_val());
	return compute_frame_index(_pics.get_frame_arr_size(), pos);
}

void FlipFlop::stop_user_action()
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		clear_timer(msg);
		// Makes a repeated call do nothing, which the click, start_anim and the destructor rely
		// on.
		_timer_id = -1;
	}
}

void FlipFlop::do_activate(bool /*flag*/)
{
	invalidate_all();
}

void FlipFlop::do_highlight(int /*index*/, bool /*on*/)
{
	invalidate_all();
}

int FlipFlop::redraw(Redraw& msg)
{
	if (_undirect_anim_flag) {
		const double val = get_val();
		// A running timer blocks a second start, so an animation begun by a click is not restarted
		// here.
		if (_timer_id < 0 && has_transition() && std::fabs(double(_last_val) - val) >= 1e-9) {
			start_anim();
		}
		_last_val = float(val);
	}

	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr == nullptr) {
		return 0;
	}
	RenderingBufferInterface& rb = *rb_ptr;
	// Pictures are drawn relative to the control: a destination at (110, 60) with the control at
	// (100, 50) becomes (10, 10).
	const Rect r = msg.get_dest_rect() - get_coord();

	if (const Picture* pic = _pics.get_graduation_pic()) {
		blit_with_opacity(*pic, r, rb, _transparency);
	}
	if (const Picture* pic = _pics.get_frame_pic(get_cur_frame_index())) {
		blit_with_opacity(*pic, r, rb, _transparency);
	}
	if (const Picture* pic = _pics.get_top_pic()) {
		blit_with_opacity(*pic, r, rb, _top_alpha * _transparency);
	}
	for (int i = 0; i < HighlightInfo::NBR_HIGHLIGHTS; ++i) {
		if (is_highlighted(i) && has_highlight_pic(i)) {
			blit_with_opacity(use_highlight_pic(i), r, rb, _transparency);
		}
	}
	if (const Picture* pic = _pics.get_selection_pic()) {
		blit_with_opacity(*pic, r, rb, _transparency);
	}
	return redraw_top_layer(msg, 0, 0);
}

int FlipFlop::mouse_click(MouseClick& msg)
{
	if (msg.get_state() == MouseMessage::MouseState_NONE || !is_enable()) {
		return 0;
	}
	stop_user_action();
	const double old_val = get_val();
	// Until the first tick the timer is running but no new position exists, so this keeps the old
	// frame on screen. A value of 3 rests at 1, so the press sets 0.
	_anim_pos = old_val;
	// Always to the other of the two states, also from a value outside 0 .. 1.
	const double new_val = 1 - rest_state(old_val);
	set_val_user(new_val, 200);
	if (!has_transition()) {
		_anim_pos = new_val;
		refresh_display();
	} else {
		start_anim();
	}
	return 1;
}

int FlipFlop::notify(Notify& msg)
{
	const double dt = msg.get_time_stamp() - _anim_start_time;
	const double t = _transition_time;
	// Negated so that a NaN time also ends the run at the first tick.
	if (!(t > dt)) {
		_anim_pos = clamp_unit(get_val());
		stop_user_action();
		refresh_display();
		return 0;
	}
	// The direction follows the current value, whatever the listeners made of the click. With t =
	// 0.4 and dt = 0.1, rising gives 0.25 and falling 0.75: frames 1 and 3 out of five.
	if (get_val() >= 0.5) {
		_anim_pos = dt / t;
	} else {
		_anim_pos = 1 - dt / t;
	}
	refresh_display();
	return 0;
}

}  // namespace reviru
