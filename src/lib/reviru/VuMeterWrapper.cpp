#include "lib/reviru/VuMeterWrapper.h"

#include <cmath>

namespace reviru {

VuMeterWrapper::~VuMeterWrapper()
{
	try {
		_timer.stop(*this);
	} catch (...) {
		// A destructor lets nothing out; the base still clears what the window holds.
	}
}

void VuMeterWrapper::set_control(ControlInterface& control)
{
	_control_ptr = &control;
	set_box(Rect(0, 0, 0, 0));
}

int VuMeterWrapper::redraw(Redraw& /*msg*/)
{
	return 0;
}

int VuMeterWrapper::notify(Notify& /*msg*/)
{
	send_custom_event(0, nullptr);
	if (_control_ptr != nullptr) {
		const double val = get_val();
		// NaN counts as a change.
		if (!(std::fabs(val - _last_val_sent) <= 1e-9)) {
			_control_ptr->set_val_user(val, 200);
			_last_val_sent = val;
		}
	}
	return 0;
}

int VuMeterWrapper::show_object(ShowObject& msg)
{
	_timer.show(*this, msg.is_shown());
	return 0;
}

void VuMeterWrapper::do_activate(bool /*flag*/)
{
	invalidate_all();
}

}  // namespace reviru
