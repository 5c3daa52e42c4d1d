/*
 * Keeps at most one window timer per meter. Changes of period, selection or visibility lead to
 * start() or stop(), and both can be repeated because they test _timer_id first.
 */
#include "lib/reviru/MeterTimer.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"

namespace reviru {

void MeterTimer::set_time_refresh(ControlInterface& owner, double seconds)
{
	_refresh_period = float(seconds);
	if (_built_in_timer_flag && owner.is_shown()) {
		start(owner);
	}
}

void MeterTimer::select_built_in_timer(ControlInterface& owner, bool flag)
{
	if (flag == _built_in_timer_flag) {
		return;
	}
	_built_in_timer_flag = flag;
	if (!flag) {
		stop(owner);
	} else if (owner.is_shown()) {
		start(owner);
	}
}

void MeterTimer::show(ControlInterface& owner, bool shown)
{
	if (shown && _built_in_timer_flag) {
		start(owner);
	} else {
		stop(owner);
	}
}

void MeterTimer::start(ControlInterface& owner)
{
	if (_timer_id >= 0) {
		return;
	}
	// A timer of no period or a negative one has no meaning: wait for a period.
	if (!(_refresh_period > 0)) {
		// The negated test above turns away a NaN period as well.
		return;
	}
	int id = -1;
	SetTimer msg(owner, _refresh_period, id);
	// On failure _timer_id stays -1, so a later show() or a new period tries again.
	if (owner.send_message(msg) == 0) {
		_timer_id = id;
	}
}

void MeterTimer::stop(ControlInterface& owner)
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		owner.clear_timer(msg);
		_timer_id = -1;
	}
}

}  // namespace reviru
