// The drag engine of a knob. It turns mouse motion into a target value (a main axis, a cross
// axis that takes over when the motion turns sideways, notches with hysteresis, overshoot at
// the ends remembered without a dead zone), lets the knob's value glide toward the target
// on a 30 ms timer, and drives the glide of a side click: a movement at a given speed that
// cannot pass its target. It holds the mouse capture and the timer of the interaction on
// behalf of its owner and gives them back when the interaction stops.
//
// Every message goes through the owner's send_message, so the owner receives the captured
// mouse messages and the ticks and calls back into the engine. Times come from the toolkit
// clock (reviru::Clock).
#pragma once

#include "lib/reviru/Coord2D.h"

#include <vector>

namespace reviru {

class ControlInterface;

class PotBehaviour {
public:
	enum Mode : int {
		Mode_IDLE = 0,
		Mode_DRAGGING = 1,
		Mode_ATTRACTING = 2
	};

	explicit PotBehaviour(ControlInterface& owner);
	// Stops the interaction (timer cleared, capture released).
	virtual ~PotBehaviour();
	PotBehaviour(const PotBehaviour&) = delete;
	PotBehaviour& operator=(const PotBehaviour&) = delete;

	// The list is borrowed and read on every search: it must outlive its use, and its changes
	// are seen at once. An empty list counts as no list.
	void set_notch_list(const std::vector<double>& notches) { _notch_list_ptr = &notches; }
	void remove_notch_list() { _notch_list_ptr = nullptr; }
	// Glide rate of drag(), in hertz.
	void set_notch_hardness(double rate) { _notch_hardness = rate; }

	// Mode 1 from value: captures the mouse and starts the timer. 0, or the answer of the
	// refused request (the engine is then stopped).
	int start_dragging(double value);
	// main: upward motion (or position), cross: rightward; range: pixels for the whole range;
	// cross_rate: weight of the cross axis.
	void drag_record_mouse_move(int main, int cross, int range, double cross_rate);
	// One glide step of value toward the target; true when value changed.
	bool drag(double& value, double now);
	void drag_move_target_val(double delta);
	void drag_set_target_val(double value);
	// Target = the notch chosen for value against current.
	void find_nearest_notch(double value, double current);

	// Mode 2 (the argument is not used): plain capture and the timer; the velocity is kept.
	int start_attracting(double value);
	// Mode 2, the value held between current and target. The bounds are set even when the
	// start fails.
	int start_attracting_with_target_val(double current, double target);
	// One step at speed (value units per second); true when value changed.
	bool attract(double& value, double now, double speed);
	void attract_set_uniform_mvt() { _uniform_flag = true; }
	bool is_attract_mvt_uniform() const { return _uniform_flag && _mode == Mode_ATTRACTING; }

	// Ends the interaction: timer cleared, capture released, mode 0.
	void stop();
	void stop_mouse_capture();
	// Where the cursor goes when the capture ends, relative to the owner's position. Stays
	// pending while nothing is captured.
	void set_mouse_release_pos(const Coord2D& pos);
	// The window ended the capture.
	void mouse_capture_lost() { _captured_flag = false; }

	int get_mode() const { return _mode; }
	bool is_moving() const { return _moving_flag; }
	int get_timer_id() const { return _timer_id; }
	bool is_captured() const { return _captured_flag; }
	// The target within [0, 1]; a NaN target gives 1.
	double get_final_val() const;
	double get_target_val() const { return _target; }
	double get_raw_val() const { return _raw_val; }
	// 0: the main axis drives the value, 1: the cross axis.
	int get_axis_state() const { return _axis_state; }
	double get_velocity() const { return _velocity; }

private:
	// The target rule for candidate r against the current target c.
	double compute_nearest_notch(double r, double c) const;
	bool has_notches() const { return _notch_list_ptr != nullptr && !_notch_list_ptr->empty(); }
	// Raw value moved by delta, then the target recomputed (the last steps of a recorded move).
	void move_raw_val(double delta);
	void update_target();

	double _prev_dist = 0.0;
	double _raw_val = 0.0;
	double _target = 0.0;
	double _notch_hardness = 3.0;
	int _axis_state = 0;
	float _smoothed_main = 0.0f;
	float _smoothed_cross = 0.0f;
	int _cross_travel = 0;
	bool _first_move_flag = false;
	int _last_main = 0;
	int _last_cross = 0;
	double _velocity = 0.0;
	bool _uniform_flag = false;
	double _last_time = 0.0;
	const std::vector<double>* _notch_list_ptr = nullptr;
	ControlInterface& _owner;
	Coord2D _release_pos;
	bool _release_pos_flag = false;
	int _timer_id = -1;
	int _mode = Mode_IDLE;
	bool _captured_flag = false;
	bool _moving_flag = false;
	bool _bounded_flag = false;
	double _low_bound = 0.0;
	double _high_bound = 1.0;
};

}  // namespace reviru
