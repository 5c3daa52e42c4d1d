// Sets a parameter straight from its owner, without the writers' priority
// test: typed value, normalised value, the class's hook, then the listener.
#pragma once

#include "lib/rizi/NormalizedParamInterface.h"

inline void set_param_direct(rizi::NormalizedParamInterface& param, double val)
{
	param.set_val(val);
	param.set_val_norm(param.normalize_val(val));
	param.set_val();
	param.notify_listener();
}
