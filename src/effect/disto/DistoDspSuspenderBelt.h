#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoFastMath.h"
#include "effect/disto/DistoTanhCommon.h"
#include "effect/disto/InterpFncFinite.h"

#include <cmath>
#include <cstdint>

// "Suspender Belt": tanh, then a coarse signed square root made by halving
// the float's exponent field (piecewise linear inside each octave).
//
// The alteration is stored (with the Chastity Belt's coefficient) but our
// design leaves the curve independent of it: the type's level compensation
// has no alteration axis, so any effect here would go uncompensated.
class DistoDspSuspenderBelt final : public DistoDspInterface {
public:
	struct WaveshaperFnc {
		double operator()(double x) const { return std::tanh(x); }
	};
	typedef dsp::InterpFncFiniteAsym<-8, 8, WaveshaperFnc> Table;

	DistoDspSuspenderBelt() { Table::init_coef(); }

	void do_set_sample_freq(float fs) override { _sample_freq = fs; }
	void do_process_block(float* dst, const float* src, long n) override
	{
		disto_tanh_common_block(*this, dst, src, n, _pre_gain, _bias);
	}
	void do_process_block(float* buf, long n) override
	{
		disto_tanh_common_block(*this, buf, buf, n, _pre_gain, _bias);
	}
	float do_process_sample(float x) override { return do_process_sample_tube((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float v) override { return shape(Table::process_sample(v)); }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		_alteration = a;
		_k = (a < 0.5f) ? 4.0f * a - 1.0f : 4.0f * a - 2.0f;
	}
	bool do_has_additional_parameter() const override { return true; }

	void process_block_tube_inplace(float* buf, long n)
	{
		for (long i = 0; i < n; ++i) {
			buf[i] = do_process_sample_tube(buf[i]);
		}
	}

	// The exponent-halving step alone, applied to a table output y.
	static inline float shape(float y)
	{
		const uint32_t b = DistoFastMath::float_bits(y);
		const uint32_t e = b & 0x7F800000u;
		if (e <= 0x00800000u) {
			return 0.0f;
		}
		return DistoFastMath::bits_float((e >> 1) + (b - e) + 0x1FC00000u);
	}

private:
	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _k = 0.0f;
};
