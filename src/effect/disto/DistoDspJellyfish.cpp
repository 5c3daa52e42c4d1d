/*
 * Follows the driven signal with two envelopes and reflects samples that fall between their
 * levels. Block calls apply drive and bias first, then run the same per-sample routine as
 * single-sample calls. Both envelopes persist between blocks, so samples must arrive in order, and
 * the alteration changes only the slow follower's times.
 */
#include "effect/disto/DistoDspJellyfish.h"

#include "effect/disto/DistoFastMath.h"
#include "effect/disto/DistoMixing.h"

#include <cmath>

DistoDspJellyfish::DistoDspJellyfish()
{
	_env_fast.set_hold_time(0.0f);
	_env_fast.set_attack_time(_base_time);
	_env_fast.set_release_time(_base_time);
	_env_fast.set_sample_freq(44100.0f);
	_env_fast.clear_buffers();
	_env_slow.set_hold_time(0.0f);
	_env_slow.set_sample_freq(44100.0f);
	update_time_ratio();
	_env_slow.clear_buffers();
}

void DistoDspJellyfish::do_set_sample_freq(float fs)
{
	_env_fast.set_sample_freq(fs);
	_env_slow.set_sample_freq(fs);
}

void DistoDspJellyfish::do_process_block(float* dst, const float* src, long n)
{
	// The drive as g*x + g*b, one block pass before the per-sample loop.
	DistoMixing::linop_cst_1_1(dst, src, n, _pre_gain, _pre_gain * _bias);
	process_block_tube_inplace(dst, n);
}

void DistoDspJellyfish::do_process_block(float* buf, long n)
{
	DistoMixing::linop_cst_ip_1(buf, n, _pre_gain, _pre_gain * _bias);
	process_block_tube_inplace(buf, n);
}

void DistoDspJellyfish::process_block_tube_inplace(float* buf, long n)
{
	for (long i = 0; i < n; ++i) {
		buf[i] = do_process_sample_tube(buf[i]);
	}
}

float DistoDspJellyfish::do_process_sample_tube(float x)
{
	const float a = std::fabs(x);
	// Equals 8a / (a + 8): 0 stays 0, 8 becomes 4, and the result stays below 8 however loud the
	// input.
	const float c = 8.0f - 64.0f / (a + 8.0f);
	_env_fast.envelope = dsp::EnvFollowerRms::step(_env_fast.envelope, x, _env_fast.attack_coef,
	                                               _env_fast.release_coef, _env_fast.hold_len,
	                                               _env_fast.hold_cnt);
	_env_slow.envelope = dsp::EnvFollowerRms::step(_env_slow.envelope, c, _env_slow.attack_coef,
	                                               _env_slow.release_coef, _env_slow.hold_len,
	                                               _env_slow.hold_cnt);
	// Both followers have already taken in this sample, so it helps set the band it is tested
	// against.
	const float r1 = std::sqrt(_env_fast.envelope);
	const float r2 = std::sqrt(_env_slow.envelope);
	const float hi = (r2 > r1) ? r2 : r1;
	const float lo = (r1 > r2) ? r2 : r1;
	// A band no wider than 0.0001 leaves the sample as it is. With lo = 0.2 and hi = 0.6, 0.3
	// becomes 0.5 and -0.3 becomes -0.5.
	if (static_cast<double>(hi) - static_cast<double>(lo) > 0.0001 && a >= lo && a < hi) {
		return (x >= 0) ? hi + lo - x : -lo - hi - x;
	}
	return x;
}

void DistoDspJellyfish::do_clear_buffers()
{
	_env_fast.clear_buffers();
	_env_slow.clear_buffers();
}

void DistoDspJellyfish::do_set_pre_gain(float g)
{
	// Keep the followed levels consistent with the new drive.
	const float q = g / _pre_gain;
	_pre_gain = g;
	_env_fast.envelope *= q;
	_env_slow.envelope *= q;
}

void DistoDspJellyfish::do_set_additional_parameter(float a)
{
	// The ratio grows exponentially, from 10 at a = 0 through about 100 at 0.5 to about 1000 at 1.
	_time_ratio = 10.0f * DistoFastMath::pow2(6.643856f * a);
	update_time_ratio();
}

void DistoDspJellyfish::update_time_ratio()
{
	// Attack and release share one time, 0.05 at the default ratio of 10.
	const float t = _time_ratio * _base_time;
	_env_slow.set_attack_time(t);
	_env_slow.set_release_time(t);
}
