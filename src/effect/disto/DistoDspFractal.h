#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/dsp/Shelf.h"

// "Fractal": the logistic map s <- r*s*(1 - s), iterated a few times per
// sample with a growth rate r = 2 + sqrt(g)*b + g*x set by the signal, then
// a 5 Hz high-pass to remove the map's DC.
class DistoDspFractal : public DistoDspInterface {
public:
	static constexpr float _min_val = 0.1f;
	static constexpr float _max_val = 4.0f;
	static constexpr float _init_val = 0.5f;

	DistoDspFractal();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override;
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override;
	float do_process_sample_tube(float x) override;
	void do_clear_buffers() override { _state = _init_val; }
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override;
	bool do_has_additional_parameter() const override { return true; }
	void do_update() override;

	int get_nbr_iter() const { return _nbr_iter; }
	float get_state() const { return _state; }
	const dsp::Shelf& use_hpf() const { return _hpf; }

private:
	float iterate(float r);

	dsp::Shelf _hpf;
	int _nbr_iter = 10;
	float _state = 0.0f;
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
	float _offset = 2.0f;
};
