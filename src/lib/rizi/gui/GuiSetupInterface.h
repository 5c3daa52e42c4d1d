// How the host adapter finds the setup menu of an editor that has one.
#pragma once

namespace rizi {

class SetupMgr;

class GuiSetupInterface {
public:
	virtual ~GuiSetupInterface() = default;
	virtual SetupMgr& use_setup_mgr() = 0;
};

}  // namespace rizi
