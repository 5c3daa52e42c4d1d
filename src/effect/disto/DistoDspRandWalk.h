#pragma once

#include "effect/disto/DistType.h"
#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/Lfo.h"

#include <cstdint>

// "Random Walk": the shaped signal is averaged over intervals of random
// (log-normal) length and the output ramps linearly from average to average.
// No bias. Left and right objects draw the same interval lengths.
class DistoDspRandWalk : public DistoDspInterface {
public:
	typedef dsp::InterpFncFiniteAsym<-64, 64, DistType::FncTubeAtan> Table;

	DistoDspRandWalk() { Table::init_coef(); }

	void do_set_sample_freq(float fs) override
	{
		_sample_freq = fs;
		_mean_len = _sample_freq / _rate;
	}

	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}

	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return do_process_sample_tube(x * _pre_gain); }
	float do_process_sample_tube(float x) override;

	void do_clear_buffers() override
	{
		_sum = 0.0f;
		_out = 0.0f;
		_out_step = 0.0f;
		_count = 0;
		_len = 1;
	}

	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_additional_parameter(float a) override;
	bool do_has_additional_parameter() const override { return true; }

	float get_mean_len() const { return _mean_len; }
	int32_t get_len() const { return _len; }

private:
	float _sample_freq = 44100.0f;
	float _rate = 4000.0f;
	float _pre_gain = 1.0f;
	dsp::RandGaussian _rand;
	float _sum = 0.0f;
	float _out = 0.0f;
	float _out_step = 0.0f;
	float _mean_len = 11.025f;
	int32_t _count = 0;
	int32_t _len = 1;
};
