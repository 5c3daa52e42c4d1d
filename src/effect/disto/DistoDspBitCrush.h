/*
 * Quantises each sample independently of its neighbours, so only the settings persist between
 * calls and there is nothing to clear.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"

#include <cmath>

// "Bitcrush": rounds the driven signal to a grid of step 1/q (halves up) and
// clips it to [-1, 1]; the alteration moves the step from 2^-24 to 1.
class DistoDspBitCrush final : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}
	void do_process_block(float* dst, const float* src, long n) override
	{
		const float b = _bias;
		const float g = _pre_gain;
		for (long i = 0; i < n; ++i) {
			dst[i] = quantise((src[i] + b) * g);
		}
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return quantise((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float x) override { return quantise(x); }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		// Exponent of two for _q, falling fastest near a = 0: a = 0 gives 24, a = 0.5 about 0.92,
		// a = 1 gives 0.
		const float e = 24.0f - (25.0f - 1.0416666f / (a + 0.041666668f));
		_q = std::exp(static_cast<double>(e) * 0.6931471805599453);
		_inv_q = 1.0 / _q;
	}
	bool do_has_additional_parameter() const override { return true; }

	double get_q() const { return _q; }

private:
	inline float quantise(float v) const
	{
		// Computed in double because a float near 2^24 cannot hold the added 0.5. With _q = 4, 0.3
		// becomes floor(1.7) / 4 = 0.25.
		float y = static_cast<float>(std::floor(static_cast<double>(v) * _q + 0.5) * _inv_q);
		if (y > 1.0f) {
			y = 1.0f;
		} else if (y < -1.0f) {
			y = -1.0f;
		}
		return y;
	}

	double _q = 1.0;
	double _inv_q = 1.0;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
};
