// Moves a value, with a probability that grows with the amount, by a uniform random step
// proportional to the amount, then clamps the result into [min, max].
#pragma once

#include "lib/rizi/ParamMutatorBase.h"

namespace rizi {

class ParamMutatorDefault : public virtual ParamMutatorBase {
public:
	ParamMutatorDefault() = default;
	~ParamMutatorDefault() override = default;

	// The largest step is +/- amount / weight.
	void set_weight(float weight) { _step_factor = 1.0f / weight; }
	void set_mutation_probability(float prob) { _mut_prob = prob; }
	void set_min_max(float min_val, float max_val)
	{
		_min_val = min_val;
		_max_val = max_val;
	}

	float get_step_factor() const { return _step_factor; }
	float get_mutation_probability() const { return _mut_prob; }
	float get_min() const { return _min_val; }
	float get_max() const { return _max_val; }

protected:
	float do_mutate(float val, float amount) override;

private:
	float _step_factor = 0.5f;
	float _mut_prob = 0.7f;
	float _min_val = 0.0f;
	float _max_val = 1.0f;
};

}  // namespace rizi
