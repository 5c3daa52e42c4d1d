/*
 * Copies one key's level from the LED manager to its LED control, once init has supplied the
 * manager.
 */
#include "effect/gui/CordovanVuListener.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/zomi/ZomiLedMgrInterface.h"

#include <cmath>

void CordovanVuListener::init(rizi::ZomiLedMgrInterface& led_mgr, int key)
{
	_led_mgr_ptr = &led_mgr;
	_key = key;
}

void CordovanVuListener::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id == 0) {
		refresh_led_state();
	}
}

void CordovanVuListener::refresh_led_state()
{
	if (_led_mgr_ptr == nullptr || use_ci() == nullptr) {
		return;
	}
	const float val = _led_mgr_ptr->get_key_led_value(_key);
	// Compares with the last value sent, initially 0, so a first reading of 0 sends nothing.
	if (std::fabs(double(val) - double(_last_val)) <= 1e-9) {
		return;
	}
	use_ci()->set_val_user(double(val), 0);
	_last_val = val;
}
