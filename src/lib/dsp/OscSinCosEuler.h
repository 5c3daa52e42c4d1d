#pragma once

#include <cmath>

namespace dsp {

// Quadrature oscillator: a unit phasor rotated by a fixed angle per sample.
// Owners advance it with step() and renormalise it once per block.
class OscSinCosEulerBase {
public:
	OscSinCosEulerBase() = default;
	virtual ~OscSinCosEulerBase() = default;

	float cos_v = 1.0f;  // phasor, cosine part
	float sin_v = 0.0f;  // phasor, sine part
	float step_cos = 1.0f;  // cos ω, the rotation per sample
	float step_sin = 0.0f;  // sin ω

	float get_cos() const { return cos_v; }
	float get_sin() const { return sin_v; }

	inline void step()
	{
		const float c = cos_v * step_cos - sin_v * step_sin;
		const float s = cos_v * step_sin + sin_v * step_cos;
		cos_v = c;
		sin_v = s;
	}

	// Holds the amplitude at 1 against rounding drift.
	inline void normalize()
	{
		const float len = std::sqrt(cos_v * cos_v + sin_v * sin_v);
		cos_v = cos_v / len;
		sin_v = sin_v / len;
	}
};

class OscSinCosEuler : public OscSinCosEulerBase {
public:
	OscSinCosEuler() { update_step(); }

	float sample_freq = 44100.0f;
	float freq = 0.0f;  // Hz, any sign

	// The phasor is not touched: a change keeps the phase continuous.
	void set_sample_freq(float fs)
	{
		sample_freq = fs;
		update_step();
	}
	void set_freq(float f)
	{
		freq = f;
		update_step();
	}
	void update_step()
	{
		const double w = double(freq) * 6.283185307179586 / double(sample_freq);
		step_cos = float(std::cos(w));
		step_sin = float(std::sin(w));
	}
};

}  // namespace dsp
