#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/dsp/EnvFollowerRms.h"

// "Attractor": quiet input is followed, loud input pulls the state towards
// the attractor point of its sign; an input beyond the threshold sets the
// state swinging between the two rails (+-threshold) at a speed limited by
// the followed RMS level, until the input exceeds the state again.
class DistoDspAttract : public DistoDspInterface {
public:
	DistoDspAttract();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override;
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override;
	float do_process_sample_tube(float x) override;
	void do_clear_buffers() override;
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override;
	bool do_has_additional_parameter() const override { return true; }

	bool is_swinging() const { return _swing_flag; }
	const dsp::EnvFollowerRms& use_env() const { return _env; }

private:
	float run(float level_in, float u);

	float _sample_freq = 44100.0f;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
	float _attractor[2] = {1.0f, -1.0f};
	float _threshold = 2.0f;
	bool _swing_flag = false;
	float _direction = 1.0f;
	float _speed = 0.0f;
	float _rate_scale = 1.0f;
	float _state = 0.0f;
	dsp::EnvFollowerRms _env;
};
