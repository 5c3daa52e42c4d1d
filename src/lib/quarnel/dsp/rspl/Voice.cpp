/*
 * Renders blocks through a cursor that marks the first sample of the interpolator's window, not
 * the sample heard. process_block repeats one cycle until the block is full: size the input, lay
 * it out in the scratch buffer, interpolate, then move cursor and rate by what was produced. Fades
 * and the end of the voice are settled after that loop. The loop path is followed twice, by
 * linearise_sample for reading and by advance_cursor_pos for moving, and the two must agree.
 */
#include "lib/quarnel/dsp/rspl/Voice.h"

#include "lib/quarnel/dsp/BasicMixing.h"
#include "lib/quarnel/dsp/SplDataRetrievalInterface.h"
#include "lib/quarnel/dsp/rspl/InterpolatorInterface.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace quarnel {
namespace dsp {
namespace rspl {

void Voice::set_interpolator(InterpolatorInterface& interp)
{
	_interp_ptr = &interp;
	_interp_ptr->set_ovrspl_l2(_ovrspl_l2);
	_impulse_len = _interp_ptr->get_impulse_len();
	_group_delay = _interp_ptr->get_group_delay();
}

InterpolatorInterface& Voice::use_interpolator() const
{
	assert(_interp_ptr != nullptr);
	return *_interp_ptr;
}

void Voice::set_sample_freq(double sample_freq, int ovrspl_l2)
{
	_sample_freq = sample_freq;
	_ovrspl_l2 = ovrspl_l2;
	use_interpolator().set_ovrspl_l2(ovrspl_l2);
}

void Voice::set_fade_duration(double duration)
{
	_fade_duration = duration;
}

void Voice::set_tmp_buf(float* buf, int32_t len)
{
	_tmp_buf_ptr = buf;
	_tmp_buf_len = len;
	if (is_active()) {
		update_tmp_buf_info();
	}
}

void Voice::update_tmp_buf_info()
{
	_tmp_len_per_chn = _tmp_buf_len / _nbr_chn;
}

// Resets position, direction, loop and stop state, so set_loop_info and set_direction must come
// after it. The rate and the fade level carry over from earlier use.
void Voice::activate(SplDataRetrievalInterface& src, int64_t len, int nbr_chn, double sample_freq)
{
	_src_ptr = &src;
	_spl_freq = sample_freq;
	_spl_len = len;
	_loop_mode = LoopMode_NONE;
	_pos = 0;
	_pos_frac = 0;
	_dir = 1;
	compensate_pos_for_group_delay(_pos, _pos_frac, _dir);
	_nbr_chn = nbr_chn;
	_started_flag = false;
	_stopping_flag = false;
	_fade_cnt = 0;
	update_tmp_buf_info();
}

void Voice::deactivate()
{
	_src_ptr = nullptr;
}

bool Voice::is_active() const
{
	return (_src_ptr != nullptr);
}

void Voice::set_loop_info(LoopMode mode, int64_t loop_pos, int64_t loop_len)
{
	_loop_mode = mode;
	_loop_beg = loop_pos;
	_loop_end = loop_pos + loop_len;
}

void Voice::set_rate(double rate, double rate_step)
{
	_rate.set_val(rate);
	_rate_step.set_val(rate_step);
}

// Keeps the heard sample in place: the position is read with the old direction and written back
// with the new one. With an offset of 31 samples, hearing sample 100 means a cursor at 69 forwards
// and at 131 backwards.
void Voice::set_direction(bool backward_flag)
{
	int64_t pos;
	uint32_t frac;
	get_playback_pos(pos, frac);
	_dir = backward_flag ? -1 : 1;
	set_playback_pos(pos, frac);
}

bool Voice::is_running_backward() const
{
	return (_dir < 0);
}

void Voice::set_playback_pos(int64_t pos, uint32_t frac)
{
	compensate_pos_for_group_delay(pos, frac, _dir);
	_pos = pos;
	_pos_frac = frac;
}

void Voice::get_playback_pos(int64_t& pos, uint32_t& frac) const
{
	pos = _pos;
	frac = _pos_frac;
	compensate_pos_for_group_delay(pos, frac, -_dir);
}

void Voice::conv_pos_flt_to_fix(int64_t& pos, uint32_t& frac, double pos_flt)
{
	// Floor keeps the fraction non-negative: -0.25 becomes position -1 with fraction 0.75 * 2^32.
	pos = int64_t(std::floor(pos_flt));
	frac = uint32_t(uint64_t(int64_t(std::floor((pos_flt - double(pos)) * math::TWOP32))));
}

int Voice::compute_fade_len() const
{
	// Ties to even, at least one sample.
	const double len = std::nearbyint(_fade_duration * _sample_freq);
	if (!(len >= 1)) {
		return 1;
	}
	return int(std::min(len, double(std::numeric_limits<int>::max())));
}

void Voice::start(bool fade_flag)
{
	use_interpolator().start(_nbr_chn);
	if (fade_flag) {
		_fade_level = 0;
		_fade_cnt = compute_fade_len();
		_started_flag = true;
		_fade_step = (1.0f - _fade_level) / float(_fade_cnt);
	} else {
		_fade_cnt = 0;
		_fade_level = 1;
		_started_flag = true;
	}
}

// A fade-out starts from the current level, so stopping halfway through a fade-in causes no jump.
// Without a fade the voice stays active until the next process_block has run.
void Voice::stop(bool fade_flag)
{
	if (fade_flag && _fade_level != 0.0f) {
		_fade_cnt = compute_fade_len();
		_stopping_flag = true;
		_fade_step = (0.0f - _fade_level) / float(_fade_cnt);
	} else {
		_fade_cnt = 0;
		_stopping_flag = true;
	}
}

// Only the far end in playing direction counts: a forward cursor below 0 is still approaching the
// sample.
bool Voice::has_left_sample() const
{
	return ((_dir < 0 && _pos < 0)
	        || (_dir > 0 && _pos >= _spl_len));
}

void Voice::clear_output(float** out_ptr_arr, int32_t beg, int32_t end) const
{
	if (beg < end) {
		for (int c = 0; c < _nbr_chn; ++c) {
			BasicMixing::clear(out_ptr_arr[c] + beg, end - beg);
		}
	}
}

void Voice::check_finished(float** out_ptr_arr, int32_t& pos, int32_t nbr_spl)
{
	if (has_left_sample()) {
		if (pos < nbr_spl) {
			clear_output(out_ptr_arr, pos, nbr_spl);
			pos = nbr_spl;
		}
		_stopping_flag = true;
		_fade_cnt = 0;
	}
}

void Voice::process_block(float** out_ptr_arr, int32_t nbr_spl)
{
	assert(_interp_ptr != nullptr);
	assert(_src_ptr != nullptr);
	assert(_nbr_chn >= 1 && _nbr_chn <= MAX_NBR_CHN);
	if (nbr_spl < 1) {
		return;
	}

	if (has_left_sample()) {
		clear_output(out_ptr_arr, 0, nbr_spl);
		_stopping_flag = true;
		_fade_cnt = 0;
	} else {
		float* dst_arr[MAX_NBR_CHN];
		const float* src_arr[MAX_NBR_CHN];
		for (int c = 0; c < _nbr_chn; ++c) {
			src_arr[c] = _tmp_buf_ptr + int64_t(c) * _tmp_len_per_chn;
		}

		int32_t done = 0;
		while (done < nbr_spl) {
			const int32_t rem = nbr_spl - done;
			const math::FixedPoint frac(0, _pos_frac);
			// Distance covered by rem outputs: the sum of rate + i * step for i below rem, plus
			// the starting fraction. At rate 1.5, step 0, rem 4 and fraction 0.5 it is 6.5, so 6
			// samples beyond the impulse length are wanted.
			const math::FixedPoint span =
				(_rate + (_rate_step * (rem - 1)).half()) * rem + frac;
			const int64_t needed_raw = int64_t(span.get_int_val()) + _impulse_len;
			// The lower bound wins, so the scratch buffer must hold at least one impulse length
			// per channel.
			const int32_t needed = int32_t(std::max(
				int64_t(_impulse_len), std::min(needed_raw, int64_t(_tmp_len_per_chn))));
			linearise_sample(needed);

			for (int c = 0; c < _nbr_chn; ++c) {
				dst_arr[c] = out_ptr_arr[c] + done;
			}
			// May return fewer than rem outputs; the loop then continues from the moved cursor,
			// and needs n >= 1 to get on.
			const int32_t n = _interp_ptr->process_block(
				dst_arr, src_arr, rem, needed, frac, _rate, _rate_step);

			const math::FixedPoint adv = (_rate + (_rate_step * (n - 1)).half()) * n + frac;
			_pos_frac = adv.get_frac_val();
			advance_cursor_pos(_pos, _dir, adv.get_int_val());
			_rate += _rate_step * n;
			done += n;

			if (has_left_sample()) {
				clear_output(out_ptr_arr, done, nbr_spl);
				done = nbr_spl;
				_stopping_flag = true;
				_fade_cnt = 0;
			}
		}
	}

	// A fade may span blocks: with 100 samples left and blocks of 64, the first call scales 64
	// samples and the second 36. On a fade-out the other 28 are cleared, since they were rendered
	// without the fade.
	if (_fade_cnt > 0) {
		const int32_t k = std::min(int32_t(_fade_cnt), nbr_spl);
		const float new_level = float(k) * _fade_step + _fade_level;
		for (int c = 0; c < _nbr_chn; ++c) {
			BasicMixing::scale_1_vlr(out_ptr_arr[c], k, _fade_level, new_level);
		}
		_fade_cnt -= k;
		_fade_level = new_level;
		if (_stopping_flag && k < nbr_spl) {
			clear_output(out_ptr_arr, k, nbr_spl);
		}
	} else if (_fade_level == 0.0f) {
		// Faded out, or stopped before a fade-in could start: nothing is heard.
		clear_output(out_ptr_arr, 0, nbr_spl);
	}

	if (_stopping_flag && _fade_cnt < 1) {
		_src_ptr = nullptr;
	}
}

// 128 bits hold a 64-bit position plus 32 fraction bits. The arithmetic is exact, so a second call
// with the opposite direction restores the input, and the shift rounds down, which keeps the
// fraction of a negative position non-negative.
void Voice::compensate_pos_for_group_delay(int64_t& pos, uint32_t& frac, int dir) const
{
	// c = (impulse length - 1) - group delay, in 32.32 fixed point.
	const math::FixedPoint c = math::FixedPoint(_impulse_len - 1, 0) - _group_delay;
	__int128 v = __int128(pos) * (__int128(1) << 32) + __int128(frac);
	v -= __int128(dir) * __int128(c.get_raw());
	pos = int64_t(v >> 32);
	frac = uint32_t(uint64_t(v));
}

// stop_pos is exclusive, one step past the last readable sample in playing direction. True means
// that a loop edge lies there. A cursor already past the loop runs on to the end of the sample.
bool Voice::compute_next_stop(int64_t& stop_pos, int64_t pos, int dir) const
{
	if (dir < 1) {
		if (is_looping() && _loop_beg - 1 < pos) {
			stop_pos = _loop_beg - 1;
			return true;
		}
		stop_pos = -1;
		return false;
	}
	if (is_looping() && pos < _loop_end) {
		stop_pos = _loop_end;
		return true;
	}
	stop_pos = _spl_len;
	return false;
}

int32_t Voice::collect_source_spl(int32_t dest_pos, int32_t nbr_spl, int dir, int64_t pos, int64_t stop_pos)
{
	int64_t n;
	int64_t first;
	if (dir < 0) {
		n = std::min(pos - stop_pos, int64_t(nbr_spl));
		// The request starts at the lowest index even backwards: 4 samples from position 10 are 7
		// to 10.
		first = pos - n + 1;
	} else {
		n = std::min(stop_pos - pos, int64_t(nbr_spl));
		first = pos;
	}
	if (n <= 0) {
		return 0;
	}

	float* ptr_arr[MAX_NBR_CHN];
	for (int c = 0; c < _nbr_chn; ++c) {
		ptr_arr[c] = _tmp_buf_ptr + int64_t(c) * _tmp_len_per_chn + dest_pos;
	}
	_src_ptr->get_data(ptr_arr, first, int32_t(n), dir < 0);

	return int32_t(n);
}

void Voice::linearise_sample(int32_t nbr_spl)
{
	int64_t p = _pos;
	int d = _dir;
	int32_t written = 0;

	auto clear_from = [this, nbr_spl](int32_t beg) {
		for (int c = 0; c < _nbr_chn; ++c) {
			BasicMixing::clear(_tmp_buf_ptr + int64_t(c) * _tmp_len_per_chn + beg, nbr_spl - beg);
		}
	};

	if (p < 0 || p >= _spl_len) {
		const int64_t entry = (d > 0) ? 0 : _spl_len - 1;
		int64_t gap = d * (entry - p);
		// A gap of zero or less means the cursor is past the far end, so the whole buffer is
		// silence.
		if (gap <= 0 || gap >= nbr_spl) {
			gap = nbr_spl;
		}
		for (int c = 0; c < _nbr_chn; ++c) {
			BasicMixing::clear(_tmp_buf_ptr + int64_t(c) * _tmp_len_per_chn, int32_t(gap));
		}
		p += d * gap;
		written = int32_t(gap);
	}

	while (written < nbr_spl) {
		int64_t stop = 0;
		const bool loop_flag = compute_next_stop(stop, p, d);
		const int32_t got = collect_source_spl(written, nbr_spl - written, d, p, stop);
		written += got;
		if (written < nbr_spl) {
			if (!loop_flag) {
				// End of the sample: silence for the rest.
				clear_from(written);
				written = nbr_spl;
			} else {
				// Ping-pong plays the edge sample twice: a loop over 10 to 12 runs 10 11 12 12 11
				// 10 10 11.
				if (_loop_mode == LoopMode_PINGPONG) {
					d = -d;
				}
				p = (d > 0) ? _loop_beg : _loop_end - 1;
			}
		}
	}
}

// Must land where linearise_sample would read next, or the following block jumps. With _loop_beg
// 100 and _loop_end 110, moving 27 forwards from 105 overshoots by 22: a plain loop gives 102,
// ping-pong gives 107 running backwards.
void Voice::advance_cursor_pos(int64_t& pos, int& dir, int32_t nbr_spl) const
{
	const int64_t old = pos;
	pos += int64_t(dir) * nbr_spl;
	if (!is_looping()) {
		return;
	}
	const int64_t bound = (dir > 0) ? _loop_end : _loop_beg - 1;
	if (dir * (bound - old) > 0 && dir * (pos - bound) >= 0) {
		const int64_t over = pos - bound;
		const int64_t len = _loop_end - _loop_beg;
		if (len <= 0) {
			return;
		}
		const bool pingpong = (_loop_mode == LoopMode_PINGPONG);
		const int64_t period = pingpong ? 2 * len : len;
		const int64_t r = over % period;  // the sign of over
		if (!pingpong) {
			pos = (dir > 0) ? _loop_beg + r : _loop_end - 1 + r;
		} else if (dir * r < len) {
			pos = (dir > 0) ? _loop_end - 1 - r : _loop_beg - r;
			dir = -dir;
		} else {
			// Second half of the ping-pong period: the two reversals cancel out, so an overshoot
			// of 13 in that loop gives 103 with dir unchanged.
			pos = (dir > 0) ? _loop_beg + (r - len) : _loop_end - 1 + (r + len);
		}
	}
}

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
