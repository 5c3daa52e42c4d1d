/*
 * Applies a piecewise-linear curve to each driven sample, then looks the result up in a tanh
 * table. The alteration setter derives all the breakpoints and slopes together, and the sample
 * path only compares against them. No state passes from one sample to the next.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/DistoTanhCommon.h"
#include "effect/disto/InterpFncFinite.h"

#include <cmath>

// "Hole": silences a dead band just above zero, climbs steeply out of it and
// continues with slope 1, then saturates through tanh.
class DistoDspHole final : public DistoDspInterface {
public:
	struct WaveshaperFnc {
		double operator()(double x) const { return std::tanh(x); }
	};
	typedef dsp::InterpFncFiniteAsym<-8, 8, WaveshaperFnc> Table;

	DistoDspHole() { Table::init_coef(); }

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
		// After the alteration is set, the offset is -0.01, so the dead band starts at v = 0.01.
		const float u = v + _offset;
		float y;
		if (u > _ramp_top) {
			y = u + _upper_shift;
		} else if (u > _top) {
			y = (u - _top) * _slope;
		} else if (u > 0.0f) {
			y = 0.0f;
		} else {
			// Zero, negative values and NaN skip the band and go straight to the table.
			y = u;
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
		_offset = -_width;
		const float one_minus = 1.0f - a;
		_top = (one_minus <= 0.5f) ? one_minus : 0.5f;
		_ramp_top = _top + _width;
		// With a = 0.3, the ramp runs from 0.5 to 0.51 with slope 30 and reaches 0.3. The upper
		// shift is then -0.21, so the last segment also gives 0.3 at 0.51 and the curve has no
		// jump.
		const float s = (a <= 0.5f) ? a : 0.5f;
		_slope = s / _width;
		_upper_shift = s - (_top + _width);
	}
	bool do_has_additional_parameter() const override { return true; }

	void process_block_tube_inplace(float* buf, long n)
	{
		for (long i = 0; i < n; ++i) {
			buf[i] = do_process_sample_tube(buf[i]);
		}
	}

private:
	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _top = 0.5f;
	float _ramp_top = 0.51f;
	float _upper_shift = -0.51f;
	float _width = 0.01f;
	float _slope = 0.0f;
	float _offset = 0.25f;
};
