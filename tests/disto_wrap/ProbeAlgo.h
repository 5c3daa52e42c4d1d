/*
 * Both sample paths end in do_process_sample_tube: the plain path first adds the bias and applies
 * the pre-gain, while a caller of the tube path brings its own drive. Setters store what they
 * receive, so a test can read back what a wrapper forwarded. The static switches are shared by all
 * instances, so a test that changes one must put it back.
 */
#pragma once

// A distortion algorithm for wrapper tests: a fixed soft curve with a little
// memory (so that sample order matters), which counts the calls it gets.

#include "effect/disto/DistoDspInterface.h"

#include <cmath>

class ProbeAlgo final : public DistoDspInterface {
public:
	void do_set_sample_freq(float fs) override
	{
		_fs = fs;
		++_nbr_rate;
	}
	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return do_process_sample_tube((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float x) override
	{
		++_nbr_tube;
		// Input 1 then 0 gives 0.5 then 0.125; a NaN stays here until a clear.
		_mem = x * 0.5f + _mem * 0.25f;
		return _identity ? x : std::tanh(_mem + x);
	}
	void do_clear_buffers() override
	{
		_mem = 0.0f;
		++_nbr_clear;
	}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return _has_add; }
	void do_set_additional_parameter(float a) override
	{
		_add = a;
		++_nbr_add;
	}
	bool do_has_additional_parameter() const override { return _has_add; }
	void do_update() override { ++_nbr_update; }

	static bool _identity;
	static bool _has_add;
	float _fs = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _add = 0.0f;
	float _mem = 0.0f;
	int _nbr_rate = 0;
	int _nbr_tube = 0;
	int _nbr_clear = 0;
	int _nbr_add = 0;
	int _nbr_update = 0;
};
