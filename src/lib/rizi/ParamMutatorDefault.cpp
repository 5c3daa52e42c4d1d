/*
 * One draw decides whether the value moves, a second sets the step.
 */
#include "lib/rizi/ParamMutatorDefault.h"

namespace rizi {

float ParamMutatorDefault::do_mutate(float val, float amount)
{
	const float u1 = gen_rnd();
	const float prob = amount * _mut_prob;
	// A NaN probability fails this test too, so the value comes back unchanged and unclamped.
	if (!(prob >= u1)) {
		return val;
	}
	const float u2 = gen_rnd();
	float v = (u2 + u2) - 1.0f;
	v *= amount;
	v *= _step_factor;
	v += val;
	if (v < _min_val) {
		return _min_val;
	}
	return (_max_val < v) ? _max_val : v;
}

}  // namespace rizi
