// Randomly disturbs one normalised value by an amount from 0 (not at all) to 1 (strongly).
#pragma once

namespace rizi {

class ParamMutatorInterface {
public:
	ParamMutatorInterface() = default;
	virtual ~ParamMutatorInterface() = default;

	float mutate(float val, float amount) { return do_mutate(val, amount); }

protected:
	virtual float do_mutate(float val, float amount) = 0;
};

}  // namespace rizi
