// Base of the mutators of bipolar parameters, whose rule may favour small values.
#pragma once

#include "lib/rizi/ParamMutatorBase.h"

namespace rizi {

class ParamMutatorLowBase : public virtual ParamMutatorBase {
public:
	ParamMutatorLowBase() = default;
	~ParamMutatorLowBase() override = default;

	bool get_option() const { return _option_flag; }

private:
	bool _option_flag = false;
};

}  // namespace rizi
