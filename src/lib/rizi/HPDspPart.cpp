/*
 * Links command object, main manager and store; before init_hp, writes through the command object
 * are dropped.
 */
#include "lib/rizi/HPDspPart.h"

namespace rizi {

int HPDspPart::init_hp()
{
	_hp_dsp_cmd.set_main_mgr(_hp_main_mgr);
	_hp_main_mgr.set_dsp_mgr(_hp_dsp_mgr);
	return 0;
}

}  // namespace rizi
