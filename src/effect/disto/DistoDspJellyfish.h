#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/dsp/EnvFollowerRms.h"

// "Jellyfish": a fast RMS follower of the input and a slow one of its
// soft-limited magnitude define a level band; every sample whose magnitude
// lies inside the band is mirrored within it, sign kept.
class DistoDspJellyfish : public DistoDspInterface {
public:
	DistoDspJellyfish();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override;
	void do_process_block(float* buf, long n) override;
	float do_process_sample(float x) override
	{
		return do_process_sample_tube((x + _bias) * _pre_gain);
	}
	float do_process_sample_tube(float x) override;
	void do_clear_buffers() override;
	void do_set_pre_gain(float g) override;
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override;
	bool do_has_additional_parameter() const override { return true; }

	void update_time_ratio();
	void process_block_tube_inplace(float* buf, long n);

	float get_time_ratio() const { return _time_ratio; }
	dsp::EnvFollowerRms& use_env_fast() { return _env_fast; }
	dsp::EnvFollowerRms& use_env_slow() { return _env_slow; }

private:
	dsp::EnvFollowerRms _env_fast;
	dsp::EnvFollowerRms _env_slow;
	float _base_time = 0.005f;
	float _time_ratio = 10.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
};
