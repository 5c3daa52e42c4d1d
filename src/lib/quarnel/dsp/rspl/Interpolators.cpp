/*
 * Computes resampled output by sliding a short window over the source at a fractional position.
 * Both classes hand their blocks to run_block and differ there only in the window length and the
 * formula passed as a lambda. The channel count stored by do_start decides how many source and
 * destination pointers are followed.
 */
#include "lib/quarnel/dsp/rspl/Interpolators.h"

namespace quarnel {
namespace dsp {
namespace rspl {

namespace {

// The block loop shared by both members; F computes one output from the window.
template <int LEN, class F>
int32_t run_block(int nbr_chn, float** dest_ptr_arr, const float** src_ptr_arr, int32_t nbr_spl,
                  int32_t src_len, math::FixedPoint pos, math::FixedPoint rate,
                  math::FixedPoint rate_step, F fnc)
{
	// Highest integer position whose whole window still fits: with src_len 10 and LEN 4 it is 6,
	// which reads samples 6 to 9.
	const int64_t last_pos = int64_t(src_len) - LEN;
	int32_t i = 0;
	do {
		const float f = pos.get_frac_val_flt();
		const int32_t k = pos.get_int_val();
		for (int c = 0; c < nbr_chn; ++c) {
			dest_ptr_arr[c][i] = fnc(src_ptr_arr[c] + k, f);
		}
		// The old rate moves the position before the rate itself steps, so n steps advance pos by
		// n * rate + rate_step * n * (n - 1) / 2. pos is a local copy; only the sample count goes
		// back to the caller.
		pos += rate;
		rate += rate_step;
		++i;
	} while (i < nbr_spl && int64_t(pos.get_int_val()) <= last_pos);

	return i;
}

}  // namespace

void InterpolatorLerp::do_set_ovrspl_l2(int /*ovrspl_l2*/)
{
}

int InterpolatorLerp::do_get_impulse_len() const
{
	return IMPULSE_LEN;
}

math::FixedPoint InterpolatorLerp::do_get_group_delay() const
{
	return math::FixedPoint(1, 0);
}

void InterpolatorLerp::do_start(int nbr_chn)
{
	_nbr_chn = nbr_chn;
}

int32_t InterpolatorLerp::do_process_block(float** dest_ptr_arr, const float** src_ptr_arr,
                                           int32_t nbr_spl, int32_t src_len, math::FixedPoint pos,
                                           math::FixedPoint rate, math::FixedPoint rate_step)
{
	return run_block<IMPULSE_LEN>(_nbr_chn, dest_ptr_arr, src_ptr_arr, nbr_spl, src_len, pos,
	                              rate, rate_step, [](const float* x, float f) { return x[0] + (x[1] - x[0]) * f; });
}

void InterpolatorHermite43::do_set_ovrspl_l2(int /*ovrspl_l2*/)
{
}

int InterpolatorHermite43::do_get_impulse_len() const
{
	return IMPULSE_LEN;
}

math::FixedPoint InterpolatorHermite43::do_get_group_delay() const
{
	// At fraction 0 the output is x[1], two samples before x[3], the last of the window.
	return math::FixedPoint(2, 0);
}

void InterpolatorHermite43::do_start(int nbr_chn)
{
	_nbr_chn = nbr_chn;
}

int32_t InterpolatorHermite43::do_process_block(float** dest_ptr_arr, const float** src_ptr_arr,
                                                int32_t nbr_spl, int32_t src_len, math::FixedPoint pos,
                                                math::FixedPoint rate, math::FixedPoint rate_step)
{
	return run_block<IMPULSE_LEN>(_nbr_chn, dest_ptr_arr, src_ptr_arr, nbr_spl, src_len, pos,
	                              rate, rate_step, [](const float* x, float f) { return interpolate(x[0], x[1], x[2], x[3], f); });
}

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
