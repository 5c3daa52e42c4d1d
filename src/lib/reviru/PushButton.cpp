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

void PushButton::set_nbr_button_frames(int n)
{
	if (n < 0) {
		return;
	}
	_nbr_button_frames = n;
	_frame_arr.resize(n);
}

void PushButton::set_button_pic(int i, const Picture& picture)
{
	if (i >= 0 && i < _frame_arr.size()) {
		_frame_arr[i].picture = picture;
		_frame_arr[i].set = true;
	}
}

void PushButton::remove_button_pic(int i)
{
	if (i >= 0 && i < _frame_arr.size()) {
		_frame_arr[i].set = false;
	}
}

void PushButton::set_graduation_pic(const Picture& picture)
{
	_graduation_pic = picture;
	_presence_flags |= Presence_GRADUATION;
}

void PushButton::remove_graduation_pic()
{
	_presence_flags &= ~Presence_GRADUATION;
}

void PushButton::set_selection_pic(const Picture& picture)
{
	_selection_pic = picture;
	_presence_flags |= Presence_SELECTION;
}

void PushButton::remove_selection_pic()
{
	_presence_flags &= ~Presence_SELECTION;
}

void PushButton::set_top_pic(const Picture& picture)
{
	_top_pic = picture;
	_presence_flags |= Presence_TOP;
}

void PushButton::remove_top_pic()
{
	_presence_flags &= ~Presence_TOP;
}

void PushButton::show_top_pic(bool flag)
{
	_show_top_flag = flag;
	refresh_display();
}

int PushButton::get_cur_frame_index() const
{
	return compute_frame_index(int(_frame_arr.size()), _anim_pos);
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

	if (has(Presence_GRADUATION)) {
		_graduation_pic.blit(r, rb);
	}
	const int frame = get_cur_frame_index();
	if (frame >= 0 && _frame_arr[frame].set) {
		const float alpha = is_enable() ? 1.0f : _disabled_transparency;
		blit_with_opacity(_frame_arr[frame].picture, r, rb, alpha);
	}
	if (has(Presence_SELECTION)) {
		_selection_pic.blit(r, rb);
	}
	if (has(Presence_TOP) && _show_top_flag) {
		_top_pic.blit(r, rb);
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
	const int n = _nbr_button_frames;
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
