/*
 * Works on the value mapped to -1 to 1, and a first draw decides whether it moves at all.
 */
#include "effect/dsp/MutatorParamBias.h"

#include <cmath>

namespace {

float sign_of(float x)
{
	return (x > 0.0f) ? 1.0f : ((x < 0.0f) ? -1.0f : 0.0f);
}

}  // namespace

float MutatorParamBias::do_mutate(float val, float amount)
{
	const float b = val * 2.0f - 1.0f;
	float p = amount;
	if (double(std::fabs(b)) < 0.1) {
		p = amount * 0.5f;
	}
	const float u1 = gen_rnd();
	if (!(p >= u1)) {
		return val;
	}
	const float u2 = gen_rnd();
	const float s = (u2 + u2) - 1.0f;
	const float d = sign_of(s) * s * s * p;
	const float y = b + d;
	float z = 0.0f;
	if (!(std::fabs(y) < 0.0005f)) {
		// Squaring with the sign kept shrinks magnitudes below 1: 0.5 becomes 0.25, returned as
		// 0.625.
		z = sign_of(y) * y * y;
	}
	const double zd = z;
	if (zd < -1.0) {
		return 0.0f;
	}
	if (zd > 1.0) {
		return 1.0f;
	}
	return float((1.0 + zd) * 0.5);
}
