/*
 * Smooths the square of a signal with attack, hold and release. Setters recompute the coefficients
 * and hold length that step applies to each sample. The envelope and hold counter carry over
 * between calls, so successive blocks continue one curve. The stored envelope stays squared; roots
 * are taken only on the values handed out.
 */
#include "lib/dsp/EnvFollowerRms.h"

#include "lib/basic/fnc.h"

namespace dsp {

EnvFollowerRms::EnvFollowerRms()
{
	// Must come first, as it computes the hold_len copied below.
	update_param();
	hold_cnt = hold_len;
}

float EnvFollowerRms::compute_coef(float t, float fs)
{
	const float p = t * fs;
	// Times under one sample, zero included, make the envelope jump straight to x² and keep zero
	// out of the division below.
	if (p < 1.0f) {
		return 1.0f;
	}
	return 1.0f - std::exp(-1.0f / p);
}

void EnvFollowerRms::set_sample_freq(float fs)
{
	sample_freq = fs;
	update_param();
}

void EnvFollowerRms::set_attack_time(float t)
{
	attack_time = t;
	update_param();
}

void EnvFollowerRms::set_hold_time(float t)
{
	hold_time = t;
	update_param();
}

void EnvFollowerRms::set_release_time(float t)
{
	release_time = t;
	update_param();
}

void EnvFollowerRms::update_param()
{
	attack_coef = compute_coef(attack_time, sample_freq);
	release_coef = compute_coef(release_time, sample_freq);
	// The running hold_cnt is left alone, so a new length applies from the next rise or
	// clear_buffers; 0.02 s at 44100 Hz gives 882 samples.
	hold_len = basic::round_int(hold_time * sample_freq);
}

void EnvFollowerRms::process_block(float* dst, const float* src, int32_t n)
{
	float env = envelope;
	int32_t hold = hold_cnt;
	for (int32_t i = 0; i < n; ++i) {
		env = step(env, src[i], attack_coef, release_coef, hold_len, hold);
		dst[i] = std::sqrt(env);
	}
	envelope = env;
	hold_cnt = hold;
	clear_denormal();
}

void EnvFollowerRms::process_block_no_sqrt(float* dst, const float* src, int32_t n)
{
	float env = envelope;
	int32_t hold = hold_cnt;
	for (int32_t i = 0; i < n; ++i) {
		env = step(env, src[i], attack_coef, release_coef, hold_len, hold);
		dst[i] = env;
	}
	envelope = env;
	hold_cnt = hold;
	clear_denormal();
}

float EnvFollowerRms::analyse_block_no_sqrt(const float* src, int32_t n)
{
	float env = envelope;
	int32_t hold = hold_cnt;
	// Stops one sample short; with n at 0 the old envelope is just flushed and returned.
	for (int32_t i = 0; i < n - 1; ++i) {
		env = step(env, src[i], attack_coef, release_coef, hold_len, hold);
	}
	envelope = env;
	hold_cnt = hold;
	clear_denormal();
	// The last sample's result is stored as it is, without the flush.
	if (n >= 1) {
		envelope = step(envelope, src[n - 1], attack_coef, release_coef, hold_len, hold_cnt);
	}
	return envelope;
}

float EnvFollowerRms::analyse_block(const float* src, int32_t n)
{
	return std::sqrt(analyse_block_no_sqrt(src, n));
}

void EnvFollowerRms::constant_block(float x, int32_t n)
{
	float env = envelope;
	int32_t hold = hold_cnt;
	for (int32_t i = 0; i < n; ++i) {
		env = step(env, x, attack_coef, release_coef, hold_len, hold);
	}
	envelope = env;
	hold_cnt = hold;
	clear_denormal();
}

}  // namespace dsp
