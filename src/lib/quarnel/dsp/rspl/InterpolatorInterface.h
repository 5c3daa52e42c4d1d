// An interpolator of the resampling library: reads a block of source samples laid out
// in playing order and writes one output sample per step at a fixed-point read
// position that advances by a rate, the rate itself advancing by a rate increment.
#pragma once

#include "lib/quarnel/math/FixedPoint.h"

#include <cstdint>

namespace quarnel {
namespace dsp {
namespace rspl {

class InterpolatorInterface {
public:
	InterpolatorInterface() = default;
	virtual ~InterpolatorInterface() = default;

	// Base-2 logarithm of the oversampling factor at which the caller renders.
	void set_ovrspl_l2(int ovrspl_l2) { do_set_ovrspl_l2(ovrspl_l2); }
	// Consecutive source samples read for one output sample.
	int get_impulse_len() const { return do_get_impulse_len(); }
	math::FixedPoint get_group_delay() const { return do_get_group_delay(); }
	// Number of channels of the next blocks, 1 to 32.
	void start(int nbr_chn) { do_start(nbr_chn); }

	// pos is relative to src_ptr_arr[c][0]; src_len is the number of valid source
	// samples per channel from there. The caller guarantees nbr_spl >= 1, rate >= 0 and
	// 0 <= pos with an integer part of at most src_len - impulse length, so the first
	// sample is always produced. Returns the number of samples written, 1 to nbr_spl:
	// fewer when the window would pass src_len.
	int32_t process_block(float** dest_ptr_arr, const float** src_ptr_arr, int32_t nbr_spl,
	                      int32_t src_len, math::FixedPoint pos, math::FixedPoint rate,
	                      math::FixedPoint rate_step)
	{
		return do_process_block(dest_ptr_arr, src_ptr_arr, nbr_spl, src_len, pos, rate, rate_step);
	}

protected:
	virtual void do_set_ovrspl_l2(int ovrspl_l2) = 0;
	virtual int do_get_impulse_len() const = 0;
	virtual math::FixedPoint do_get_group_delay() const = 0;
	virtual void do_start(int nbr_chn) = 0;
	virtual int32_t do_process_block(float** dest_ptr_arr, const float** src_ptr_arr,
	                                 int32_t nbr_spl, int32_t src_len, math::FixedPoint pos,
	                                 math::FixedPoint rate, math::FixedPoint rate_step) = 0;

	int _nbr_chn = 1;
};

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
