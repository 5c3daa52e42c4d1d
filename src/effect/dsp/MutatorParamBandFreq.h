// Mutator of a split frequency: a frequency at the top of its range (its band is off) seldom
// moves, so mutations rarely switch bands on.
#pragma once

#include "lib/rizi/ParamMutatorBase.h"

class MutatorParamBandFreq : public virtual rizi::ParamMutatorBase {
public:
	MutatorParamBandFreq() = default;
	~MutatorParamBandFreq() override = default;

protected:
	float do_mutate(float val, float amount) override;
};
