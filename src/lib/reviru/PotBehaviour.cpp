#include "lib/reviru/PotBehaviour.h"

#include "lib/reviru/Clock.h"
#include "lib/reviru/ControlInterface.h"
#include "lib/reviru/Messages.h"
#include "lib/reviru/PersistentMouseSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace reviru {

namespace {

const double PI = 3.1415926535897932384626433832795;
// The glide snaps to its target within this distance.
const double SNAP_DIST = 1e-6;
// Period of the interaction's timer, seconds.
const float TIMER_PERIOD = 0.03f;
// Pixels of cross-axis travel after which notches no longer hold the target.
const int CROSS_TRAVEL_FREE = 16;

// NaN goes to lo: a glide never hands a NaN to its knob.
double clamp(double x, double lo, double hi)
{
	if (!(x >= lo)) {
		return lo;
	}
	return std::min(x, hi);
}

}  // namespace

PotBehaviour::PotBehaviour(ControlInterface& owner)
: _owner(owner)
{
}

PotBehaviour::~PotBehaviour()
{
	try {
		stop();
	} catch (...) {
		// A destructor lets nothing out; the owner's base still clears what the window holds.
	}
}

// Dragging --------------------------------------------------------------------------------

int PotBehaviour::start_dragging(double value)
{
	stop();
	_mode = Mode_DRAGGING;
	_first_move_flag = true;

	const bool compat_flag = (PersistentMouseSettings::get_instance().get_mouse_behaviour()
	                          == PersistentMouseSettings::MouseBehaviour_COMPATIBLE);
	MouseCapture capture_msg(_owner, compat_flag ? MouseCapture::TrackingType_PLAIN
	                                             : MouseCapture::TrackingType_RELATIVE);
	int ret = _owner.send_message(capture_msg);
	if (ret != 0) {
		stop();
		return ret;
	}
	_captured_flag = true;
	_last_time = Clock::get_time_stamp();

	int id = -1;
	SetTimer timer_msg(_owner, TIMER_PERIOD, id);
	ret = _owner.send_message(timer_msg);
	if (ret != 0) {
		stop();
		return ret;
	}
	_axis_state = 0;
	_smoothed_main = 1.0f;
	_smoothed_cross = 0.0f;
	_cross_travel = 0;
	_timer_id = id;
	_raw_val = value;
	_target = value;
	_velocity = 0;
	return 0;
}

void PotBehaviour::drag_record_mouse_move(int main, int cross, int range, double cross_rate)
{
	if (_first_move_flag) {
		_last_main = main;
		_last_cross = cross;
		_first_move_flag = false;
	}
	if (main == 0 && cross == 0) {
		return;
	}

	int dm = main;
	int dc = cross;
	if (PersistentMouseSettings::get_instance().get_mouse_behaviour()
	    == PersistentMouseSettings::MouseBehaviour_COMPATIBLE) {
		dm = main - _last_main;
		dc = cross - _last_cross;
		_last_main = main;
		_last_cross = cross;
	}

	// Which axis leads is judged on smoothed absolute motions, so that one odd event does
	// not hand the control over.
	_smoothed_main += 0.9f * (float(std::abs(dm)) - _smoothed_main);
	_smoothed_cross += 0.9f * (float(std::abs(dc)) - _smoothed_cross);
	float theta = float(PI);
	if (std::fabs(_smoothed_cross) >= 1e-9f) {
		theta = std::atan(_smoothed_main / _smoothed_cross);
	}
	if (_axis_state == 1 && theta >= PI * 3 / 8) {
		_axis_state = 0;
		_cross_travel = 0;
	}
	if (_axis_state == 0 && theta <= PI / 8) {
		_axis_state = 1;
	}

	double delta = 0;
	if (_axis_state == 1) {
		delta = dc * cross_rate;
		const int before = _cross_travel;
		// Capped: only "above 16" matters, and the sum must not overflow on endless drags.
		_cross_travel = std::min(_cross_travel + std::abs(dc), 1 << 24);
		if (before <= CROSS_TRAVEL_FREE && _cross_travel > CROSS_TRAVEL_FREE) {
			_raw_val = _target;
		}
	} else {
		delta = dm;
	}
	// A control without a drag height does not move (rather than jumping to infinity).
	if (range == 0) {
		return;
	}
	move_raw_val(delta / range);
}

void PotBehaviour::move_raw_val(double delta)
{
	// Motion beyond an end is remembered, but turning back acts at once from the end.
	if (_raw_val > 1 && delta < 0) {
		_raw_val = 1 + delta;
	} else if (_raw_val < 0 && delta > 0) {
		_raw_val = delta;
	} else {
		_raw_val += delta;
	}
	update_target();
}

void PotBehaviour::update_target()
{
	if (_cross_travel > CROSS_TRAVEL_FREE) {
		_target = _raw_val;
	} else {
		_target = compute_nearest_notch(_raw_val, _target);
	}
}

bool PotBehaviour::drag(double& value, double now)
{
	const double dt = now - _last_time;
	const double gap = _target - value;
	const double d = std::fabs(gap);
	double new_val = _target;
	if (d > SNAP_DIST) {
		double k = _notch_hardness;
		// The gap shrank by more than a third since the last step (a new target close
		// by): close it faster, in proportion.
		if (_prev_dist > 1.5 * d) {
			k = k * _prev_dist / d;
		}
		new_val = value + gap * (1 - std::exp(-2 * PI * k * dt));
	}
	new_val = clamp(new_val, 0, 1);
	_prev_dist = d;
	_last_time = now;
	_moving_flag = (new_val != value);
	value = new_val;
	return _moving_flag;
}

void PotBehaviour::drag_move_target_val(double delta)
{
	move_raw_val(delta);
}

void PotBehaviour::drag_set_target_val(double value)
{
	_raw_val = value;
	update_target();
}

void PotBehaviour::find_nearest_notch(double value, double current)
{
	_target = compute_nearest_notch(value, current);
}

// A notch replaces the current target only when it is more than three times nearer to the
// candidate: the hysteresis that keeps a notched knob from flickering between two notches.
double PotBehaviour::compute_nearest_notch(double r, double c) const
{
	if (!has_notches()) {
		return r;
	}
	const double x = clamp(r, 0, 1);
	double best = -1;
	double dist_cur = 999999;
	if (c >= 0 && c <= 1) {
		best = c;
		dist_cur = std::fabs(x - c);
	}
	double best_dist = 999999;
	bool found_flag = (best >= 0);
	for (const double notch : *_notch_list_ptr) {
		const double d = std::fabs(x - notch);
		if (d < best_dist && dist_cur > 3 * d) {
			best_dist = d;
			best = notch;
			found_flag = true;
		}
	}
	// Only unusable notches (NaN) and no current target: follow the drag.
	return found_flag ? best : x;
}

// Attracting ------------------------------------------------------------------------------

int PotBehaviour::start_attracting(double /*value*/)
{
	_bounded_flag = false;
	stop();
	_mode = Mode_ATTRACTING;

	MouseCapture capture_msg(_owner, MouseCapture::TrackingType_PLAIN);
	int ret = _owner.send_message(capture_msg);
	if (ret != 0) {
		stop();
		return ret;
	}
	_captured_flag = true;
	_last_time = Clock::get_time_stamp();

	int id = -1;
	SetTimer timer_msg(_owner, TIMER_PERIOD, id);
	ret = _owner.send_message(timer_msg);
	if (ret != 0) {
		stop();
		return ret;
	}
	_uniform_flag = false;
	_timer_id = id;
	return 0;
}

int PotBehaviour::start_attracting_with_target_val(double current, double target)
{
	const int ret = start_attracting(current);
	_bounded_flag = true;
	if (current > target) {
		_low_bound = target;
		_high_bound = 1;
	} else if (target > current) {
		_low_bound = 0;
		_high_bound = target;
	} else {
		_low_bound = 0;
		_high_bound = 1;
	}
	return ret;
}

bool PotBehaviour::attract(double& value, double now, double speed)
{
	const double dt = now - _last_time;
	const double old = value;
	const bool still_flag = (std::fabs(speed) < 1e-9);
	double s8 = 8 * speed;
	if (std::fabs(_velocity) < 1e-6 && std::fabs(s8) < 1e-9) {
		_velocity = 0;
		s8 = 0;
	}
	if (_uniform_flag) {
		// A still request keeps the current velocity.
		if (!still_flag) {
			_velocity = speed;
		}
	} else {
		// Toward a new speed with a time constant of 8 s, to a stop with one of 1/8 s, never
		// overshooting.
		const double f = still_flag ? 1.0 : 1.0 / 64;
		double v = _velocity + (s8 - 8 * _velocity) * f * dt;
		const double lo = std::min(_velocity, speed);
		const double hi = std::max(_velocity, speed);
		v = std::max(lo, std::min(v, hi));
		_velocity = v;
	}
	value += dt * _velocity;
	if (_bounded_flag) {
		if (value < _low_bound || value > _high_bound) {
			_velocity = 0;
			value = clamp(value, _low_bound, _high_bound);
		}
	} else if (value < 0 || value > 1) {
		_velocity = 0;
		value = clamp(value, 0, 1);
	}
	_last_time = now;
	_moving_flag = (value != old);
	return _moving_flag;
}

// Stopping --------------------------------------------------------------------------------

void PotBehaviour::stop()
{
	if (_timer_id >= 0) {
		ClearTimer msg(_timer_id);
		_timer_id = -1;
		_owner.send_message(msg);
	}
	stop_mouse_capture();
	_mode = Mode_IDLE;
	_uniform_flag = false;
}

void PotBehaviour::stop_mouse_capture()
{
	if (!_captured_flag) {
		return;
	}
	// Cleared first: the window answers the release with a capture-lost message that comes
	// back here through the owner.
	_captured_flag = false;
	if (_release_pos_flag) {
		_release_pos_flag = false;
		MouseRelease msg(_owner, _owner.get_coord() + _release_pos);
		_owner.send_message(msg);
	} else {
		MouseRelease msg(_owner);
		_owner.send_message(msg);
	}
}

void PotBehaviour::set_mouse_release_pos(const Coord2D& pos)
{
	_release_pos = pos;
	_release_pos_flag = true;
}

double PotBehaviour::get_final_val() const
{
	if (std::isnan(_target)) {
		return 1;
	}
	return clamp(_target, 0, 1);
}

}  // namespace reviru
