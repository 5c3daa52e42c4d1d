/*
 * Renders an exponential glide to a target, then holds the value reached. Each setup passes the
 * start value through aim, which places base and offset, and then computes the sample count or
 * takes it from the caller. Rendering and skipping use up that count, so both must update offset
 * and remaining together.
 */
#include "lib/dsp/EnvRCSection.h"

#include "lib/basic/fnc.h"

#include <cmath>

namespace dsp {

EnvRCSection::EnvRCSection() { compute_count(); }

void EnvRCSection::aim(float v)
{
	base = target;
	const float d = v - target;
	const float ad = std::fabs(d);
	if (ad <= 0.05f && ad <= tolerance) {
		offset = 0.0f;
	} else {
		// From 1 towards 0 with tolerance 1/256, base is −1/256 and offset 257/256; the output is
		// 0 once offset has shrunk to 1/256.
		base = (d > 0.0f) ? target - tolerance : target + tolerance;
		offset = v - base;
	}
}

void EnvRCSection::compute_count()
{
	if (coef >= 1.0f) {
		remaining = NEVER;
	} else if (offset == 0.0f) {
		remaining = 0;
	} else {
		// Solves |offset|·coef^n = tolerance for n: 257/256 with coef 255/256 gives 1417.8, so
		// 1418 samples.
		const double num = std::log(double(tolerance) / double(std::fabs(offset)));
		const double den = double(std::log(coef));
		remaining = basic::ceil_int(num / den);
	}
}

long EnvRCSection::setup(float target_, float coef_, float tol)
{
	const float v = offset + base;
	target = target_;
	coef = coef_;
	tolerance = tol;
	aim(v);
	compute_count();
	return remaining;
}

void EnvRCSection::setup(float target_, float coef_, float tol, long count)
{
	const float v = offset + base;
	target = target_;
	coef = coef_;
	tolerance = tol;
	aim(v);
	// The count must suit the coefficient, since rendering freezes the value when it runs out.
	remaining = int32_t(count);
}

void EnvRCSection::set_val(float v)
{
	aim(v);
	compute_count();
}

void EnvRCSection::setup_and_set_val(float target_, float coef_, float tol, float v)
{
	target = target_;
	coef = coef_;
	tolerance = tol;
	aim(v);
	compute_count();
}

template <bool MUL>
void EnvRCSection::render(float* buf, int32_t n)
{
	const int32_t m = (remaining < n) ? remaining : n;
	double off = offset;
	const double b = base;
	const double c = coef;
	for (int32_t i = 0; i < m; ++i) {
		const float v = float(off + b);
		if (MUL) {
			buf[i] *= v;
		} else {
			buf[i] = v;
		}
		off *= c;
	}
	remaining -= m;
	offset = float(off);
	// Past the count the last value is held, not recomputed from target.
	const float v = offset + base;
	for (int32_t i = m; i < n; ++i) {
		if (MUL) {
			buf[i] *= v;
		} else {
			buf[i] = v;
		}
	}
}

void EnvRCSection::process_block(float* dst, int32_t n) { render<false>(dst, n); }

void EnvRCSection::process_block_mul(float* buf, int32_t n) { render<true>(buf, n); }

void EnvRCSection::skip_block(int32_t n)
{
	if (remaining <= n) {
		remaining = 0;
		// Lands exactly on target, whatever the rounding of earlier steps.
		offset = target - base;
	} else if (coef == 1.0f) {
		remaining -= n;
	} else {
		// coef^n by repeated squaring, in float.
		float p = 1.0f;
		float x = coef;
		// For n = 5, binary 101, p collects coef and coef^4.
		for (int32_t e = n; e != 0; e >>= 1) {
			if ((e & 1) != 0) {
				p *= x;
			}
			x *= x;
		}
		offset *= p;
		remaining -= n;
	}
}

}  // namespace dsp
