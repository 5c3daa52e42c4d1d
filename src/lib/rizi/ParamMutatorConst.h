// The mutator of a parameter that must never move.
#pragma once

#include "lib/rizi/ParamMutatorInterface.h"

namespace rizi {

class ParamMutatorConst : public ParamMutatorInterface {
protected:
	float do_mutate(float val, float /*amount*/) override { return val; }
};

}  // namespace rizi
