#include "lib/reviru/VuMeterLed.h"

#include <algorithm>
#include <cmath>

namespace reviru {

VuMeterLed::~VuMeterLed()
{
	try {
		deactivate_vu();
	} catch (...) {
		// A destructor lets nothing out; the base still clears what the window holds.
	}
}

void VuMeterLed::set_graduation_pic(const Picture& picture)
{
	_graduation_pic = picture;
	_presence_flags |= Presence_GRADUATION;
}

void VuMeterLed::remove_graduation_pic()
{
	_presence_flags &= ~Presence_GRADUATION;
}

void VuMeterLed::set_led_pic(const Picture& picture)
{
	_led_pic = picture;
	_presence_flags |= Presence_LED;
}

void VuMeterLed::remove_led_pic()
{
	_presence_flags &= ~Presence_LED;
}

void VuMeterLed::set_time_refresh(double seconds)
{
	_refresh_period = float(seconds);
	if (_built_in_timer_flag && is_shown()) {
		activate_vu();
	}
}

void VuMeterLed::select_built_in_timer(bool flag)
{
	if (flag == _built_in_timer_flag) {
		return;
	}
	_built_in_timer_flag = flag;
	if (!flag) {
		deactivate_vu();
	} else if (is_shown()) {
		activate_vu();
	}
}

void VuMeterLed::activate_vu()
{
	if (_timer_id >= 0) {
		return;
	}
	// A timer of no period or a negative one has no meaning: wait for a period.
	if (!(_refresh_period > 0)) {
		return;
	}
	int id = -1;
	SetTimer msg(*this, _refresh_period, id);
	if (send_message(msg) == 0) {
		_timer_id = id;
	}
}

void VuMeterLed::deactivate_vu()
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		clear_timer(msg);
		_timer_id = -1;
	}
}

float VuMeterLed::compute_led_alpha(double val)
{
	const double v = (val >= 0) ? std::min(val, 1.0) : (val < 0) ? 0.0 : 1.0;
	return float(std::log(1 + 15 * v) / 2.772588722239781);
}

int VuMeterLed::redraw(Redraw& msg)
{
	RenderingBufferInterface* rb_ptr = msg.get_rend_buf_ref();
	if (rb_ptr == nullptr) {
		return 0;
	}
	const Rect r = msg.get_dest_rect() - get_coord();
	if (has(Presence_GRADUATION)) {
		_graduation_pic.blit(r, *rb_ptr);
	}
	if (has(Presence_LED)) {
		_led_pic.blit_alpha(r, *rb_ptr, compute_led_alpha(get_val()));
	}
	return 0;
}

int VuMeterLed::notify(Notify& /*msg*/)
{
	send_custom_event(0, nullptr);
	return 0;
}

int VuMeterLed::show_object(ShowObject& msg)
{
	if (msg.is_shown() && _built_in_timer_flag) {
		activate_vu();
	} else {
		deactivate_vu();
	}
	return 0;
}

void VuMeterLed::do_activate(bool /*flag*/)
{
	invalidate_all();
}

}  // namespace reviru
