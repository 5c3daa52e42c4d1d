// The store of the audio object's hidden parameters; the index is the registration order.
// set_param and use_param_ref require 0 <= index < get_nbr_param(); other indexes are ignored
// by set_param.
#pragma once

#include "lib/rizi/HPInterfaces.h"

#include <vector>

namespace rizi {

class HPDspMgr : public HPDspMgrInterface {
public:
	HPDspMgr() = default;
	// Out of line, where the parameter type is complete: the list deletes its parameters.
	~HPDspMgr() override;
	HPDspMgr(const HPDspMgr&) = delete;
	HPDspMgr& operator=(const HPDspMgr&) = delete;

	void register_param(basic::SharedPtr<NormalizedParamInterface> param) override;
	// Stores, converts, applies and notifies: no range test, no priority.
	void set_param(int index, float val_norm) override;
	int get_nbr_param() override { return _nbr_param; }
	NormalizedParamInterface& use_param_ref(int index) override { return *_param_list[size_t(index)]; }
	const NormalizedParamInterface& use_param_ref(int index) const override
	{
		return *_param_list[size_t(index)];
	}
	void restore();

private:
	std::vector<basic::SharedPtr<NormalizedParamInterface>> _param_list;
	int _nbr_param = 0;
};

// Writes to the audio object first, then to the editor when one is attached.
class HPMainMgr : public HPMainMgrInterface {
public:
	void set_dsp_mgr(HPDspMgrInterface& dsp_mgr) override { _dsp_mgr_ptr = &dsp_mgr; }
	void set_gui_mgr(HPGuiMgrInterface& gui_mgr) override { _gui_mgr_ptr = &gui_mgr; }
	HPDspMgrInterface* use_dsp_mgr() const { return _dsp_mgr_ptr; }
	HPGuiMgrInterface* use_gui_mgr() const { return _gui_mgr_ptr; }

	void set_param(int index, float val_norm) override;
	int get_nbr_param() override { return (_dsp_mgr_ptr != nullptr) ? _dsp_mgr_ptr->get_nbr_param() : 0; }
	NormalizedParamInterface& use_param_ref(int index) override { return _dsp_mgr_ptr->use_param_ref(index); }
	const NormalizedParamInterface& use_param_ref(int index) const override
	{
		return static_cast<const HPDspMgrInterface*>(_dsp_mgr_ptr)->use_param_ref(index);
	}

private:
	HPDspMgrInterface* _dsp_mgr_ptr = nullptr;
	HPGuiMgrInterface* _gui_mgr_ptr = nullptr;
};

template <class I>
class HPCmdT : public I {
public:
	void set_main_mgr(HPMainMgrInterface& main_mgr) { _main_mgr_ptr = &main_mgr; }
	HPMainMgrInterface* use_main_mgr() const { return _main_mgr_ptr; }
	void set_param(int index, float val_norm) override
	{
		if (_main_mgr_ptr != nullptr) {
			_main_mgr_ptr->set_param(index, val_norm);
		}
	}
	int get_nbr_param() override { return (_main_mgr_ptr != nullptr) ? _main_mgr_ptr->get_nbr_param() : 0; }

private:
	HPMainMgrInterface* _main_mgr_ptr = nullptr;
};

class HPDspCmd : public HPCmdT<HPDspCmdInterface> {};
class HPGuiCmd : public HPCmdT<HPGuiCmdInterface> {};

}  // namespace rizi
