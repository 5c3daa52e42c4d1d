#include "effect/gui/BandSpltListener.h"

#include "lib/reviru/ControlInterface.h"

double BandSpltListener::change_num_val_user(double value, int tag)
{
	// A write the host refused comes back as the parameter's value: the knobs keep that.
	value = rizi::NumValListenerInterface::change_num_val_user(value, tag);
	if (!_direct_flag) {
		// Pushed by a neighbour: the push goes no further.
		_direct_flag = true;
		return value;
	}

	// The values before any push of this move, so one move can push both other splits.
	float val_arr[NBR_SPLITS] = {0, 0, 0};
	for (int j = 0; j < NBR_SPLITS; ++j) {
		const BandSpltListener* listener_ptr = _list_arr[j];
		const reviru::ControlInterface* control_ptr = (listener_ptr != nullptr) ? listener_ptr->use_ci() : nullptr;
		if (control_ptr != nullptr) {
			val_arr[j] = float(control_ptr->get_val());
		}
	}

	const float v = float(value);
	for (int j = 0; j < NBR_SPLITS; ++j) {
		BandSpltListener* listener_ptr = _list_arr[j];
		if (j == _index || listener_ptr == nullptr || listener_ptr == this) {
			continue;
		}
		reviru::ControlInterface* control_ptr = listener_ptr->use_ci();
		if (control_ptr == nullptr) {
			continue;
		}
		// An index never set counts every split as lying above this one.
		const bool below_flag = (_index >= 0 && j < _index);
		const bool wrong_side_flag = below_flag ? (val_arr[j] > v) : (val_arr[j] < v);
		if (wrong_side_flag) {
			listener_ptr->set_direct_set_val_flag(false);
			control_ptr->set_val_user(value, TAG_USER);
			// Also when the host refused the push and the neighbour's hook never ran.
			listener_ptr->set_direct_set_val_flag(true);
		}
	}
	_direct_flag = true;
	return value;
}
