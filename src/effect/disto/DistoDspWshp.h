#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/dsp/SimdF4.h"

#include <cmath>

// Plain table waveshaper: y = F((x + b/sqrt(g)) * g), i.e. the bias enters as
// b*sqrt(g) after the drive. F is a dsp::InterpFncFinite table. The effective
// bias is cached so that the square root stays out of the sample loop.
template <class F>
class DistoDspWshp : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}

	// Four samples at a time through the table's lane form, the rest one by one: the same
	// F((x + e) * g) on every sample.
	void do_process_block(float* dst, const float* src, long n) override
	{
		typedef dsp::simd::F4 F4;
		const float e = _eff_bias;
		const float g = _pre_gain;
		const F4 ev = F4::set1(e);
		const F4 gv = F4::set1(g);
		long i = 0;
		for (; i + 4 <= n; i += 4) {
			F::template process_lanes<4>((F4::load(src + i) + ev) * gv).store(dst + i);
		}
		for (; i < n; ++i) {
			dst[i] = F::process_sample((src[i] + e) * g);
		}
	}

	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }

	float do_process_sample(float x) override
	{
		return F::process_sample((x + _eff_bias) * _pre_gain);
	}

	float do_process_sample_tube(float x) override { return F::process_sample(x); }

	void do_clear_buffers() override {}

	void do_set_pre_gain(float g) override
	{
		if (g != _pre_gain) {
			_update_flag = true;
		}
		_pre_gain = g;
	}

	void do_set_bias(float b) override
	{
		if (b != _bias) {
			_update_flag = true;
		}
		_bias = b;
	}

	bool do_has_bias() const override { return true; }

	void do_update() override
	{
		if (_update_flag) {
			_eff_bias = static_cast<float>(
				static_cast<double>(_bias) * (1.0 / std::sqrt(static_cast<double>(_pre_gain))));
			_update_flag = false;
		}
	}

	// Test access to the derived state.
	float get_effective_bias() const { return _eff_bias; }
	float get_pre_gain() const { return _pre_gain; }
	bool is_update_pending() const { return _update_flag; }

private:
	F _table;
	float _bias = 0.0f;
	bool _update_flag = true;
	float _eff_bias = 0.0f;
	float _pre_gain = 1.0f;
};
