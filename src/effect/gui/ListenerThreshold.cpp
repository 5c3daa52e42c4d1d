/*
 * Maps a detector level linearly to 0..1 on each tick and passes it to the LED when it differs
 * from the last value sent.
 */
#include "effect/gui/ListenerThreshold.h"

#include "effect/dsp/LevelDetector.h"
#include "lib/reviru/ControlInterface.h"

#include <cmath>

void ListenerThreshold::init(const LevelDetector& detector, float low, float high)
{
	_detector_ptr = &detector;
	_low = low;
	_high = high;
	// high must differ from low; bounds of 0.5 and 1 give 2, so a level of 0.75 lights the LED at
	// 0.5.
	_inv_span = 1.0f / (high - low);
}

void ListenerThreshold::restore()
{
	_detector_ptr = nullptr;
	_low = 0;
	_high = 0;
	_inv_span = 0;
	_last_val = 0;
}

void ListenerThreshold::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0) {
		refresh_led_state();
	}
}

void ListenerThreshold::refresh_led_state()
{
	reviru::ControlInterface* ctrl_ptr = use_ci();
	if (_detector_ptr == nullptr || ctrl_ptr == nullptr) {
		return;
	}
	float v = (_detector_ptr->get_cur_level() - _low) * _inv_span;
	// The negated test also sends a level that is not a number to 1.
	if (!(v <= 1)) {
		v = 1;
	} else if (v < 0) {
		v = 0;
	}
	if (std::fabs(v - _last_val) > 1e-9f) {
		_last_val = v;
		ctrl_ptr->set_val_user(v, 200);
	}
}
