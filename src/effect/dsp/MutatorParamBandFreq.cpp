/*
 * A first draw against 0.7 * amount, or a tenth of it at the top, decides whether the value moves.
 */
#include "effect/dsp/MutatorParamBandFreq.h"

float MutatorParamBandFreq::do_mutate(float val, float amount)
{
	float p = amount * 0.7f;
	if (double(val) >= 0.999999999) {
		p *= 0.1f;
	}
	const float u1 = gen_rnd();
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
