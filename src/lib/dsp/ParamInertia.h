#pragma once

namespace dsp {

// Linear ramp that moves a control value to a new target over a fixed time.
// A ramp is in progress exactly when step is non-zero.
class ParamInertia {
public:
	float inertia_time = 0.1f;  // seconds of a full ramp; 0 jumps
	float sample_freq = 44100.0f;
	float ramp_start = 0.0f;
	float target = 0.0f;
	double current = 0.0;
	double step = 0.0;

	void set_val(float v)
	{
		if (inertia_time == 0.0f) {
			ramp_start = v;
			target = v;
			current = v;
			step = 0.0;
		} else {
			ramp_start = float(current);
			target = v;
			step = (v - ramp_start) / (sample_freq * inertia_time);
		}
	}

	// Advances the ramp by n samples; it ends exactly on its target.
	void tick(long n)
	{
		if (step == 0.0) {
			return;
		}
		current += double(n) * step;
		if ((current - target) * step >= 0.0) {
			current = target;
			step = 0.0;
			ramp_start = target;
		}
	}

	// Keeps the ramp's remaining duration in seconds.
	void set_sample_freq(float fs)
	{
		step *= sample_freq / fs;
		sample_freq = fs;
	}

	float get_val() const { return float(current); }
};

}  // namespace dsp
