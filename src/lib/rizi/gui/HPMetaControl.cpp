/*
 * Pairs a control with its listener and moves the control to a given value or to the parameter's
 * own. Until connect has run, set_param and update_param do nothing and use_param gives null.
 */
#include "lib/rizi/gui/HPMetaControl.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/NormalizedParamInterface.h"
#include "lib/rizi/gui/HPListenerBase.h"

namespace rizi {

void HPMetaControl::connect(reviru::ControlInterface& control, HPListenerBase& listener)
{
	_control_ptr = &control;
	_listener_ptr = &listener;
	control.set_listener(&listener);
}

void HPMetaControl::set_param(double val_norm, int tag)
{
	if (is_connected()) {
		_control_ptr->set_val_auto(val_norm, tag);
	}
}

void HPMetaControl::update_param()
{
	if (!is_connected()) {
		return;
	}
	const NormalizedParamInterface* param_ptr = _listener_ptr->use_param();
	// A connected listener may still have no parameter, if associate_param has not been called.
	if (param_ptr != nullptr) {
		_control_ptr->set_val_auto(double(param_ptr->get_val_norm()), 1);
	}
}

NormalizedParamInterface* HPMetaControl::use_param()
{
	return (_listener_ptr != nullptr) ? _listener_ptr->use_param() : nullptr;
}

}  // namespace rizi
