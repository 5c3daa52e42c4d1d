/*
 * Repeats samples in place over groups of a power-of-two length and crossfades when that length
 * changes. process_data alternates between steady holding and transitions, each of which splits
 * its range into a partial group, whole groups and a remainder. _phase, _group_cnt and _hold_val
 * carry an unfinished group into the next block. compute_snh_data reads the phase that
 * process_data advances, so for a given block it has to run first; adjust_rate_param then turns
 * per-sample rates into per-group ones.
 */
#include "lib/quarnel/dsp/rspl/SnhTool.h"

#include <algorithm>

namespace quarnel {
namespace dsp {
namespace rspl {

SnhTool::SnhTool()
: _hold_val()
{
}

void SnhTool::set_nbr_chn(int nbr_chn)
{
	_nbr_chn = nbr_chn;
	_phase = 0;
	_group_cnt = 0;
}

void SnhTool::set_ovrspl(int ovrspl_l2)
{
	_ovrspl_l2 = ovrspl_l2;
	_hold_len = 1;
	_phase = 0;
	_group_cnt = 0;
}

void SnhTool::clear_buffers()
{
	// At phase 0 of group 0 the next sample replaces a held value before it is read, so _hold_val
	// needs no clearing.
	_phase = 0;
	_group_cnt = 0;
}

int SnhTool::compute_hold_len(const math::FixedPoint& rate) const
{
	// Taking off the smallest step puts exact powers of two on the longer side. A rate of 0.25
	// becomes just less, its top set bit is 29, and k = 31 - 29 = 2 gives a hold of 4 if
	// _ovrspl_l2 allows it; 0.3 has top bit 30 and gives 2.
	const math::FixedPoint v = rate - math::FixedPoint::from_raw(1);
	const uint32_t frac = v.get_frac_val();
	if (v.get_int_val() >= 1 || _ovrspl_l2 <= 0 || (frac & 0x80000000u) != 0) {
		return 1;
	}
	int k = _ovrspl_l2;
	if (frac != 0) {
		int top = 30;
		while ((frac >> top) == 0) {
			--top;
		}
		k = std::min(k, 31 - top);
	}
	// The cap at 30 keeps the shift within a positive int.
	return 1 << std::min(k, 30);
}

void SnhTool::process_data(float** data_ptr_arr, int32_t nbr_spl, const math::FixedPoint& rate,
                           const math::FixedPoint& rate_step)
{
	// The hold length is chosen from the rate reached at the end of the block.
	const math::FixedPoint rate_end = rate + rate_step * nbr_spl;
	int32_t pos = 0;
	do {
		if (_xfade_cnt > 0) {
			const int32_t len = std::min(int32_t(_xfade_cnt), nbr_spl - pos);
			process_data_interpolate(data_ptr_arr, pos, pos + len);
			pos += len;
		}

		if (_xfade_cnt <= 0) {
			const int h = compute_hold_len(rate_end);
			if (h == _hold_len) {
				process_data_steady_state(data_ptr_arr, pos, nbr_spl);
				pos = nbr_spl;
			} else {
				if (_phase != 0) {
					const int32_t len = std::min(int32_t(_hold_len - _phase), nbr_spl - pos);
					process_data_steady_state(data_ptr_arr, pos, pos + len);
					pos += len;
				}
				// A transition starts on a group boundary only: when the block ends
				// inside the group, the next block finishes it first.
				if (_phase == 0) {
					const int short_len = std::min(_hold_len, h);
					_group_cnt = 0;
					_xfade_cnt = XFADE_LEN;
					_hold_ratio = std::max(_hold_len, h) / short_len;
					// _xfade_pos weighs the short hold against the long one: 0 is all long, 1 is
					// all short. Each direction starts on the hold in use so far, which avoids a
					// jump. During the fade _hold_len is the short length, and _hold_ratio tells
					// how many short groups make a long one.
					if (_hold_len > h) {
						_xfade_pos = 0;
						_xfade_step = 1.0f / XFADE_LEN;
					} else {
						_xfade_pos = 1;
						_xfade_step = -1.0f / XFADE_LEN;
					}
					_hold_len = short_len;
				}
			}
		}
	} while (pos < nbr_spl);
}

void SnhTool::compute_snh_data(int& snh_len, int& snh_pos, int32_t nbr_spl,
                               const math::FixedPoint& rate, const math::FixedPoint& rate_step) const
{
	if (_ovrspl_l2 == 0) {
		snh_len = 1;
		snh_pos = 0;
		return;
	}
	// The higher of the start and end rates is taken, as it calls for the shorter hold.
	const math::FixedPoint r = (rate_step.get_int_val() < 0) ? rate : rate + rate_step * nbr_spl;
	snh_len = std::min(compute_hold_len(r), _hold_len);
	// Lengths are powers of two, so the mask is a modulo: phase 5 with snh_len 4 gives 1.
	snh_pos = (snh_len - 1) & _phase;
}

void SnhTool::adjust_rate_param(int32_t& nbr_skip, math::FixedPoint& pos, math::FixedPoint& rate,
                                math::FixedPoint& rate_step, int snh_len, int snh_pos)
{
	nbr_skip = 0;
	if (snh_pos > 0) {
		// Steps over the rest of a group already begun: length 4 at position 1 skips 3 samples.
		nbr_skip = snh_len - snh_pos;
		for (int32_t k = 0; k < nbr_skip; ++k) {
			pos += rate;
			rate += rate_step;
		}
	}
	const math::FixedPoint s = rate_step * snh_len;
	// The new rate is the sum of snh_len successive steps. For length 4, rate r and step d it is
	// 4r + 6d, and the new step is 16d.
	rate = rate * snh_len + (s * (snh_len - 1)).half();
	rate_step = s * snh_len;
}

void SnhTool::process_data_steady_state(float** data_ptr_arr, int32_t beg, int32_t end)
{
	if (_hold_len < 2 || beg >= end) {
		return;
	}
	int32_t pos = beg;
	// With a hold of 4, phase 3 and 10 samples, the split is 1 to finish the group, 8 in whole
	// groups and 1 left over.
	if (_phase != 0) {
		const int32_t len = std::min(int32_t(_hold_len - _phase), end - pos);
		process_data_steady_state_naive(data_ptr_arr, pos, pos + len);
		pos += len;
	}
	const int32_t whole = ((end - pos) / _hold_len) * _hold_len;
	if (whole > 0) {
		process_data_steady_state_block(data_ptr_arr, pos, pos + whole);
		pos += whole;
	}
	if (pos < end) {
		process_data_steady_state_naive(data_ptr_arr, pos, end);
	}
}

void SnhTool::process_data_steady_state_naive(float** data_ptr_arr, int32_t beg, int32_t end)
{
	int phase = _phase;
	for (int c = 0; c < _nbr_chn; ++c) {
		float* data = data_ptr_arr[c];
		float& a = _hold_val[c][0];
		// Each channel restarts from the stored phase, which is written back only after the last
		// one.
		phase = _phase;
		for (int32_t i = beg; i < end; ++i) {
			if (phase == 0) {
				a = data[i];
			} else {
				data[i] = a;
			}
			++phase;
			if (phase >= _hold_len) {
				phase = 0;
			}
		}
	}
	_phase = phase;
}

void SnhTool::process_data_steady_state_block(float** data_ptr_arr, int32_t beg, int32_t end)
{
	const int len = _hold_len;
	for (int c = 0; c < _nbr_chn; ++c) {
		float* data = data_ptr_arr[c];
		float a = _hold_val[c][0];
		for (int32_t g = beg; g < end; g += len) {
			a = data[g];
			std::fill(data + g + 1, data + g + len, a);
		}
		_hold_val[c][0] = a;
	}
	// Holds because the range starts on a group boundary and covers whole groups.
	_phase = 0;
}

void SnhTool::process_data_interpolate(float** data_ptr_arr, int32_t beg, int32_t end)
{
	if (beg < end) {
		const int32_t long_len = int32_t(_hold_len) * _hold_ratio;
		const int32_t in_long = _group_cnt * _hold_len + _phase;
		int32_t pos = beg;
		if (in_long != 0) {
			const int32_t len = std::min(long_len - in_long, end - pos);
			process_data_interpolate_naive(data_ptr_arr, pos, pos + len);
			pos += len;
		}
		const int32_t whole = ((end - pos) / long_len) * long_len;
		if (whole > 0) {
			process_data_interpolate_block(data_ptr_arr, pos, pos + whole);
			pos += whole;
		}
		if (pos < end) {
			process_data_interpolate_naive(data_ptr_arr, pos, end);
		}
	}

	_xfade_cnt -= (end - beg);
	if (_xfade_cnt <= 0) {
		_xfade_cnt = 0;
		// Comparing with the midpoint tolerates the rounding that builds up in the repeated float
		// additions.
		if (_xfade_pos < 0.5f) {
			// The transition ended on the long hold.
			_hold_len *= _hold_ratio;
		}
	}
}

void SnhTool::process_data_interpolate_naive(float** data_ptr_arr, int32_t beg, int32_t end)
{
	const int short_len = _hold_len;
	float x = _xfade_pos;
	int phase = _phase;
	int group = _group_cnt;
	for (int c = 0; c < _nbr_chn; ++c) {
		float* data = data_ptr_arr[c];
		float& a = _hold_val[c][0];
		float& b = _hold_val[c][1];
		x = _xfade_pos;
		phase = _phase;
		group = _group_cnt;
		for (int32_t i = beg; i < end; ++i) {
			if (phase == 0) {
				a = data[i];
				// The long hold b is refreshed only at the first short group, while a follows
				// every short group.
				if (group == 0) {
					b = a;
				}
			}
			data[i] = x * (a - b) + b;
			x += _xfade_step;
			++phase;
			if (phase >= short_len) {
				phase = 0;
				++group;
				if (group >= _hold_ratio) {
					group = 0;
				}
			}
		}
	}
	_xfade_pos = x;
	_phase = phase;
	_group_cnt = group;
}

void SnhTool::process_data_interpolate_block(float** data_ptr_arr, int32_t beg, int32_t end)
{
	const int short_len = _hold_len;
	const int32_t long_len = int32_t(short_len) * _hold_ratio;
	float x = _xfade_pos;
	for (int c = 0; c < _nbr_chn; ++c) {
		float* data = data_ptr_arr[c];
		float a = _hold_val[c][0];
		float b = _hold_val[c][1];
		x = _xfade_pos;
		for (int32_t lg = beg; lg < end; lg += long_len) {
			// Both holds are read before the inner loop overwrites their samples with the mix.
			b = data[lg];
			for (int32_t sg = lg; sg < lg + long_len; sg += short_len) {
				a = data[sg];
				for (int32_t i = sg; i < sg + short_len; ++i) {
					data[i] = x * (a - b) + b;
					x += _xfade_step;
				}
			}
		}
		_hold_val[c][0] = a;
		_hold_val[c][1] = b;
	}
	_xfade_pos = x;
	_phase = 0;
	_group_cnt = 0;
}

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
