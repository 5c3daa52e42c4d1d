// An invisible meter that lends its polling to another control: on every tick it sends custom
// event 0 (no data) so that its listeners store the level as its value, then copies a changed
// value into the wrapped control as a user change (tag 200). A knob can so act as a meter.
//
// Ticks come from its built-in window timer while it is shown, or from outside (a
// TimerMultiClient) once the built-in timer is deselected, as for VuMeterLed.
#pragma once

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/MeterTimer.h"

namespace reviru {

class VuMeterWrapper : public ControlInterface {
public:
	VuMeterWrapper() = default;
	// Clears the built-in timer, so the window never ticks a meter that is gone.
	~VuMeterWrapper() override;

	// Not owned. The wrapper's own hit box becomes empty: it never takes a click.
	void set_control(ControlInterface& control);
	ControlInterface* use_control() const { return _control_ptr; }

	// Seconds; the same rules as VuMeterLed::set_time_refresh.
	void set_time_refresh(double seconds) { _timer.set_time_refresh(*this, seconds); }
	float get_time_refresh() const { return _timer.get_time_refresh(); }
	void select_built_in_timer(bool flag) { _timer.select_built_in_timer(*this, flag); }
	bool is_built_in_timer_selected() const { return _timer.is_built_in_timer_selected(); }
	int get_timer_id() const { return _timer.get_timer_id(); }

	int redraw(Redraw& msg) override;
	int notify(Notify& msg) override;
	int show_object(ShowObject& msg) override;

protected:
	void do_activate(bool flag) override;

private:
	ControlInterface* _control_ptr = nullptr;
	MeterTimer _timer;
	double _last_val_sent = 0.0;
};

}  // namespace reviru
