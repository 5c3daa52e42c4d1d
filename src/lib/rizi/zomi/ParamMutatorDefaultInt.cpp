/*
 * Uses one random draw to decide whether a value changes and a second to shift it in proportion to
 * amount, keeping the result within 0 to 1.
 */
#include "lib/rizi/zomi/ParamMutatorDefaultInt.h"

namespace rizi {

float ParamMutatorDefaultInt::compute_probability(float amount)
{
	float p = 1.953125f * amount - 3.662109375f;
	p = p * amount + 2.663818359375f;
	p = p * amount - 0.454833984375f;
	return p;
}

float ParamMutatorDefaultInt::do_mutate(float val, float amount)
{
	const float p = compute_probability(amount);
	const float u1 = gen_rnd();
	// An unchanged value consumes one draw, a changed one two.
	if (!(p >= u1)) {
		return val;
	}
	const float u2 = gen_rnd();
	const float r = val + ((u2 + u2) - 1.0f) * amount;
	if (r < 0.0f) {
		return 0.0f;
	}
	return (r < 1.0f) ? r : 1.0f;
}

}  // namespace rizi
