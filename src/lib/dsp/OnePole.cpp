/*
 * Runs two first-order filters side by side and designs one from its s-plane prototype. The design
 * rewrites the coefficients but not the filter memory, so a running filter carries on from its
 * last samples.
 */
#include "lib/dsp/OnePole.h"

#include "lib/dsp/FilterDesign.h"
#include "lib/dsp/SimdF4.h"

#include <cmath>

namespace dsp {

void OnePole::process_block_nd_pair(OnePole& f0, OnePole& f1, float* buf0, float* buf1, int32_t n)
{
	using simd::F4;
	const F4 b0v = F4::set(f0.b0, f1.b0);
	const F4 b1v = F4::set(f0.b1, f1.b1);
	const F4 a1v = F4::set(f0.a1, f1.a1);
	const F4 ad = F4::set1(ANTI_DENORMAL);
	F4 mx = F4::set(f0.mem_x, f1.mem_x);
	F4 my = F4::set(f0.mem_y, f1.mem_y);
	alignas(16) float t[4];
	for (int32_t i = 0; i < n; ++i) {
		// step_nd: b0 x + b1 x[n-1] - a1 y[n-1] + offset.
		const F4 x = F4::set(buf0[i], buf1[i]);
		// Same order of operations as step_nd; regrouping the terms could change the rounding and
		// break bit equality.
		my = ((b0v * x + b1v * mx) - a1v * my) + ad;
		mx = x;
		my.store_a(t);
		buf0[i] = t[0];
		buf1[i] = t[1];
	}
	f0.mem_x = mx.lane0();
	f1.mem_x = mx.lane1();
	f0.mem_y = my.lane0();
	f1.mem_y = my.lane1();
}

void OnePoleS::transform_s_to_z()
{
	// With freq at a quarter of sample_freq, k is 1, so 1/(1 + s) gives b0 = b1 = 0.5 and a1 = 0.
	const double k = 1.0 / std::tan(double(freq) * PI / double(sample_freq));
	const double d = double(A0) + double(A1) * k;
	b0 = float((double(B0) + double(B1) * k) / d);
	b1 = float((double(B0) - double(B1) * k) / d);
	a0 = 1.0f;
	a1 = float((double(A0) - double(A1) * k) / d);
}

}  // namespace dsp
