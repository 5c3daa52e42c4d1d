/*
 * Puts a control's questions and writes to the host under the bound parameter's index, and shows
 * the parameter's value on the control. Both set_host and associate_param are needed for a full
 * binding: without the first, nothing is written; without the second, the index sent is -1.
 */
#include "lib/rizi/gui/ListenerBase.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/HostGuiInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"

namespace rizi {

bool ListenerBase::can_num_val_be_changed(int tag)
{
	if (_host_ptr == nullptr) {
		return true;
	}
	return _host_ptr->is_param_free(_param_index, tag);
}

bool ListenerBase::reserve_num_val(int tag)
{
	if (_host_ptr == nullptr) {
		return true;
	}
	return _host_ptr->reserve_param(_param_index, tag);
}

void ListenerBase::release_num_val(int tag)
{
	if (_host_ptr != nullptr) {
		_host_ptr->release_param(_param_index, tag);
	}
}

double ListenerBase::change_num_val_user(double value, int tag)
{
	if (_host_ptr == nullptr) {
		return value;
	}
	const bool ok_flag = _host_ptr->set_param(_param_index, float(value), tag);
	// With no parameter bound there is no actual value to fall back on, so even a refused write
	// returns the requested one.
	if (!ok_flag && _param_ptr != nullptr) {
		return double(_param_ptr->get_val_norm());
	}
	return value;
}

void ListenerBase::associate_param(int index, NormalizedParamInterface& param)
{
	_param_index = index;
	_param_ptr = &param;
}

void ListenerBase::update_display()
{
	reviru::ControlInterface* control_ptr = use_ci();
	if (control_ptr != nullptr && _param_ptr != nullptr) {
		control_ptr->set_val_auto(double(_param_ptr->get_val_norm()), 1);
	}
}

}  // namespace rizi
