// Mutator of a band's distortion bias: a bipolar value that moves by a squared step and is
// pulled towards the centre, more carefully when it sits near the centre already.
#pragma once

#include "lib/rizi/zomi/ParamMutatorLowBase.h"

class MutatorParamBias : public virtual rizi::ParamMutatorLowBase {
public:
	MutatorParamBias() = default;
	~MutatorParamBias() override = default;

protected:
	float do_mutate(float val, float amount) override;
};
