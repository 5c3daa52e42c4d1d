/*
 * Carries a user's change from the control to the command object, and the parameter's value back
 * to the control. Call associate_param before use: until then the index is -1 and update_display
 * does nothing.
 */
#include "lib/rizi/gui/HPListenerBase.h"

#include "lib/reviru/ControlInterface.h"
#include "lib/rizi/HPInterfaces.h"
#include "lib/rizi/NormalizedParamInterface.h"

namespace rizi {

double HPListenerBase::change_num_val_user(double value, int /*tag*/)
{
	HPGuiCmdInterface* cmd_ptr = get_cmd();
	if (cmd_ptr != nullptr) {
		cmd_ptr->set_param(_param_index, float(value));
	}
	return value;
}

void HPListenerBase::associate_param(int index, NormalizedParamInterface& param)
{
	_param_index = index;
	_param_ptr = &param;
}

void HPListenerBase::update_display()
{
	reviru::ControlInterface* control_ptr = use_ci();
	if (control_ptr != nullptr && _param_ptr != nullptr) {
		control_ptr->set_val_auto(double(_param_ptr->get_val_norm()), 1);
	}
}

}  // namespace rizi
