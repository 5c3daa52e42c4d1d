// Whole-program mutator that knows the audio object it mutates programs for.
#pragma once

#include "lib/rizi/PresetMutatorInterface.h"

namespace rizi {

class DspInterface;

class PresetMutatorBase : public PresetMutatorInterface {
public:
	void set_dsp(DspInterface& dsp) { _dsp_ptr = &dsp; }
	DspInterface* get_dsp() const { return _dsp_ptr; }

private:
	DspInterface* _dsp_ptr = nullptr;
};

}  // namespace rizi
