// RmsDetector::process_sample_no_sqrt on four detectors at once, in two double vectors: lane
// k runs detector k's recursion with exactly its scalar step, so that independent detectors
// (channels, inputs and outputs) advance together.
#pragma once

#include "lib/dsp/RmsDetector.h"
#include "lib/dsp/SimdF4.h"

namespace dsp {

struct RmsDetectorLanes {
	typedef simd::F4 F4;
	typedef simd::D2 D2;

	D2 b[2];
	D2 a[2];
	D2 prev[2];
	D2 mean[2];

	void load(RmsDetector* const* d)
	{
		for (int h = 0; h < 2; ++h) {
			const RmsDetector& x = *d[2 * h];
			const RmsDetector& y = *d[2 * h + 1];
			b[h] = D2::set(double(x.b), double(y.b));
			a[h] = D2::set(double(x.a), double(y.a));
			prev[h] = D2::set(x.prev_x2, y.prev_x2);
			mean[h] = D2::set(x.mean_sq, y.mean_sq);
		}
	}
	void store(RmsDetector* const* d, unsigned mask) const
	{
		for (int k = 0; k < 4; ++k) {
			if ((mask >> k) & 1u) {
				const int h = k >> 1;
				d[k]->prev_x2 = (k & 1) ? prev[h].lane1() : prev[h].lane0();
				d[k]->mean_sq = (k & 1) ? mean[h].lane1() : mean[h].lane0();
			}
		}
	}
	// One step on the four inputs; returns the four new mean squares, narrowed to floats.
	DSP_FORCE_INLINE F4 step(F4 x)
	{
		F4 r[2];
		for (int h = 0; h < 2; ++h) {
			const D2 xd = D2::from_f4_lo((h == 0) ? x : F4(_mm_movehl_ps(x.v, x.v)));
			const D2 x2 = xd * xd;
			const D2 y = b[h] * (x2 + prev[h]) - a[h] * mean[h];
			prev[h] = x2;
			mean[h] = y;
			r[h] = y.to_f4();
		}
		return _mm_movelh_ps(r[0].v, r[1].v);
	}
};

}  // namespace dsp
