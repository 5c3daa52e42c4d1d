/*
 * Starts the settings manager for this audio object, then hands it the host side's clients one
 * after the other, stopping at the first non-zero result.
 */
#include "lib/rizi/SettingDspMixin.h"

#include "lib/rizi/HostDspInterface.h"
#include "lib/rizi/MidiMgr.h"
#include "lib/rizi/ParamReorderInterface.h"

namespace rizi {

int SettingDspMixin::init_settings()
{
	HostDspInterface* host_ptr = get_host();
	// Without a host both pointers stay null and only the manager itself is initialised.
	MidiMgr* midi_ptr = (host_ptr != nullptr) ? host_ptr->use_midi_interface() : nullptr;
	ParamReorderInterface* reorder_ptr = (host_ptr != nullptr) ? host_ptr->use_param_reorder() : nullptr;

	int ret_val = _setting_mgr.init(*this);
	if (ret_val == 0 && midi_ptr != nullptr) {
		ret_val = _setting_mgr.register_client(*midi_ptr);
	}
	if (ret_val == 0 && reorder_ptr != nullptr) {
		ret_val = _setting_mgr.register_client(*reorder_ptr);
	}
	return ret_val;
}

}  // namespace rizi
