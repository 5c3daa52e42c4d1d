/*
 * Splits each driven sample into a signed power of two and a mantissa fraction, reshapes the
 * fraction and multiplies the two back before the tanh table. No sample depends on an earlier one.
 * The alteration picks one of two curves, which meet at the identity around 0.5.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoFastMath.h"
#include "effect/disto/DistoTanhCommon.h"
#include "effect/disto/InterpFncFinite.h"

#include <cmath>
#include <cstdint>

// "Chastity Belt": bends the mantissa of the driven sample inside its octave
// (working on the float's bit pattern), then saturates through tanh.
class DistoDspChastityBelt final : public DistoDspInterface {
public:
	struct WaveshaperFnc {
		double operator()(double x) const { return std::tanh(x); }
	};
	typedef dsp::InterpFncFiniteAsym<-8, 8, WaveshaperFnc> Table;

	DistoDspChastityBelt() { Table::init_coef(); }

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
	float do_process_sample_tube(float v) override
	{
		const uint32_t b = DistoFastMath::float_bits(v);
		const uint32_t m = b & 0x007FFFFFu;
		// Sign and exponent alone, so 1.75 gives 1 and -3 gives -2. Zero and denormals give 0,
		// which makes y zero as well.
		const float e = DistoFastMath::bits_float(b & 0xFF800000u);
		float y;
		if (_alteration < 0.5f) {
			// Linear in the mantissa: _k = -1 reverses its slope (1.5 becomes 0.5), and _k = 0
			// flattens each octave to its power of two.
			y = (static_cast<float>(m) * 1.1920929e-7f * _k + 1.0f) * e;
		} else {
			// Maps the mantissa to [-1, 1). The cubic below gives 1 at d = -1 and tends to 2 at d
			// = 1 for any _k, so neighbouring octaves still join. With _k = 2, 1.25 has d = -0.5
			// and becomes 2.
			const float d = static_cast<float>(static_cast<int32_t>(m) - 4194304) * 2.3841858e-7f;
			y = ((d * d * _k + 0.5f - _k) * d + 1.5f) * e;
		}
		return Table::process_sample(y);
	}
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

	// Bare curve over a block, in place; a convenience for tests and tools.
	void process_block_tube_inplace(float* buf, long n)
	{
		for (long i = 0; i < n; ++i) {
			buf[i] = do_process_sample_tube(buf[i]);
		}
	}

	float get_k() const { return _k; }

private:
	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _k = 0.0f;
};
