#include "lib/reviru/SideClick.h"

#include "lib/basic/fnc.h"
#include "lib/reviru/Clock.h"
#include "lib/reviru/RenderingBufferInterface.h"
#include "lib/reviru/SideClickListenerInterface.h"

namespace reviru {

bool SideClick::MultiZoneChecker::check_point(const Coord2D& p)
{
	if (!_active_flag) {
		return false;
	}
	for (const Rect& zone : _zone_arr) {
		if (zone.contains(p)) {
			return true;
		}
	}
	return false;
}

SideClick::SideClick()
: _fade_start(Clock::get_time_stamp())
{
	set_custom_checker(_zone_checker);
}

void SideClick::add_zone(const Rect& zone, double value)
{
	_zone_checker.add_zone(zone);
	SideClickBundle bundle;
	bundle.zone = zone;
	bundle.value = value;
	_bundle_arr.push_back(bundle);
}

// Frames ----------------------------------------------------------------------------------

void SideClick::set_nbr_button_frames(int n)
{
	if (n < 0) {
		return;
	}
	_frame_arr.resize(n);
}

void SideClick::set_button_pic(int i, const Picture& picture)
{
	if (i >= 0 && i < _frame_arr.size()) {
		_frame_arr[i].picture = picture;
		_frame_arr[i].set = true;
	}
}

void SideClick::set_button_pics(const std::list<Picture>& picture_list)
{
	_frame_arr.resize(long(picture_list.size()));
	int i = 0;
	for (const Picture& picture : picture_list) {
		set_button_pic(i, picture);
		++i;
	}
}

void SideClick::remove_button_pic(int i)
{
	if (i >= 0 && i < _frame_arr.size()) {
		_frame_arr[i].set = false;
	}
}

// Fades -----------------------------------------------------------------------------------

void SideClick::fade_in()
{
	_wanted_state = State_SHOWN;
	if (_state == State_HIDDEN || _state == State_FADING_OUT) {
		_state = State_FADING_IN;
		_fade_start = Clock::get_time_stamp();
		set_timer();
	}
}

void SideClick::fade_out()
{
	_zone_checker.activate(false);
	_wanted_state = State_HIDDEN;
	if (_state == State_FADING_IN || _state == State_SHOWN) {
		_state = State_FADING_OUT;
		_fade_start = Clock::get_time_stamp();
		set_timer();
	}
}

void SideClick::set_timer()
{
	// An id the window does not run for us (refused, or dropped when the control left its
	// group) does not block a new timer, or the fade would never move again.
	if (_timer_id != -1 && is_timer_owned(_timer_id)) {
		return;
	}
	SetTimer msg(*this, 0.03f, _timer_id);
	send_message(msg);
}

void SideClick::clear_timer()
{
	if (_timer_id != -1) {
		ClearTimer msg(_timer_id);
		_timer_id = -1;
		send_message(msg);
	}
}

// Handlers --------------------------------------------------------------------------------

int SideClick::mouse_click(MouseClick& msg)
{
	if (!is_enable()) {
		return 0;
	}
	const Coord2D p = msg.get_pos() - get_coord();
	// The knob captured the mouse at the press and receives the release itself.
	if (msg.get_state() == MouseMessage::MouseState_NONE) {
		return 1;
	}
	for (const SideClickBundle& bundle : _bundle_arr) {
		if (bundle.zone.contains(p)) {
			if (_listener_ptr != nullptr) {
				if (msg.get_dbl_click() != MouseMessage::MouseState_NONE) {
					_listener_ptr->instant_side_click(bundle.value);
				} else {
					_listener_ptr->start_side_click(bundle.value, p);
				}
			}
			break;
		}
	}
	return 1;
}

// The elapsed time counts from the start of the fade and is added on every tick, so a fade
// is over sooner than its nominal time; the look of the fades is tuned to that.
int SideClick::notify(Notify& /*msg*/)
{
	float e = float(Clock::get_time_stamp() - _fade_start);
	if (!(e >= 0)) {
		e = 0;
	}
	if (_state == State_FADING_IN) {
		_fade_pos += e / _fade_in_time;
	} else if (_state == State_FADING_OUT) {
		_fade_pos -= e / _fade_out_time;
	}
	if (_fade_pos >= 1 && _wanted_state == State_SHOWN) {
		_fade_pos = 1;
		_state = State_SHOWN;
		clear_timer();
		_zone_checker.activate(true);
	}
	if (_fade_pos <= 0 && _wanted_state == State_HIDDEN) {
		_state = State_HIDDEN;
		_fade_pos = 0;
		clear_timer();
		invalidate_all();
		return 0;
	}
	invalidate_all();
	return 0;
}

int SideClick::disconnecting(Disconnecting& /*msg*/)
{
	clear_timer();
	return 0;
}

int SideClick::get_cur_frame_index() const
{
	const int count = int(_frame_arr.size());
	if (count < 1) {
		return -1;
	}
	switch (_state) {
	case State_SHOWN:
		return count - 1;
	case State_FADING_IN:
	case State_FADING_OUT: {
		int k = basic::floor_int(float(count - 1) * _fade_pos);
		if (k < 0) {
			k = 0;
		} else if (k > count - 1) {
			k = count - 1;
		}
		return k;
	}
	default:
		return -1;
	}
}

// The zone pictures lie over the top layer.
int SideClick::redraw(Redraw& msg)
{
	redraw_top_layer(msg, 0, 0);
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	const int k = get_cur_frame_index();
	if (rb_ptr == nullptr || k < 0 || !_frame_arr[k].set) {
		return 0;
	}
	const Rect r = msg.get_dest_rect() - get_coord();
	_frame_arr[k].picture.blit(r, *rb_ptr);
	return 0;
}

}  // namespace reviru
