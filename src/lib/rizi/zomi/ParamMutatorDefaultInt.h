// Mutator of a discrete parameter (types, modes, switches): it never moves for small amounts,
// then moves with a probability that rises to one half at full amount.
#pragma once

#include "lib/rizi/ParamMutatorBase.h"

namespace rizi {

class ParamMutatorDefaultInt : public virtual ParamMutatorBase {
public:
	ParamMutatorDefaultInt() = default;
	~ParamMutatorDefaultInt() override = default;

	// The probability of a change at amount: below zero up to about 0.2396.
	static float compute_probability(float amount);

protected:
	float do_mutate(float val, float amount) override;
};

}  // namespace rizi
