// The built-in polling timer of a meter control (VuMeterLed, VuMeterWrapper): a window timer
// of the refresh period that runs while the meter is shown and the built-in timer is selected.
// Deselected, the meter takes its ticks from whoever sends it Notify messages instead.
//
// The owner hands itself to each call that may start or stop the timer; the timer goes
// through the owner's own send_message and clear_timer, so the window ticks the owner.
#pragma once

namespace reviru {

class ControlInterface;

class MeterTimer {
public:
	// Seconds. A running timer keeps its period; the new one is for the next start. The timer
	// never runs while the period is not positive (it is -1 until set); a shown meter that is
	// waiting for a period starts polling as soon as it gets one.
	void set_time_refresh(ControlInterface& owner, double seconds);
	float get_time_refresh() const { return _refresh_period; }
	// Off stops the timer; on starts it when the owner is shown.
	void select_built_in_timer(ControlInterface& owner, bool flag);
	bool is_built_in_timer_selected() const { return _built_in_timer_flag; }
	// -1 when the timer is not running.
	int get_timer_id() const { return _timer_id; }

	// The owner was shown or hidden.
	void show(ControlInterface& owner, bool shown);
	void stop(ControlInterface& owner);

private:
	void start(ControlInterface& owner);

	int _timer_id = -1;
	float _refresh_period = -1.0f;
	bool _built_in_timer_flag = true;
};

}  // namespace reviru
