#pragma once

#include "lib/dsp/Filter2p.h"
#include "lib/dsp/OscSinCosEuler.h"
#include "lib/dsp/Resampler2x.h"

// One single-sideband frequency shifter: a high-pass, a 90-degree network
// splitting the signal into two components in quadrature, and a rotating
// phasor that mixes them so that every component moves by the oscillator's
// frequency (up for a positive one, down for a negative one). The high-pass
// sits at the amount by which the shifter moves the signal down, never below
// 20 Hz, so that nothing is shifted below 0 Hz.
class FreqShifter {
public:
	FreqShifter();
	virtual ~FreqShifter() = default;

	// One sample through high-pass, network and mix; advances the phasor.
	inline float process_sample(float u)
	{
		dsp::Biquad& f = _hp;
		const int q = f.phase;
		const int o = 1 - q;
		const float h = ((f.b0 * u + dsp::ANTI_DENORMAL) + (f.b1 * f.mem_x[q] + f.b2 * f.mem_x[o]))
		                - (f.a1 * f.mem_y[q] + f.a2 * f.mem_y[o]);
		f.mem_x[o] = u;
		f.mem_y[o] = h;
		f.phase = o;

		float b;
		float a;
		_net.process_sample(b, a, h);

		const float c = get_cos();
		const float s = get_sin();
		const float w = a * c + b * s;
		const float cs = get_step_cos();
		const float sn = get_step_sin();
		set_phasor(c * cs - s * sn, c * sn + s * cs);
		return w;
	}

	// Oscillator at f Hz (phasor angle kept, length brought back to 1) and
	// the high-pass at max(-f, 20 Hz).
	void set_shift(float f);
	void set_sample_freq(float fs);
	// Brings the phasor back to unit length; its angle stays.
	void normalize_phasor();
	// Flushes subnormal values from the recursive output memories.
	void kill_denormal();
	// Silences the high-pass and network memories and restarts the phasor at
	// angle 0; coefficients, shift and rate stay.
	void clear_buffers();

	float get_cos() const { return _osc.cos_v; }
	float get_sin() const { return _osc.sin_v; }
	float get_step_cos() const { return _osc.step_cos; }
	float get_step_sin() const { return _osc.step_sin; }
	void set_phasor(float c, float s)
	{
		_osc.cos_v = c;
		_osc.sin_v = s;
	}

	dsp::OscSinCosEuler _osc;
	dsp::Filter2p _hp;
	dsp::Phase90Iir<8> _net;
};
