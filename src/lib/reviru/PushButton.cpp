#include "lib/reviru/PushButton.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/CtrlDrawFnc.h"

#include <cmath>

namespace reviru {

PushButton::PushButton() = default;

PushButton::~PushButton()
{
	try {
		stop_user_action();
	} catch (...) {
		// A destructor lets nothing out; the base still clears what the window holds.
	}
}

void PushButton::show_top_pic(bool flag)
{
	_show_top_flag = flag;
	refresh_display();
}

int PushButton::get_cur_frame_index() const
{
	return compute_frame_index(_pics.get_frame_arr_size(), _anim_pos);
}

void PushButton::stop_user_action()
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		clear_timer(msg);
		_timer_id = -1;
	}
}

void PushButton::do_activate(bool /*flag*/)
{
	invalidate_all();
}

int PushButton::redraw(Redraw& msg)
{
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr == nullptr) {
		return 0;
	}
	RenderingBufferInterface& rb = *rb_ptr;
	const Rect r = msg.get_dest_rect() - get_coord();

	if (const Picture* pic = _pics.get_graduation_pic()) {
		pic->blit(r, rb);
	}
	if (const Picture* pic = _pics.get_frame_pic(get_cur_frame_index())) {
		const float alpha = is_enable() ? 1.0f : _disabled_transparency;
		blit_with_opacity(*pic, r, rb, alpha);
	}
	if (const Picture* pic = _pics.get_selection_pic()) {
		pic->blit(r, rb);
	}
	const Picture* top_pic = _pics.get_top_pic();
	if (top_pic != nullptr && _show_top_flag) {
		top_pic->blit(r, rb);
	}
	return redraw_top_layer(msg, 0, 0);
}

int PushButton::mouse_click(MouseClick& msg)
{
	if (msg.get_state() == MouseMessage::MouseState_NONE || !is_enable()) {
		return 0;
	}
	stop_user_action();
	// A NaN time counts as a time: the first tick then parks the button.
	if (!(std::fabs(_transition_time) < 1e-9)) {
		int id = -1;
		SetTimer timer_msg(*this, 0.03f, id);
		if (send_message(timer_msg) == 0) {
			_timer_id = id;
			_anim_start_time = Clock::get_time_stamp();
		}
	}
	send_custom_event(0, &msg);
	return 1;
}

int PushButton::notify(Notify& msg)
{
	const double dt = msg.get_time_stamp() - _anim_start_time;
	const double t = _transition_time;
	if (!(t > dt)) {
		_anim_pos = 0;
		stop_user_action();
		refresh_display();
		return 0;
	}
	const int n = _pics.get_nbr_frames();
	if (n <= 1) {
		_anim_pos = 1;
		refresh_display();
		return 0;
	}
	// Up through frames 1 .. n - 1 in the first half, down through n - 2 .. 0 in the second;
	// the end frames get half a step each.
	const double k = (n - 1.5) / (n - 1);
	if (dt <= t * 0.5) {
		_anim_pos = (1 - k) + k * (2 * dt / t);
	} else {
		_anim_pos = k * 2 * (1 - dt / t);
	}
	refresh_display();
	return 0;
}

}  // namespace reviru
