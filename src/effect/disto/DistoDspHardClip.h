/*
 * Shapes a driven signal sample by sample, sending only what exceeds magnitude 1 through the
 * static function of F. The setters take effect at once, and the block and single-sample paths all
 * end in clip(). No signal history is kept, so clearing has nothing to do.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"

#include <cmath>

// Passes |v| <= 1 unchanged; beyond, s*(1 + F((|v| - 1)*k)) with the knee
// slope k = 0.7 - 1.4*a set by the alteration: rising, flat (a = 0.5) or
// folding back. The bias is used at a quarter of its value.
template <class F>
class DistoDspHardClip : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}

	void do_process_block(float* dst, const float* src, long n) override
	{
		// The first sample is handled before the loop, so an empty block must leave here.
		if (n < 1) {
			return;
		}
		const float qb = _quarter_bias;
		const float g = _pre_gain;
		const float k = _knee_slope;
		dst[0] = clip((src[0] + qb) * g, k);
		long i = 1;
		// The loop works in pairs and needs an even remainder: n = 5 leaves samples 1 to 4, n = 4
		// leaves 2 and 3.
		if ((n & 1) == 0) {
			dst[1] = clip((src[1] + qb) * g, k);
			i = 2;
		}
		for (; i < n; i += 2) {
			const float y0 = clip((src[i] + qb) * g, k);
			const float y1 = clip((src[i + 1] + qb) * g, k);
			dst[i] = y0;
			dst[i + 1] = y1;
		}
	}

	void do_process_block(float* buf, long n) override
	{
		if (n < 1) {
			return;
		}
		const float qb = _quarter_bias;
		const float g = _pre_gain;
		const float k = _knee_slope;
		buf[0] = clip((buf[0] + qb) * g, k);
		long i = 1;
		if ((n & 1) == 0) {
			buf[1] = clip((buf[1] + qb) * g, k);
			i = 2;
		}
		for (; i < n; i += 2) {
			buf[i] = clip((buf[i] + qb) * g, k);
			buf[i + 1] = clip((buf[i + 1] + qb) * g, k);
		}
	}

	float do_process_sample(float x) override
	{
		return clip((x + _quarter_bias) * _pre_gain, _knee_slope);
	}

	float do_process_sample_tube(float x) override { return clip(x, _knee_slope); }

	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _quarter_bias = b * 0.25f; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override { _knee_slope = 0.7f - 1.4f * a; }
	bool do_has_additional_parameter() const override { return true; }

	static inline float clip(float v, float k)
	{
		const float av = std::fabs(v);
		if (!(av > 1.0f)) {  // a NaN passes too
			return v;
		}
		const float s = (v > 0) ? 1.0f : -1.0f;
		// Only the excess is scaled: v = -3 with k = 0.7 gives u = 1.4 and the result -(1 +
		// F(1.4)).
		const float u = (av - 1.0f) * k;
		return s * (1.0f + F::process_sample(u));
	}

private:
	float _quarter_bias = 0.0f;
	float _knee_slope = 0.0f;
	float _pre_gain = 1.0f;
	F _table;
};
