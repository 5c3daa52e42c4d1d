#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/dsp/LimiterRms1p.h"

#include <cmath>

// "Porridge": the driven signal through a fast one-pole RMS limiter that
// pulls any sample whose running mean square exceeds 0.09 down to an RMS of
// 0.3. The alteration shortens the analysis time from 2 ms to 0.1 ms; the
// bias counts less the harder the drive.
//
// Control changes are applied at the start of the next sample or block call
// (never in the tube path, which keeps the constructor's analysis time).
class DistoDspLimiter final : public DistoDspInterface {
public:
	DistoDspLimiter();

	void do_set_sample_freq(float fs) override;
	void do_process_block(float* dst, const float* src, long n) override;
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override
	{
		if (_update_flag) {
			update();
		}
		return limit((x + _bias_used) * _drive_used);
	}
	float do_process_sample_tube(float x) override { return limit(x); }
	void do_clear_buffers() override { _limiter.clear_buffers(); }
	void do_set_pre_gain(float g) override
	{
		_pre_gain = g;
		_update_flag = true;
	}
	void do_set_bias(float b) override
	{
		_bias = b;
		_update_flag = true;
	}
	bool do_has_bias() const override { return true; }
	void do_set_additional_parameter(float a) override
	{
		_alteration = a;
		_update_flag = true;
	}
	bool do_has_additional_parameter() const override { return true; }

	float get_bias_used() const { return _bias_used; }
	float get_analysis_time() const;

private:
	void update();
	void apply_analysis_time();

	inline float limit(float v)
	{
		const double ms = _limiter.detector.process_sample_no_sqrt(v);
		if (ms > static_cast<double>(_limiter.threshold)) {
			return static_cast<float>(static_cast<double>(v * _limiter.level) / std::sqrt(ms));
		}
		return v;
	}

	float _bias = 0.0f;
	float _pre_gain = 1.0f;
	float _alteration = 0.0f;
	bool _update_flag = true;
	float _bias_used = 0.0f;
	float _drive_used = 1.0f;
	float _sample_freq = 44100.0f;
	float _analysis_time = 0.0005f;  // as asked for; see apply_analysis_time()
	dsp::LimiterRms1p _limiter;
};
