/*
 * Ties a control to its parameter listener so that values can be pushed to the control from
 * elsewhere. The listener leads to the parameter, so update_param needs both connect and the
 * listener's associate_param to have run.
 */
#include "lib/rizi/gui/MetaControl.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/ListenerBase.h"

namespace rizi {

void MetaControl::connect(reviru::ControlInterface& control, ListenerBase& listener)
{
	_control_ptr = &control;
	_listener_ptr = &listener;
	// Replacing the listener would drop those appended after it, such as a MidiAutoBindListener.
	if (control.get_listener() != &listener) {
		control.set_listener(&listener);
	}
}

void MetaControl::set_param(double val_norm, int tag)
{
	if (is_connected()) {
		_control_ptr->set_val_auto(val_norm, tag);
	}
}

void MetaControl::update_param()
{
	if (!is_connected()) {
		return;
	}
	const NormalizedParamInterface* param_ptr = _listener_ptr->use_param();
	if (param_ptr != nullptr) {
		_control_ptr->set_val_auto(double(param_ptr->get_val_norm()), 1);
	}
}

NormalizedParamInterface* MetaControl::use_param()
{
	return (_listener_ptr != nullptr) ? _listener_ptr->use_param() : nullptr;
}

}  // namespace rizi
