#include "effect/disto/DistoDspFreezer.h"

#include <algorithm>
#include <mutex>

float DistoDspFreezer::_window[XFADE_LEN];

// Our cross-fade: a raised cosine sampled at the middle of each of the 16
// steps. W[i] + W[15 - i] = 1, so the two weights of every cross-fade sample
// add up to 1 and a signal equal on both sides passes unchanged.
void DistoDspFreezer::init_static_data()
{
	static std::once_flag once;
	std::call_once(once, [] {
		for (int i = 0; i < XFADE_LEN; ++i) {
			const double x = 3.141592653589793 * (i + 0.5) / XFADE_LEN;
			_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(x));
		}
	});
}

DistoDspFreezer::DistoDspFreezer()
{
	Table::init_coef();
	_env.set_attack_time(0.0001f);
	_env.set_release_time(0.1f);
	_crossing.set_level(0.0f);
	_crossing.set_dir(true, false);
	_ring.sample_freq = 44100.0f;
	_ring.update_buffer_size();
	_ring.max_time = 0.05f;
	_ring.update_buffer_size();
	do_clear_buffers();
	do_set_pre_gain(_pre_gain);
	do_set_additional_parameter(_alteration);
	init_static_data();
}

void DistoDspFreezer::do_set_sample_freq(float fs)
{
	_sample_freq = fs;
	_env.set_sample_freq(fs);
	const float* const old_storage = _ring.buffer.data();
	const int32_t old_len = _ring.len;
	_ring.sample_freq = fs;
	_ring.update_buffer_size();
	if (_ring.buffer.data() != old_storage) {
		// New storage comes zeroed from the allocator. The band sizes every ring for four
		// times its rate first: writing zeros over that would only bring in memory that the
		// rate in use never reaches.
		_ring_clear = true;
	} else if (_ring.len != old_len) {
		// A new length in the storage kept: the whole ring is written, so that processing
		// finds every page of it in memory and nothing of a longer ring of before.
		_ring_clear = false;
	}
	// The ring may have changed its length: the recorded positions mean
	// nothing in it any more, so start a new recording.
	reset_recording();
}

void DistoDspFreezer::reset_recording()
{
	_state = 0;
	_crossing.set_level(0.0f);
	_crossing.clear_buffers();
	if (!_ring_clear) {
		std::fill(_ring.data, _ring.data + _ring.len, 0.0f);
		_ring_clear = true;
	}
	_write_pos = 0;
	_rec_count = 0;
	_read_pos = 0;
	_xfade_count = 0;
	_last_loop = 0.0f;
	_loop_len = 1;
}

void DistoDspFreezer::do_clear_buffers()
{
	reset_recording();
	// The envelope and the loop's reference carry over a clear, unless a
	// non-finite input has left them without a value.
	if (!std::isfinite(_env.envelope)) {
		_env.envelope = 0.0f;
		_env.hold_cnt = _env.hold_len;
		_rms = 0.0f;
	}
	if (!std::isfinite(_ref_gain)) {
		_ref_gain = 0.0f;
	}
}

void DistoDspFreezer::do_set_pre_gain(float g1)
{
	const float r = g1 / _pre_gain;
	// After a pre-gain of 0 the ratio is infinite or NaN and would poison
	// the envelope for good; both values are 0 by then anyway.
	if (std::isfinite(r)) {
		_ref_gain *= r;
		_env.envelope *= r;
	}
	_pre_gain = g1;
}

void DistoDspFreezer::do_set_additional_parameter(float a)
{
	_level_factor = 1.0f;
	_alteration = a;
	if (a < 0.5f) {
		_level_factor = 2.0f * a;
		_env.set_release_time(0.1f);
	} else {
		const float t = static_cast<float>(std::exp((2.0 - 4.0 * static_cast<double>(a)) * 2.302585092994046));
		_env.set_release_time(t * 0.1f);
	}
}

float DistoDspFreezer::do_process_sample_tube(float v)
{
	// Envelope: attack, hold, release on the square of the input.
	dsp::EnvFollowerRms& env = _env;
	const float d = v * v - env.envelope;
	if (d > 0.0f) {
		env.envelope += d * env.attack_coef;
		env.hold_cnt = env.hold_len;
	} else if (env.hold_cnt > 0) {
		--env.hold_cnt;
	} else {
		env.envelope += d * env.release_coef;
	}
	// In silence the release would leave the envelope on a denormal.
	dsp::kill_denormal(env.envelope);
	_rms = std::sqrt(env.envelope);

	if (_state == 0 || _state == 2) {
		_crossing.set_level(_rms * _level_factor);
	}
	const bool crossed = _crossing.process_sample(v);
	if (crossed && _xfade_count <= 0) {
		if (_state == 1 || _state == 3) {
			_xfade_count = XFADE_LEN;
		}
		_state = (_state + 1) & 3;
		if (_state == 1 || _state == 3) {
			_crossing.set_level(0.0f);
		}
		if (_state == 0) {
			_rec_count = 0;
			_loop_len = 0;
			_write_pos = 0;
			_read_pos = 0;
		} else if (_state == 2) {
			_ref_gain = (static_cast<double>(_rms) >= 0.001 || std::isnan(_rms)) ? 1.0f / _rms : 0.0f;
		}
	}

	float* const ring = _ring.data;
	const int32_t mask = _ring.mask;
	const int32_t len = _ring.len;
	float y;
	_ring_clear = false;
	if (_state < 2) {
		ring[_write_pos] = v;
		_write_pos = (_write_pos + 1) & mask;
		// A long recording keeps only the ring's worth; the counts stop there
		// so that they stay meaningful (and the loop length a valid divisor).
		if (_rec_count < len) {
			++_rec_count;
		}
		if (_loop_len < len) {
			++_loop_len;
		}
		const int32_t k = _xfade_count;
		if (k > 0) {
			y = v * _window[XFADE_LEN - k] + _last_loop * _window[k - 1];
			_xfade_count = k - 1;
		} else {
			y = v;
		}
	} else {
		if (_rec_count >= len - 1) {
			_rec_count = len - 1;
		} else {
			ring[_write_pos] = v;
			_write_pos = (_write_pos + 1) & mask;
			++_rec_count;
		}
		const float loop = ring[(_write_pos - _rec_count + _read_pos) & mask] * (_rms * _ref_gain);
		_last_loop = loop;
		_read_pos = (_read_pos + 1) % _loop_len;
		const int32_t k = _xfade_count;
		if (k > 0) {
			y = v * _window[k - 1] + loop * _window[XFADE_LEN - k];
			_xfade_count = k - 1;
		} else {
			y = loop;
		}
	}
	return Table::process_sample(y);
}
