/*
 * Turns event 0 into a deselect on the current parameter manager, looked up anew each time; other
 * events do nothing.
 */
#include "effect/gui/ListenerDeselect.h"

#include "lib/rizi/gui/MasterMgr.h"
#include "lib/rizi/gui/NumParamMgrInterface.h"

void ListenerDeselect::send_custom_event(long id, void* /*data_ptr*/)
{
	if (id != 0 || _master_mgr_ptr == nullptr) {
		return;
	}
	rizi::NumParamMgrInterface* mgr_ptr = _master_mgr_ptr->use_current_mgr_ptr();
	if (mgr_ptr != nullptr) {
		mgr_ptr->deselect();
	}
}
