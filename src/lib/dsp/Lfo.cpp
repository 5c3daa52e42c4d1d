/*
 * Generates slow modulation values: tick moves the state on by a number of samples and get_val
 * reads it without changing it. Periodic shapes are computed from a phase in [0, 16), the noise
 * shapes from two cascaded one-pole smoothers fed by draw. update_param has to follow a change of
 * shape, period or sample_freq, since tick relies on the values it derives.
 */
#include "lib/dsp/Lfo.h"

namespace dsp {

const char* const Lfo::WF_TYPE_NAME_0[Shape_NBR_ELT] = {
	"Sine", "Triangle", "Square", "Ramp Up", "Cos Up", "Ramp Down", "Cos Down", "Random", "Brown Noise", "Red Noise"};

Lfo::Lfo()
{
	SinTable::init_coef();
	update_param();
}

void Lfo::update_param()
{
	phase_step = 16.0 / (double(sample_freq) * period);
	if (shape == Shape_BROWN_NOISE || shape == Shape_RED_NOISE) {
		// The noise runs at one step per 256 samples, about 172 Hz at 44100 Hz, so its corner is
		// capped below half of that rate.
		const float r = sample_freq / 256;
		float f = float(1.0 / period);
		const float f_max = 0.4375f * r;
		if (f > f_max) {
			f = f_max;
		}
		// Solves the one-pole smoother for half power at f; the gain then grows as the corner
		// falls, to offset the narrower band.
		const double c = 2.0 - std::cos(2 * 3.141592653589793 * double(f) / double(r));
		noise_coef = float(std::sqrt(c * c - 1.0) + 1.0 - c);
		noise_gain = std::sqrt(r / (2 * f));
	}
}

float Lfo::draw()
{
	const uint32_t s = uint32_t(seed) * 1103515245u + 12345u;
	seed = int32_t(s & 0x7fffffffu);
	// Maps the 31-bit state to -1..1; seed 1 becomes 1103527590 and gives about 0.028.
	return float(double(seed - (1 << 30)) * (1.0 / 1073741824.0));
}

void Lfo::tick(long n)
{
	if (shape == Shape_BROWN_NOISE || shape == Shape_RED_NOISE) {
		// The remainder carries over: with blocks of 100, the third reaches 300, runs one step and
		// leaves 44.
		noise_cnt += int32_t(n);
		while (noise_cnt >= 256) {
			noise_cnt -= 256;
			const float v = draw();
			noise_1 += (v * noise_gain - noise_1) * noise_coef;
			noise_2 += (noise_1 - noise_2) * noise_coef;
		}
	} else if (shape == Shape_RANDOM) {
		phase += double(n) * phase_step;
		if (phase >= 16.0) {
			phase = std::fmod(phase, 16.0);
			held_rand = draw();
		}
	} else {
		phase = std::fmod(phase + double(n) * phase_step, 16.0);
	}
}

float Lfo::get_val() const
{
	const double p = phase;
	switch (shape) {
	case Shape_SINE:
		return SinTable::get_val(p);
	case Shape_TRIANGLE:
		// Starts at 1, falls to -1 at p = 8 and climbs back.
		return float(std::fabs(p / 4 - 2) - 1);
	case Shape_SQUARE:
		return (p < 8) ? 1.0f : -1.0f;
	case Shape_RAMP_UP:
		return float(p / 8 - 1);
	case Shape_COS_UP:
		// Half a sine period, from position 12 (-1) to 20 (+1); the table wraps positions past 16.
		return SinTable::get_val(p / 2 + 12);
	case Shape_RAMP_DOWN:
		return float(1 - p / 8);
	case Shape_COS_DOWN:
		return SinTable::get_val(p / 2 + 4);
	case Shape_RANDOM:
		return held_rand;
	case Shape_BROWN_NOISE:
		return noise_1;
	case Shape_RED_NOISE:
		return noise_2;
	default:
		return 0.0f;
	}
}

void Lfo::clear_buffers()
{
	phase = 0.0;
	held_rand = 0.0f;
	noise_cnt = 0;
	noise_1 = 0.0f;
	noise_2 = 0.0f;
	update_param();
}

float RandGaussian::gen_val()
{
	// 64 bits hold the product before the modulo. The seed must not be 0, which would repeat 0 and
	// never leave the loop.
	int64_t s = seed;
	float u;
	float v;
	float r2;
	do {
		s = (s * 16807) % 2147483647;
		u = float(double(s) * (1.0 / 1073741824.0) - 1.0);
		s = (s * 16807) % 2147483647;
		v = float(double(s) * (1.0 / 1073741824.0) - 1.0);
		r2 = u * u + v * v;
	} while (r2 >= 1.0f || r2 <= 0.0f);
	seed = int32_t(s);
	return float(double(u) * std::sqrt(-2.0 * double(std::log(r2)) / double(r2)));
}

}  // namespace dsp
