/*
 * Passes a hidden parameter write from the main manager to the store, then to the editor's
 * manager, skipping whichever is not set.
 */
#include "lib/rizi/HPDspMgr.h"

#include "lib/rizi/NormalizedParamInterface.h"

namespace rizi {

HPDspMgr::~HPDspMgr() = default;

void HPDspMgr::register_param(basic::SharedPtr<NormalizedParamInterface> param)
{
	// The new parameter's index is the list size before this push, so registration order must stay
	// stable.
	_param_list.push_back(param);
	++_nbr_param;
}

void HPDspMgr::set_param(int index, float val_norm)
{
	if (index < 0 || index >= int(_param_list.size())) {
		return;
	}
	_param_list[size_t(index)]->write_val_norm(val_norm);
}

void HPDspMgr::restore()
{
	std::vector<basic::SharedPtr<NormalizedParamInterface>>().swap(_param_list);
	_nbr_param = 0;
}

void HPMainMgr::set_param(int index, float val_norm)
{
	if (_dsp_mgr_ptr != nullptr) {
		_dsp_mgr_ptr->set_param(index, val_norm);
	}
	if (_gui_mgr_ptr != nullptr) {
		_gui_mgr_ptr->set_param(index, val_norm);
	}
}

}  // namespace rizi
