/*
 * Blends an LED picture over a graduation with an opacity derived from the current value. A tick
 * arrives in notify, which only raises an event for the listeners; showing, hiding and destruction
 * are passed on to the timer object.
 */
#include "lib/reviru/VuMeterLed.h"

#include <algorithm>
#include <cmath>

namespace reviru {

VuMeterLed::~VuMeterLed()
{
	try {
		_timer.stop(*this);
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

float VuMeterLed::compute_led_alpha(double val)
{
	// NaN fails both comparisons and so falls through to 1.0, while negative values become 0.
	const double v = (val >= 0) ? std::min(val, 1.0) : (val < 0) ? 0.0
	                                                             : 1.0;
	// The divisor is ln 16, which maps 1 to full opacity; 0.2 gives ln 4 / ln 16 = 0.5.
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
	// Blended after the graduation, so the LED lies on top of it.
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
	_timer.show(*this, msg.is_shown());
	return 0;
}

void VuMeterLed::do_activate(bool /*flag*/)
{
	invalidate_all();
}

}  // namespace reviru
