// The full-window button's listener: a click on a spot that no other control takes leaves the
// parameter panel without a selected parameter.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

namespace rizi {
class MasterMgr;
}

class ListenerDeselect : public reviru::DefaultEventListener {
public:
	ListenerDeselect() = default;
	ListenerDeselect(const ListenerDeselect&) = delete;
	ListenerDeselect& operator=(const ListenerDeselect&) = delete;

	void set_master_mgr(rizi::MasterMgr& mgr) { _master_mgr_ptr = &mgr; }
	rizi::MasterMgr* use_master_mgr() const { return _master_mgr_ptr; }

	// Event 0 (the button's press) deselects the current parameter manager, if any.
	void send_custom_event(long id, void* data_ptr) override;

private:
	rizi::MasterMgr* _master_mgr_ptr = nullptr;
};
