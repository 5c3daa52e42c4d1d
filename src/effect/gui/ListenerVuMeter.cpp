/*
 * Polls a level detector on meter ticks and moves the meter through one shared routine; the three
 * listeners differ in the scale function they hand to vu_meter::refresh().
 */
#include "effect/gui/ListenerVuMeter.h"

#include "effect/dsp/LevelDetector.h"
#include "lib/reviru/ControlInterface.h"

#include <algorithm>
#include <cmath>

namespace vu_meter {

double level_to_db(float level)
{
	// A level of 0.1 gives 20 * -1 = -20 dB; the floor keeps silence from reaching log(0).
	return 20 * std::log(std::max(double(level), 1e-6)) / std::log(10.0);
}

bool refresh(reviru::ControlInterface* ctrl_ptr, const LevelDetector* detector_ptr, double (*scale)(double db),
             float& last_val, float step)
{
	if (ctrl_ptr == nullptr || detector_ptr == nullptr) {
		return false;
	}
	double v = scale(level_to_db(detector_ptr->get_cur_level()));
	if (v < 0) {
		v = 0;
	} else if (v > 1) {
		v = 1;
	}
	// A level that is not a number moves nothing.
	if (!(std::fabs(v - double(last_val)) > double(step))) {
		return false;
	}
	ctrl_ptr->set_val_user(v, 2);
	// Updated only when the meter is set, so slow drifts add up until they pass the step. It
	// starts at -1, outside 0..1, so with the default step the first numeric level gets through.
	last_val = float(v);
	return true;
}

}  // namespace vu_meter

void ListenerVuMeter::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0) {
		refresh_val();
	}
}

void ListenerVuMeter::refresh_val()
{
	vu_meter::refresh(use_ci(), _detector_ptr, &ListenerVuMeter::scale, _last_val, _step);
}

void ListenerVuDyn::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0) {
		refresh_val();
	}
}

void ListenerVuDyn::refresh_val()
{
	vu_meter::refresh(use_ci(), _detector_ptr, &ListenerVuDyn::scale, _last_val, _step);
}

void ListenerVuLim::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0) {
		refresh_val();
	}
}

void ListenerVuLim::refresh_val()
{
	vu_meter::refresh(use_ci(), _detector_ptr, &ListenerVuLim::scale, _last_val, _step);
}
