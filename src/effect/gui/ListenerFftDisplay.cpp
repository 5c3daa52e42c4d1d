/*
 * Turns a switch value into showing or hiding one spectrum on the display; init() must bind the
 * display first, and without one the value just passes through.
 */
#include "effect/gui/ListenerFftDisplay.h"

#include "effect/gui/VortiganCtrl.h"

void ListenerFftDisplay::init(VortiganCtrl& display, FftType type)
{
	_display_ptr = &display;
	_type = type;
}

double ListenerFftDisplay::change_num_val(double value, int /*tag*/)
{
	if (_display_ptr != nullptr) {
		const bool on = (value >= 0.5);
		if (_type == FftType_INPUT) {
			_display_ptr->enable_fft_in(on);
		} else if (_type == FftType_OUTPUT) {
			_display_ptr->enable_fft_out(on);
		}
	}
	return value;
}
