#pragma once

#include "effect/disto/DistoDspInterface.h"

// "Accumulator": integrates the input's sample-to-sample differences and, once
// the sum has reached a rail (+1 or -1), scales the steps of one direction so
// that it drifts back towards the other rail. No bias; ignores the rate.
class DistoDspAccum : public DistoDspInterface {
public:
	static constexpr float _max_diff_gain = 0.9f;  // scale at alteration 0
	static constexpr float _min_diff_gain = -0.5f;  // scale at alteration 1

	void do_set_sample_freq(float) override {}

	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}

	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }

	float do_process_sample(float x) override { return do_process_sample_tube(x * _pre_gain); }

	float do_process_sample_tube(float x) override
	{
		if (_state >= 1.0f) {
			_damp_fall_flag = false;
		} else if (_state <= -1.0f) {
			_damp_fall_flag = true;
		}
		float d = x - _prev_input;
		_prev_input = x;
		if ((_damp_fall_flag && d < 0) || (!_damp_fall_flag && d > 0)) {
			d *= _diff_gain;
		}
		_state += d;
		return _state;
	}

	void do_clear_buffers() override
	{
		_state = 0.0f;
		_prev_input = 0.0f;
		_damp_fall_flag = true;
	}

	void do_set_pre_gain(float g) override { _pre_gain = g; }

	void do_set_additional_parameter(float a) override
	{
		_diff_gain = _max_diff_gain - (_max_diff_gain - _min_diff_gain) * a;
	}

	bool do_has_additional_parameter() const override { return true; }

private:
	float _pre_gain = 1.0f;
	float _state = 0.0f;
	float _prev_input = 0.0f;
	bool _damp_fall_flag = true;
	float _diff_gain = 0.0f;
};
