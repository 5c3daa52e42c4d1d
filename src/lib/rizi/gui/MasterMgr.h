// The shared links of an editor's parameter panels: the host object, the meta-control list,
// the numeric panel currently selected and the audio object. None is owned.
#pragma once

namespace rizi {

class DspInterface;
class HostGuiInterface;
class MetaControlList;
class NumParamMgrInterface;

class MasterMgr {
public:
	MasterMgr() = default;
	MasterMgr(MetaControlList* mcl_ptr, HostGuiInterface* host_ptr, DspInterface& dsp)
	: _host_ptr(host_ptr)
	, _mcl_ptr(mcl_ptr)
	, _dsp_ptr(&dsp)
	{}
	virtual ~MasterMgr() = default;
	MasterMgr(const MasterMgr&) = delete;
	MasterMgr& operator=(const MasterMgr&) = delete;

	void set_mcl_ptr(MetaControlList* mcl_ptr) { _mcl_ptr = mcl_ptr; }
	void set_host_gui_ptr(HostGuiInterface* host_ptr) { _host_ptr = host_ptr; }
	void set_current_mgr_ptr(NumParamMgrInterface* mgr_ptr) { _cur_mgr_ptr = mgr_ptr; }
	void set_dsp(DspInterface& dsp) { _dsp_ptr = &dsp; }
	MetaControlList* use_mcl_ptr() const { return _mcl_ptr; }
	HostGuiInterface* use_host_gui_ptr() const { return _host_ptr; }
	// The selected panel, or null.
	NumParamMgrInterface* use_current_mgr_ptr() const { return _cur_mgr_ptr; }
	DspInterface* use_dsp() const { return _dsp_ptr; }

private:
	HostGuiInterface* _host_ptr = nullptr;
	MetaControlList* _mcl_ptr = nullptr;
	NumParamMgrInterface* _cur_mgr_ptr = nullptr;
	DspInterface* _dsp_ptr = nullptr;
};

}  // namespace rizi
