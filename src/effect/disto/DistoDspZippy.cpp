/*
 * Shapes each sample through a table, follows the level and the steepness of the result with two
 * envelopes, and adds a chaotic signal weighted by both. The Lorenz system advances on every
 * sample whatever the input, in the sub-steps that udpate_internal_var() derives from the sample
 * rate and the alteration. Clearing restores the same starting point, so its course repeats.
 */
#include "effect/disto/DistoDspZippy.h"

#include <cmath>

DistoDspZippy::DistoDspZippy()
{
	Table::init_coef();
	_env_slope.set_attack_time(0.0001f);
	_env_slope.set_release_time(0.00001f);
	_env_level.set_attack_time(0.0001f);
	_env_level.set_release_time(0.004f);
	do_clear_buffers();
}

void DistoDspZippy::do_set_sample_freq(float fs)
{
	_sample_freq = fs;
	_env_slope.set_sample_freq(fs);
	_env_level.set_sample_freq(fs);
	udpate_internal_var();
}

void DistoDspZippy::do_process_block(float* dst, const float* src, long n)
{
	for (long i = 0; i < n; ++i) {
		dst[i] = do_process_sample(src[i]);
	}
}

float DistoDspZippy::do_process_sample_tube(float x)
{
	const float w = Table::process_sample(x);
	const float level = dsp::EnvFollowerBase::step(_env_level.envelope, _env_level.attack_coef,
	                                               _env_level.release_coef, std::fabs(w));
	_env_level.envelope = level;
	// Scaling by half the sample rate turns the difference between neighbours into a rate, so the
	// reading depends little on the sample rate.
	const float s = std::fabs((w - _prev_shaped) * _slope_scale);
	_prev_shaped = w;
	const float slope = dsp::EnvFollowerBase::step(_env_slope.envelope, _env_slope.attack_coef,
	                                               _env_slope.release_coef, s);
	_env_slope.envelope = slope;
	// Falls from 1 towards 0 as the slope grows: a steady change of 0.001 per sample at 44100 Hz
	// reads 22.05 and leaves about 0.043.
	const float q = 1.0f / (slope + 1.0f);

	const float dt = _lorenz_step;
	const int32_t nbr_steps = (_nbr_steps > 0) ? _nbr_steps : 1;
	for (int32_t k = 0; k < nbr_steps; ++k) {
		// All three old coordinates are read before any is written, since each update needs the
		// values from the start of the step.
		const float lx = _lorenz_x;
		const float ly = _lorenz_y;
		const float lz = _lorenz_z;
		_lorenz_x = lx + (ly - lx) * 10.0f * dt;
		_lorenz_y = ly + ((28.0f - lz) * lx - ly) * dt;
		_lorenz_z = lz + (lx * ly - lz * (8.0f / 3.0f)) * dt;
	}
	// Subtracting 29 roughly centres z: at z = 45 the added part is exactly level times q.
	return w + ((_lorenz_z - 29.0f) * 0.0625f) * (level * q);
}

void DistoDspZippy::do_clear_buffers()
{
	_prev_shaped = 0.0f;
	// The start must lie off the origin, where all three increments are zero and the point would
	// never move.
	_lorenz_x = 2.0f;
	_lorenz_y = 5.0f;
	_lorenz_z = 20.0f;
	_env_slope.clear_buffers();
	_env_level.clear_buffers();
}

void DistoDspZippy::do_set_additional_parameter(float a)
{
	_alteration = a;
	udpate_internal_var();
}

// Lorenz time per sample (0.001 .. 0.1 at 44.1 kHz), cut into sub-steps of at most 0.02.
void DistoDspZippy::udpate_internal_var()
{
	// At 44100 Hz, alteration 0.75 gives about 0.0316 per sample, hence two sub-steps of 0.0158.
	const double rate_ratio = static_cast<double>(44100.0f / _sample_freq);
	const double h = rate_ratio
	                 * (std::exp((static_cast<double>(_alteration) - 0.5) * 4.605170185988092)
	                    * static_cast<double>(0.01f));
	const float hf = static_cast<float>(h);
	const float nsf = std::ceil(hf / 0.02f);
	// Keep the count defined and the per-sample work bounded for absurd rates.
	_nbr_steps = (nsf >= 1.0f) ? ((nsf < 1e4f) ? static_cast<int32_t>(nsf) : 10000) : 1;
	_lorenz_step = hf / static_cast<float>(_nbr_steps);
	_slope_scale = 0.5f * _sample_freq;
}
