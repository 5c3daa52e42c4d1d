#pragma once

#include "effect/disto/DistoDspInterface.h"

#include <cmath>

// "SmartE": the rational soft clip y = v(|v| + c) / (v^2 + (c - 1)|v| + 1).
// Odd, slope c at 0, through +-1 at v = +-1, tending to +-1; the alteration
// moves c from 2.1 down to -0.89 (quiet passages get inverted).
class DistoDspVell final : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}
	void do_process_block(float* dst, const float* src, long n) override
	{
		const float b = _bias;
		const float g = _pre_gain;
		for (long i = 0; i < n; ++i) {
			dst[i] = curve((src[i] + b) * g);
		}
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return curve((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float x) override { return curve(x); }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override { _c = 2.1f - 2.9899998f * a; }
	bool do_has_additional_parameter() const override { return true; }

	float get_c() const { return _c; }

private:
	inline float curve(float v) const
	{
		const float av = std::fabs(v);
		return v * (av + _c) / (v * v + (_c - 1.0f) * av + 1.0f);
	}

	float _bias = 0.0f;
	float _c = 0.0f;
	float _pre_gain = 1.0f;
};
