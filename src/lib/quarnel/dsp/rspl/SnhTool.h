// Multi-channel sample-and-hold stage for a signal rendered at an oversampled rate.
//
// Holds each sample over a power-of-two number of samples chosen from the playback
// rate (so that a slowly played source gets steps of half to one source sample, and
// never longer than the oversampling factor) and cross-fades over 256 samples when the
// hold length changes. Also gives a renderer the hold length and phase of a block and
// the per-group form of its position, rate and rate increment.
#pragma once

#include "lib/quarnel/math/FixedPoint.h"

#include <cstdint>

namespace quarnel {
namespace dsp {
namespace rspl {

class SnhTool {
public:
	enum { MAX_NBR_CHN = 32 };
	enum { XFADE_LEN = 256 };

	SnhTool();
	virtual ~SnhTool() = default;

	void set_nbr_chn(int nbr_chn);
	void set_ovrspl(int ovrspl_l2);
	void clear_buffers();

	// In place over nbr_spl samples of every channel; rate and rate_step are the
	// per-sample rate at the first sample and its per-sample increment.
	void process_data(float** data_ptr_arr, int32_t nbr_spl, const math::FixedPoint& rate,
	                  const math::FixedPoint& rate_step);

	void compute_snh_data(int& snh_len, int& snh_pos, int32_t nbr_spl, const math::FixedPoint& rate,
	                      const math::FixedPoint& rate_step) const;
	void adjust_rate_param(int32_t& nbr_skip, math::FixedPoint& pos, math::FixedPoint& rate,
	                       math::FixedPoint& rate_step, int snh_len, int snh_pos);

	void process_data_steady_state(float** data_ptr_arr, int32_t beg, int32_t end);
	void process_data_steady_state_naive(float** data_ptr_arr, int32_t beg, int32_t end);
	void process_data_steady_state_block(float** data_ptr_arr, int32_t beg, int32_t end);
	void process_data_interpolate(float** data_ptr_arr, int32_t beg, int32_t end);
	void process_data_interpolate_naive(float** data_ptr_arr, int32_t beg, int32_t end);
	void process_data_interpolate_block(float** data_ptr_arr, int32_t beg, int32_t end);

	// The hold length for a rate: 1 when the rate is above 1/2 or 0, else the smallest
	// power of two h >= 2 with h * rate > 1/2, at most 2^ovrspl_l2.
	int compute_hold_len(const math::FixedPoint& rate) const;

	int get_hold_len() const { return _hold_len; }
	int get_phase() const { return _phase; }
	bool is_in_transition() const { return _xfade_cnt > 0; }
	float get_xfade_pos() const { return _xfade_pos; }

private:
	// Short-hold value A and long-hold value B of each channel.
	float _hold_val[MAX_NBR_CHN][2];
	int _nbr_chn = 1;
	int _ovrspl_l2 = 0;
	int _hold_len = 1;  // during a transition: the short hold length
	int _phase = 0;
	float _xfade_pos = 0;
	float _xfade_step = 0;
	int _xfade_cnt = 0;
	int _group_cnt = 0;
	int _hold_ratio = 1;  // long hold length / short hold length during a transition
};

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
