/*
 * Holds one channel's shaping curve, envelopes and Lorenz point. Both sample entries and the block
 * calls run through do_process_sample_tube(), which moves that state on by one sample, so samples
 * must arrive in order and once each.
 */
#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "effect/disto/InterpFncFinite.h"
#include "lib/dsp/EnvFollowerBase.h"
#include "lib/dsp/WsInterFtor.h"

#include <cstdint>

// "Zippy": an asymmetric shaping curve plus a free-running Lorenz attractor
// whose centred z coordinate is mixed in at the shaped signal's level, and
// less where the shaped signal is steep.
class DistoDspZippy : public DistoDspInterface {
public:
	typedef dsp::InterpFncFiniteAsym<-4, 4, dsp::WsInterFtorAsym1> Table;

	DistoDspZippy();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override;
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override
	{
		return do_process_sample_tube((x + _bias) * _pre_gain);
	}
	float do_process_sample_tube(float x) override;
	void do_clear_buffers() override;
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override;
	bool do_has_additional_parameter() const override { return true; }

	int32_t get_nbr_steps() const { return _nbr_steps; }
	float get_lorenz_step() const { return _lorenz_step; }
	float get_lorenz_z() const { return _lorenz_z; }

private:
	// Needed after a change of sample rate or alteration, since the sub-step size, their count and
	// the slope scale are all derived here.
	void udpate_internal_var();

	float _sample_freq = 44100.0f;
	float _pre_gain = 1.0f;
	float _bias = 0.0f;
	float _alteration = 0.0f;
	float _prev_shaped = 0.0f;
	float _lorenz_x = 2.0f;
	float _lorenz_y = 5.0f;
	float _lorenz_z = 20.0f;
	// Multiplied by _nbr_steps this is the Lorenz time per sample, so the two must change
	// together.
	float _lorenz_step = 0.01f;
	float _slope_scale = 44100.0f;
	int32_t _nbr_steps = 1;
	// _env_slope lowers the added signal on steep passages, while _env_level makes it follow the
	// shaped signal's loudness.
	dsp::EnvFollowerPeakAR _env_slope;
	dsp::EnvFollowerPeakAR _env_level;
};
