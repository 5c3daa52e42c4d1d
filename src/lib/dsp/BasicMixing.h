// Plain block mixing routines, called directly.
//
// The same arithmetic, bit for bit, as quarnel::dsp::BasicMixingFpu (see there for the
// ramp and aliasing rules), with one difference: mult_ip_2_2 reads the second factor
// after it has stored the first product, so there d1 must not be s2.
#pragma once

#include "lib/dsp/StereoLevel.h"

#include <cstdint>

namespace dsp {

class BasicMixing
{
public:
	BasicMixing() = delete;

	// Scale in place
	static void scale_1_v(float* d, int32_t n, float v);
	static void scale_1_vlr(float* d, int32_t n, float beg, float end);
	static void scale_1_vlrauto(float* d, int32_t n, float beg, float end);
	static void scale_2_v(float* d1, float* d2, int32_t n, float v);
	static void scale_2_vlr(float* d1, float* d2, int32_t n, float beg, float end);
	static void scale_2_vlrauto(float* d1, float* d2, int32_t n, float beg, float end);

	// Copy, planar
	static void copy_1_1(float* d, const float* s, int32_t n);
	static void copy_1_1_v(float* d, const float* s, int32_t n, float v);
	static void copy_1_1_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_1_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_1_2(float* d1, float* d2, const float* s, int32_t n);
	static void copy_1_2_v(float* d1, float* d2, const float* s, int32_t n, float v);
	static void copy_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void copy_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void copy_2_1(float* d, const float* s1, const float* s2, int32_t n);
	static void copy_2_1_v(float* d, const float* s1, const float* s2, int32_t n, float v);
	static void copy_2_1_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void copy_2_1_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void copy_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n);
	static void copy_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float v);
	static void copy_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void copy_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end);

	// Copy: spread, cross-fade, matrix
	static void copy_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr);
	static void copy_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r);
	static void copy_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r);
	static void copy_xfade_2_1_v(float* d, const float* s1, const float* s2, int32_t n, float pos);
	static void copy_xfade_2_1_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void copy_xfade_2_1_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void copy_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l);
	static void copy_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end);
	static void copy_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end);

	// Copy to interleaved
	static void copy_1_2i(float* d, const float* s, int32_t n);
	static void copy_1_2i_v(float* d, const float* s, int32_t n, float v);
	static void copy_1_2i_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_1_2i_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_2_2i(float* d, const float* s1, const float* s2, int32_t n);
	static void copy_2_2i_v(float* d, const float* s1, const float* s2, int32_t n, float v);
	static void copy_2_2i_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void copy_2_2i_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);

	// Copy from interleaved
	static void copy_2i_1(float* d, const float* s, int32_t n);
	static void copy_2i_1_v(float* d, const float* s, int32_t n, float v);
	static void copy_2i_1_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_2i_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_2i_2(float* d1, float* d2, const float* s, int32_t n);
	static void copy_2i_2_v(float* d1, float* d2, const float* s, int32_t n, float v);
	static void copy_2i_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void copy_2i_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end);

	// Mix, planar
	static void mix_1_1(float* d, const float* s, int32_t n);
	static void mix_1_1_v(float* d, const float* s, int32_t n, float v);
	static void mix_1_1_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void mix_1_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void mix_1_2(float* d1, float* d2, const float* s, int32_t n);
	static void mix_1_2_v(float* d1, float* d2, const float* s, int32_t n, float v);
	static void mix_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void mix_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void mix_2_1(float* d, const float* s1, const float* s2, int32_t n);
	static void mix_2_1_v(float* d, const float* s1, const float* s2, int32_t n, float v);
	static void mix_2_1_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void mix_2_1_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void mix_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n);
	static void mix_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float v);
	static void mix_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void mix_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end);

	// Mix: spread, matrix
	static void mix_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr);
	static void mix_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r);
	static void mix_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r);
	static void mix_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l);
	static void mix_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end);
	static void mix_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end);

	// Mix, interleaved
	static void mix_1_2i(float* d, const float* s, int32_t n);
	static void mix_1_2i_v(float* d, const float* s, int32_t n, float v);
	static void mix_1_2i_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void mix_1_2i_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void mix_2_2i(float* d, const float* s1, const float* s2, int32_t n);
	static void mix_2_2i_v(float* d, const float* s1, const float* s2, int32_t n, float v);
	static void mix_2_2i_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void mix_2_2i_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end);
	static void mix_2i_1(float* d, const float* s, int32_t n);
	static void mix_2i_1_v(float* d, const float* s, int32_t n, float v);
	static void mix_2i_1_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void mix_2i_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void mix_2i_2(float* d1, float* d2, const float* s, int32_t n);
	static void mix_2i_2_v(float* d1, float* d2, const float* s, int32_t n, float v);
	static void mix_2i_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void mix_2i_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end);

	// Multiply
	static void mult_ip_1_1(float* d, const float* s, int32_t n);
	static void mult_ip_1_2(float* d1, float* d2, const float* s, int32_t n);
	static void mult_ip_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n);

	// Fill and clear
	static void clear(float* d, int32_t n);
	static void fill(float* d, int32_t n, float v);
	static void fill_lr(float* d, int32_t n, float beg, float end);
	static void fill_lrauto(float* d, int32_t n, float beg, float end);

	// Constants
	static void add_cst_1_1(float* d, int32_t n, float c);
	static void add_cst_1_2(float* d1, float* d2, int32_t n, float c);
	static void add_sub_ip_2_2(float* d1, float* d2, int32_t n);
};

}  // namespace dsp
