#include "lib/reviru/VuMeterWrapper.h"

#include <cmath>

namespace reviru {

VuMeterWrapper::~VuMeterWrapper()
{
	try {
		deactivate_vu();
	} catch (...) {
		// A destructor lets nothing out; the base still clears what the window holds.
	}
}

void VuMeterWrapper::set_control(ControlInterface& control)
{
	_control_ptr = &control;
	set_box(Rect(0, 0, 0, 0));
}

void VuMeterWrapper::set_time_refresh(double seconds)
{
	_refresh_period = float(seconds);
	if (_built_in_timer_flag && is_shown()) {
		activate_vu();
	}
}

void VuMeterWrapper::select_built_in_timer(bool flag)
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

void VuMeterWrapper::activate_vu()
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

void VuMeterWrapper::deactivate_vu()
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		clear_timer(msg);
		_timer_id = -1;
	}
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
	if (msg.is_shown() && _built_in_timer_flag) {
		activate_vu();
	} else {
		deactivate_vu();
	}
	return 0;
}

void VuMeterWrapper::do_activate(bool /*flag*/)
{
	invalidate_all();
}

}  // namespace reviru
