// The editor's holder of links for its hidden-parameter controls. None is owned.
#pragma once

namespace rizi {

class DspInterface;
class HPGuiCmdInterface;
class HPGuiMgrInterface;
class HPMetaControlList;
class NumParamMgrInterface2;

class HPMasterMgr {
public:
	HPMasterMgr() = default;
	virtual ~HPMasterMgr() = default;
	HPMasterMgr(const HPMasterMgr&) = delete;
	HPMasterMgr& operator=(const HPMasterMgr&) = delete;

	void set_cmd_ptr(HPGuiCmdInterface* cmd_ptr) { _cmd_ptr = cmd_ptr; }
	void set_mcl_ptr(HPMetaControlList* mcl_ptr) { _mcl_ptr = mcl_ptr; }
	void set_current_mgr_ptr(NumParamMgrInterface2* mgr_ptr) { _cur_mgr_ptr = mgr_ptr; }
	void set_mgr_ptr(HPGuiMgrInterface* mgr_ptr) { _mgr_ptr = mgr_ptr; }
	void set_dsp_ptr(DspInterface* dsp_ptr) { _dsp_ptr = dsp_ptr; }
	HPGuiCmdInterface* use_cmd_ptr() const { return _cmd_ptr; }
	HPMetaControlList* use_mcl_ptr() const { return _mcl_ptr; }
	NumParamMgrInterface2* use_current_mgr_ptr() const { return _cur_mgr_ptr; }
	HPGuiMgrInterface* use_mgr_ptr() const { return _mgr_ptr; }
	DspInterface* use_dsp_ptr() const { return _dsp_ptr; }

private:
	HPGuiCmdInterface* _cmd_ptr = nullptr;
	HPMetaControlList* _mcl_ptr = nullptr;
	// Kept for the panel that a hidden parameter may one day have; nothing sets it yet.
	NumParamMgrInterface2* _cur_mgr_ptr = nullptr;
	HPGuiMgrInterface* _mgr_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
};

}  // namespace rizi
