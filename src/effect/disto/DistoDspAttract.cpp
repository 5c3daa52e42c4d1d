/*
 * Moves one stored state a step per sample, in one of two modes chosen by _swing_flag. Normally
 * the state is drawn toward a blend of the input and a fixed point of its sign; a driven level at
 * or above _threshold starts a swing, in which the state accelerates from rail to rail. Both
 * per-sample entries end in run(), whose result depends on earlier samples, so samples must arrive
 * in order.
 */
#include "effect/disto/DistoDspAttract.h"

#include "effect/disto/DistoFastMath.h"

#include <cmath>

DistoDspAttract::DistoDspAttract()
{
	_env.set_attack_time(0.25f);
	_env.set_hold_time(0.0f);
	_env.set_release_time(1.0f);
	_env.clear_buffers();
}

void DistoDspAttract::do_set_sample_freq(float fs)
{
	_sample_freq = fs;
	_env.set_sample_freq(fs);
	_rate_scale = 44100.0f / fs;
}

void DistoDspAttract::do_process_block(float* dst, const float* src, long n)
{
	for (long i = 0; i < n; ++i) {
		dst[i] = do_process_sample(src[i]);
	}
}

float DistoDspAttract::do_process_sample(float x)
{
	return run(x, (x + _bias) * _pre_gain);
}

float DistoDspAttract::do_process_sample_tube(float x)
{
	return run(x, x);
}

void DistoDspAttract::do_clear_buffers()
{
	// _direction and _speed need no reset, because run() sets both whenever a swing starts.
	_swing_flag = false;
	_state = 0.0f;
	_env.clear_buffers();
}

void DistoDspAttract::do_set_additional_parameter(float a)
{
	// t1 skews attack against release and t2 shortens both away from the middle: a = 0.5 gives 1
	// and 1, a = 0 gives 2^-14 and 2^-6.
	const float t1 = DistoFastMath::pow2(8.0f * a - 4.0f);
	const float p = 1.0f - std::fabs(1.0f - 2.0f * a);
	const float t2 = DistoFastMath::pow2(10.0f * (p * p) - 10.0f);
	_env.set_attack_time(t1 * t2);
	_env.set_release_time((1.0f / t1) * t2);
}

// level_in feeds the RMS follower; u is the signal the system works on.
float DistoDspAttract::run(float level_in, float u)
{
	_env.envelope = dsp::EnvFollowerRms::step(_env.envelope, level_in, _env.attack_coef,
	                                          _env.release_coef, _env.hold_len, _env.hold_cnt);
	const float r = std::sqrt(_env.envelope) + 0.00001f;

	if (!_swing_flag) {
		const float a = std::fabs(u);
		if (a < 0.001f) {
			_state = u;
			return u;
		}
		// Equals 4a / (4a + 1), so louder input leans more on the attractor: 0.25 gives 0.5, 2
		// gives 8/9.
		const float w = static_cast<float>(1.0 - 1.0 / (4.0 * static_cast<double>(a) + 1.0));
		const float p = (u < 0) ? _attractor[1] : _attractor[0];
		// Below 44.1 kHz the pull would overshoot its target and diverge:
		// there it reaches the target in one sample, as at 44.1 kHz.
		const float pull = (_rate_scale < 1.0f) ? _rate_scale : 1.0f;
		_state = _state + ((p - _state) * w + (u - _state) * (1.0f - w)) * pull;
		if (a >= _threshold) {
			_swing_flag = true;
			_direction = (_state < 0) ? 1.0f : -1.0f;
			_speed = 0.0f;
		}
		return _state;
	}

	const float c = _threshold * _direction - _state;
	const float acc = (c > 0) ? 1.0f : ((c < 0) ? -1.0f : 0.0f);
	_speed = _speed + acc * 0.0625f * _rate_scale;
	float lim = 0.25f * DistoFastMath::log2(r) - 1.0f;
	// Written negated so that a NaN limit also lands on the floor. Only r above 16 can lift the
	// limit off it; r = 32 gives 0.25.
	if (!(lim >= 0.00390625f)) {
		lim = 0.00390625f;
	}
	if (_speed < -lim) {
		_speed = -lim;
	} else if (_speed > lim) {
		_speed = lim;
	}
	_state = _state + _speed * _rate_scale;
	if (_state * _direction > _threshold) {
		_direction = -_direction;
	}
	const float as = std::fabs(_state);
	if (as > std::fabs(u) && as < _threshold) {
		_swing_flag = false;
	}
	return _state;
}
