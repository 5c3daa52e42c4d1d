#pragma once

#include "lib/dsp/InterpFncPeriodic.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// Low-frequency oscillator with ten waveforms, advanced and read once per block.
class Lfo {
public:
	enum Shape {
		Shape_SINE = 0,
		Shape_TRIANGLE,
		Shape_SQUARE,
		Shape_RAMP_UP,
		Shape_COS_UP,
		Shape_RAMP_DOWN,
		Shape_COS_DOWN,
		Shape_RANDOM,
		Shape_BROWN_NOISE,
		Shape_RED_NOISE,

		Shape_NBR_ELT
	};
	static const char* const WF_TYPE_NAME_0[Shape_NBR_ELT];

	// sin(2πx) over one period.
	class SinFnc {
	public:
		double operator()(double x) const { return std::sin(2 * 3.141592653589793 * x); }
	};
	typedef InterpFncPeriodic<4, SinFnc> SinTable;

	Lfo();

	int32_t shape = Shape_SINE;
	float sample_freq = 44100.0f;
	double period = 0.5;  // seconds per cycle, or the noise corner's reciprocal
	double phase = 0.0;  // 0 <= phase < 16
	double phase_step;
	float held_rand = 0.0f;
	int32_t noise_cnt = 0;
	float noise_gain = 0.0f;
	int32_t seed = 1;
	float noise_1 = 0.0f;  // Brown Noise value
	float noise_2 = 0.0f;  // Red Noise value
	float noise_coef = 0.0f;

	void update_param();
	void tick(long n);
	float get_val() const;
	void clear_buffers();

private:
	float draw();
};

// Gaussian random source: polar method over a minimal-standard generator.
class RandGaussian {
public:
	RandGaussian() = default;
	virtual ~RandGaussian() = default;

	int32_t seed = 1;

	float gen_val();
};

}  // namespace dsp
