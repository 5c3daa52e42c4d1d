// The audio object's slice of the hidden parameters: the main manager, the command object
// and the store. The audio object registers its hidden parameters with use_hp_dsp_mgr()
// after init_hp and writes restored values through use_hp_dsp_cmd().
#pragma once

#include "lib/rizi/DspInterface.h"
#include "lib/rizi/HPDspMgr.h"

namespace rizi {

class HPDspPart : public virtual DspInterface {
public:
	HPDspPart() = default;
	~HPDspPart() override = default;

	int init_hp();
	void restore_hp() { _hp_dsp_mgr.restore(); }

	HPMainMgr& use_hp_main_mgr() { return _hp_main_mgr; }
	HPDspCmd& use_hp_dsp_cmd() { return _hp_dsp_cmd; }
	HPDspMgr& use_hp_dsp_mgr() { return _hp_dsp_mgr; }

private:
	HPMainMgr _hp_main_mgr;
	HPDspCmd _hp_dsp_cmd;
	HPDspMgr _hp_dsp_mgr;
};

}  // namespace rizi
