/*
 * Turns presses, drags and timer ticks into value steps and paints the pictures that match the
 * pressed part. A press on the up or down picture captures the mouse, makes one step at once and
 * starts a timer; notify() then repeats the step in a waiting, a quick and a very quick phase. A
 * press on the center picture starts a drag that mouse_move() follows. Steps are computed by
 * step_val() and applied by set_val_clamped(), and stop_user_action() brings the control back to
 * idle from any of these.
 */
#include "lib/reviru/Spin.h"

#include "lib/basic/fnc.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/HighlightInfo.h"
#include "lib/reviru/PersistentMouseSettings.h"
#include "lib/reviru/RenderingBufferInterface.h"

namespace reviru {

namespace {

double clamp_unit(double v)
{
	// Written as a negated test so that NaN becomes 0 too.
	if (!(v >= 0)) {
		return 0;
	}
	return (v > 1) ? 1 : v;
}

}  // namespace

Spin::Spin() = default;

// Notches ----------------------------------------------------------------------------------

int Spin::notch_nbr(double v) const
{
	if (_notch_list_ptr == nullptr) {
		return 0;
	}
	// Finds the first notch at or above v, which needs the list in ascending order. With notches
	// 0, 0.25, 0.5 and 1, a value of 0.3 gives 2; a value above them all gives the count, 4.
	const std::vector<double>& notch_arr = *_notch_list_ptr;
	for (size_t i = 0; i < notch_arr.size(); ++i) {
		if (!(notch_arr[i] < v)) {
			return int(i);
		}
	}
	return int(notch_arr.size());
}

double Spin::step_val(double v, double step) const
{
	if (_notch_list_ptr == nullptr || _notch_list_ptr->empty()) {
		return v + step;
	}
	const std::vector<double>& notch_arr = *_notch_list_ptr;
	const int n = int(notch_arr.size());
	// The step is a share of the whole list. With five notches 0, 0.25, 0.5, 0.75 and 1, a step of
	// 0.2 from 0.5 is one notch and gives 0.75, while 0.05 rounds to no notch and leaves 0.5.
	const int k = basic::round_int(step * n);
	int j = notch_nbr(v) + k;
	// notch_nbr() can return n, one past the end, so the upper limit matters even when k is 0.
	if (j < 0) {
		j = 0;
	} else if (j > n - 1) {
		j = n - 1;
	}
	return notch_arr[size_t(j)];
}

void Spin::set_val_clamped(double v)
{
	// A false result ends the drag or repeat in progress, so after this call the pressed bits,
	// timer and capture may be gone.
	if (!set_val_user(clamp_unit(v), 200)) {
		stop_user_action();
	}
}

// Mouse ------------------------------------------------------------------------------------

int Spin::mouse_click(MouseClick& msg)
{
	// Handled before the enable check, so that a control disabled while held still gives up its
	// timer and capture.
	if (msg.get_state() == MouseMessage::MouseState_NONE) {
		stop_user_action();
		invalidate_all();
		return 0;
	}
	if (!is_enable()) {
		invalidate_all();
		return 0;
	}
	// Ends whatever an earlier press left running; otherwise its timer id would be overwritten
	// below and that timer never cleared.
	stop_user_action();
	const Coord2D p = msg.get_pos() - get_coord();
	const bool up_flag = has(PicBit_UP_RELEASED) && _up_released_pic.check_point(p);
	const bool center_flag = has(PicBit_CENTER_RELEASED) && _center_released_pic.check_point(p);
	const bool down_flag = has(PicBit_DOWN_RELEASED) && _down_released_pic.check_point(p);

	// Where the pictures overlap, the hit follows the drawing order: a handle drawn on top is
	// tested first, one drawn underneath only after the up and down pictures.
	if (_handle_on_top_flag && center_flag) {
		start_handle_drag();
	} else if (up_flag || down_flag) {
		// Sent through send_message like every capture, so that the control knows it holds
		// the mouse and lets go of it if it leaves its group.
		MouseCapture capture_msg(*this, MouseCapture::TrackingType_PLAIN);
		send_message(capture_msg);
		_captured_flag = true;

		int id = -1;
		SetTimer timer_msg(*this, _quick_rep_time, id);
		// If the window refuses the timer, _timer_id stays -1 and the press makes just its single
		// step.
		if (send_message(timer_msg) == 0) {
			_timer_id = id;
			_press_time = Clock::get_time_stamp();
		}
		double v = get_val();
		if (up_flag) {
			_pressed = PressedBit_UP;
			v = step_val(v, _quick_step);
		} else {
			_pressed = PressedBit_DOWN;
			v = step_val(v, -_quick_step);
		}
		// Comes last, because a refused value calls stop_user_action(), which has to find the
		// pressed bit, timer and capture already recorded to undo them.
		set_val_clamped(v);
	} else if (!_handle_on_top_flag && center_flag) {
		start_handle_drag();
	}
	invalidate_all();
	return 1;
}

void Spin::start_handle_drag()
{
	_pressed = PressedBit_CENTER;
	_captured_flag = true;
	_first_move_flag = true;
	const bool compat_flag = (PersistentMouseSettings::get_instance().get_mouse_behaviour()
	                          == PersistentMouseSettings::MouseBehaviour_COMPATIBLE);
	MouseCapture msg(*this, compat_flag ? MouseCapture::TrackingType_PLAIN : MouseCapture::TrackingType_RELATIVE);
	send_message(msg);
}

// Motion is not accumulated between events: with notches, an event worth less than half a
// notch does not move past the first notch at or above the value.
int Spin::mouse_move(MouseMove& msg)
{
	if ((_pressed & PressedBit_CENTER) == 0) {
		return 0;
	}
	const int y = msg.get_pos().y;
	// Relative tracking: the position is the motion since the previous event.
	int d = -y;
	if (PersistentMouseSettings::get_instance().get_mouse_behaviour()
	    == PersistentMouseSettings::MouseBehaviour_COMPATIBLE) {
		// The first move only records the position, so d is 0 and the distance from an outdated
		// _last_y is not applied. After that, going from y = 120 up to 117 gives d = 3.
		if (_first_move_flag) {
			_first_move_flag = false;
			_last_y = y;
		}
		d = _last_y - y;
		_last_y = y;
	}
	set_val_clamped(step_val(get_val(), d * _mouse_step));
	return 1;
}

int Spin::mouse_capture_lost(MouseCaptureLost& /*msg*/)
{
	stop_user_action();
	return 0;
}

// Repeat -----------------------------------------------------------------------------------

int Spin::notify(Notify& msg)
{
	// Counted from the press, not from the previous tick, so both phase limits below share one
	// starting point.
	const double t = msg.get_time_stamp() - _press_time;
	const double dir = ((_pressed & PressedBit_UP) != 0) ? 1.0 : -1.0;
	double v = 0;
	// The tick that ends the waiting phase makes no step itself; repeating begins with the next
	// one.
	if (_repeat_phase == RepeatPhase_WAITING) {
		if (t > _be_in_quick_mode_time) {
			_repeat_phase = RepeatPhase_QUICK;
		}
		return 0;
	}
	if (_repeat_phase == RepeatPhase_QUICK) {
		v = get_val();
		if (t > _be_in_very_quick_mode_time) {
			_repeat_phase = RepeatPhase_VERY_QUICK;
		}
		v = step_val(v, dir * _quick_step);
		// The tick that enters the very quick phase makes both steps.
		if (_repeat_phase == RepeatPhase_VERY_QUICK) {
			switch_to_very_quick_timer();
			v = step_val(v, dir * _very_quick_step);
		}
	} else {
		v = step_val(get_val(), dir * _very_quick_step);
	}
	set_val_clamped(v);
	return 0;
}

// The new timer is asked for before the old one goes: if the window refuses it, the quick
// repeat goes on rather than none at all.
void Spin::switch_to_very_quick_timer()
{
	int id = -1;
	SetTimer timer_msg(*this, _very_quick_rep_time, id);
	if (send_message(timer_msg) != 0) {
		return;
	}
	const int old_id = _timer_id;
	// The new id is stored before the old timer is cleared, so a stop during that message would
	// clear the right one.
	_timer_id = id;
	if (old_id >= 0) {
		ClearTimer clear_msg(old_id);
		send_message(clear_msg);
	}
}

void Spin::stop_user_action()
{
	// Each part below has its own guard, so a call with nothing running only resets the pressed
	// bits and the phase.
	_pressed = 0;
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		_timer_id = -1;
		send_message(msg);
	}
	_repeat_phase = RepeatPhase_WAITING;
	if (_captured_flag) {
		// Cleared first: the window answers with a capture-lost message that comes back here.
		_captured_flag = false;
		MouseRelease msg(*this);
		send_message(msg);
	}
}

// Drawing ----------------------------------------------------------------------------------

void Spin::draw_handle(const Rect& r, RenderingBufferInterface& rb) const
{
	if (!has(PicBit_CENTER_RELEASED | PicBit_CENTER_PRESSED)) {
		return;
	}
	if ((_pressed & PressedBit_CENTER) != 0) {
		_center_pressed_pic.blit(r, rb);
	} else {
		_center_released_pic.blit(r, rb);
	}
}

int Spin::redraw(Redraw& msg)
{
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr == nullptr) {
		return 0;
	}
	RenderingBufferInterface& rb = *rb_ptr;
	// The redraw rectangle arrives in window coordinates; the pictures are drawn relative to the
	// control's origin.
	const Rect r = msg.get_dest_rect() - get_coord();

	if (has(PicBit_GRADUATION)) {
		_graduation_pic.blit(r, rb);
	}
	if (!_handle_on_top_flag) {
		draw_handle(r, rb);
	}
	if (has(PicBit_UP_RELEASED | PicBit_UP_PRESSED)) {
		const Picture& pic = ((_pressed & PressedBit_UP) != 0) ? _up_pressed_pic : _up_released_pic;
		pic.blit(r, rb);
	}
	if (has(PicBit_DOWN_RELEASED | PicBit_DOWN_PRESSED)) {
		const Picture& pic = ((_pressed & PressedBit_DOWN) != 0) ? _down_pressed_pic : _down_released_pic;
		pic.blit(r, rb);
	}
	if (_handle_on_top_flag) {
		draw_handle(r, rb);
	}
	// Highlights cover all the parts, the selection picture covers the highlights, and the top
	// layer comes last.
	for (int k = 0; k < HighlightInfo::NBR_HIGHLIGHTS; ++k) {
		if (is_highlighted(k) && has_highlight_pic(k)) {
			use_highlight_pic(k).blit(r, rb);
		}
	}
	if (has(PicBit_SELECTION)) {
		_selection_pic.blit(r, rb);
	}
	return redraw_top_layer(msg, 0, 0);
}

void Spin::do_activate(bool /*flag*/)
{
	invalidate_all();
}

// redraw() looks up the highlight states itself, so a repaint is enough here.
void Spin::do_highlight(int /*index*/, bool /*on*/)
{
	invalidate_all();
}

}  // namespace reviru
