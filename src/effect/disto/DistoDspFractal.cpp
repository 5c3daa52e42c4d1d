/*
 * Uses the signal as the growth rate of a feedback map whose state carries over from sample to
 * sample, then high-passes the result. A new gain or bias reaches _offset only through
 * do_update().
 */
#include "effect/disto/DistoDspFractal.h"

#include "lib/dsp/Denormal.h"

#include <cmath>

DistoDspFractal::DistoDspFractal()
{
	// Made effective by the first do_set_sample_freq.
	_hpf.freq = 5.0f;
	_hpf.gain = 0.0f;
}

void DistoDspFractal::do_set_sample_freq(float fs)
{
	_hpf.sample_freq = fs;
	_hpf.transform_s_to_z();
	_hpf.make_low_shelf();
}

void DistoDspFractal::do_process_block(float* dst, const float* src, long n)
{
	for (long i = 0; i < n; ++i) {
		dst[i] = do_process_sample(src[i]);
	}
	_hpf.kill_denormal();
}

float DistoDspFractal::iterate(float r)
{
	// With r at most 4, a state within [0, 1] stays there, since s * (1 - s) peaks at 0.25.
	r = (r <= _max_val) ? r : _max_val;  // NaN -> max
	r = (_min_val <= r) ? r : _min_val;
	// Never rest at the fixed point 0.
	if (static_cast<double>(_state) < 0.000000001) {
		_state = static_cast<float>(static_cast<double>(_state) + 0.000000001);
	}
	float s = _state;
	for (int i = 0; i < _nbr_iter; ++i) {
		if (dsp::is_denormal(s)) {
			break;
		}
		s = r * s * (1.0f - s);
	}
	_state = s;
	return s;
}

float DistoDspFractal::do_process_sample(float x)
{
	const float s = iterate(x * _pre_gain + _offset);
	return _hpf.process_sample(s);
}

float DistoDspFractal::do_process_sample_tube(float x)
{
	// The rate is centred on 2 here, without _offset or _pre_gain.
	const float s = iterate(2.0f + x);
	const float y = _hpf.b0 * s + _hpf.b1 * _hpf.mem_x - (_hpf.a1 * _hpf.mem_y - dsp::ANTI_DENORMAL);
	_hpf.mem_x = s;
	_hpf.mem_y = y;
	return y;
}

void DistoDspFractal::do_set_additional_parameter(float a)
{
	// a = 0 gives 3 iterations, 0.5 gives 9 and 1 gives 15.
	const float v = 12.0f * a + 3.0f;
	// Truncated toward zero; keep the conversion defined for NaN or absurd values.
	_nbr_iter = (v >= 0.0f) ? ((v < 1e6f) ? static_cast<int>(v) : 1000000) : 0;
}

void DistoDspFractal::do_update()
{
	// Bias is scaled by the square root of the gain: gain 4 and bias 0.5 give 3.
	_offset = static_cast<float>(2.0 + std::sqrt(static_cast<double>(_pre_gain)) * static_cast<double>(_bias));
}
