// Contracts of the hidden parameters: parameters outside programs and outside the host,
// written without priority through one main manager in the audio object, which stores the
// value in the audio object's parameter and then shows it on the editor's control.
#pragma once

#include "lib/basic/SharedPtr.h"

namespace rizi {

class NormalizedParamInterface;

// A way in for writers.
class HPCmdInterface {
public:
	virtual ~HPCmdInterface() = default;
	virtual void set_param(int index, float val_norm) = 0;
	virtual int get_nbr_param() = 0;
};

// The audio object's command object.
class HPDspCmdInterface : public HPCmdInterface {};

// The editor's command object.
class HPGuiCmdInterface : public HPCmdInterface {};

class HPMgrInterface : public HPCmdInterface {
public:
	virtual NormalizedParamInterface& use_param_ref(int index) = 0;
	virtual const NormalizedParamInterface& use_param_ref(int index) const = 0;
};

class HPDspMgrInterface : public HPMgrInterface {
public:
	virtual void register_param(basic::SharedPtr<NormalizedParamInterface> param) = 0;
};

// The editor's manager: set_param shows the value on the control bound to the index;
// use_param_ref forwards to the audio object's main manager.
class HPGuiMgrInterface : public HPMgrInterface {};

class HPMainMgrInterface : public HPMgrInterface {
public:
	virtual void set_dsp_mgr(HPDspMgrInterface& dsp_mgr) = 0;
	virtual void set_gui_mgr(HPGuiMgrInterface& gui_mgr) = 0;
};

}  // namespace rizi
