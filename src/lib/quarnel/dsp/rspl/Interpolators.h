// The two interpolators: two-point linear and four-point third-order Hermite.
#pragma once

#include "lib/quarnel/dsp/rspl/InterpolatorInterface.h"

namespace quarnel {
namespace dsp {
namespace rspl {

// Reads src[k] and src[k + 1]: x0 + (x1 - x0) * f.
class InterpolatorLerp : public InterpolatorInterface {
public:
	enum { IMPULSE_LEN = 2 };

protected:
	void do_set_ovrspl_l2(int ovrspl_l2) override;
	int do_get_impulse_len() const override;
	math::FixedPoint do_get_group_delay() const override;
	void do_start(int nbr_chn) override;
	int32_t do_process_block(float** dest_ptr_arr, const float** src_ptr_arr, int32_t nbr_spl,
	                         int32_t src_len, math::FixedPoint pos, math::FixedPoint rate,
	                         math::FixedPoint rate_step) override;
};

// Reads src[k] .. src[k + 3]: the Hermite curve from src[k + 1] (f = 0) towards
// src[k + 2] (f -> 1).
class InterpolatorHermite43 : public InterpolatorInterface {
public:
	enum { IMPULSE_LEN = 4 };

	static inline float interpolate(float x0, float x1, float x2, float x3, float f)
	{
		const float c1 = (x2 - x0) * 0.5f;
		const float c3 = (x1 - x2) * 1.5f + (x3 - x0) * 0.5f;
		const float c2 = (x0 - x1 + c1) - c3;
		return ((c3 * f + c2) * f + c1) * f + x1;
	}

protected:
	void do_set_ovrspl_l2(int ovrspl_l2) override;
	int do_get_impulse_len() const override;
	math::FixedPoint do_get_group_delay() const override;
	void do_start(int nbr_chn) override;
	int32_t do_process_block(float** dest_ptr_arr, const float** src_ptr_arr, int32_t nbr_spl,
	                         int32_t src_len, math::FixedPoint pos, math::FixedPoint rate,
	                         math::FixedPoint rate_step) override;
};

}  // namespace rspl
}  // namespace dsp
}  // namespace quarnel
