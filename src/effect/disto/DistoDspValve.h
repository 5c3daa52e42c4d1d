/*
 * Bends the biased, driven signal through one shared tanh table, with the positive half scaled by
 * a limit. The gain and alteration setters only store their values; do_update() turns them into
 * the limit and its reciprocal, so a change is not heard in full until that call. The sample,
 * block and tube paths all end in curve(), the tube path without bias or gain.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/WsInterFtor.h"

#include <cmath>

// "Valve": tanh on the negative half; on the positive half a tanh stretched
// to saturate at L, which the drive and the alteration set.
class DistoDspValve final : public DistoDspInterface {
public:
	typedef dsp::InterpFncFiniteAsym<-8, 8, dsp::WsInterFtorTanh> Table;

	DistoDspValve() { Table::init_coef(); }

	void do_set_sample_freq(float) override {}
	void do_process_block(float* dst, const float* src, long n) override
	{
		if (n < 1) {
			return;
		}
		const float b = _bias;
		const float g = _pre_gain;
		for (long i = 0; i < n; ++i) {
			dst[i] = curve((src[i] + b) * g);
		}
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return curve((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float v) override { return curve(v); }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override { _alteration = a; }
	bool do_has_additional_parameter() const override { return true; }
	void do_update() override
	{
		const float g = _pre_gain;
		const float m = (g >= 2.0f) ? 2.0f * g : 4.0f;
		const double ln_10000 = 9.210340371976184;
		const float lg = static_cast<float>(
			std::log(1.0 + static_cast<double>(_alteration) * (std::exp(ln_10000) - 1.0)) / ln_10000);
		// Alteration 0 gives m and alteration 1 gives 1, with most of the fall early: at g = 1,
		// alteration 0.5 makes lg about 0.925 and the limit about 1.23.
		const float l0 = m - (m - 1.0f) * lg;
		const float lim = 0.01f * g;
		// The floor at a hundredth of the drive also takes over when l0 is NaN.
		_limit = (lim > l0 || std::isnan(l0)) ? lim : l0;
		_inv_limit = 1.0f / _limit;
	}

	float get_limit() const { return _limit; }

private:
	inline float curve(float v) const
	{
		if (v < 0.0f) {
			return Table::process_sample(v);
		}
		// Dividing the input and multiplying the output by the same limit keeps the slope at zero,
		// so both halves join without a kink.
		return _limit * Table::process_sample(v * _inv_limit);
	}

	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _limit = 800.0f;
	float _inv_limit = 0.00125f;
};
