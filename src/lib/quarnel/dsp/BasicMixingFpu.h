// Plain block mixing kernels: the reference arithmetic of both routine tables.
//
// Single precision, frames in increasing order, every input of a frame read before any
// output of that frame is written, so a destination may be the very buffer of a source
// of the same layout. Gains ramp from beg by step = (end - beg) / n (spread and matrix
// ramps: step = (end - beg) * (1.0f / n)), the gain advanced by addition after each
// frame; end itself is the first gain of the next block. A length of 0 or less does
// nothing. Buffers may have any float alignment.
#pragma once

#include "lib/quarnel/dsp/StereoLevel.h"

#include <cstdint>

namespace quarnel {
namespace dsp {

class BasicMixingFpu
{
public:
	BasicMixingFpu() = delete;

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
	static void copy_4_4i(float* d, const float* s1, const float* s2, const float* s3, const float* s4, int32_t n);
	static void copy_2_4i2(float* d, const float* s1, const float* s2, int32_t n);
	static void copy_1_ni1(float* d, const float* s, int32_t n, int chn);

	// Copy from interleaved
	static void copy_2i_1(float* d, const float* s, int32_t n);
	static void copy_2i_1_v(float* d, const float* s, int32_t n, float v);
	static void copy_2i_1_vlr(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_2i_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end);
	static void copy_2i_2(float* d1, float* d2, const float* s, int32_t n);
	static void copy_2i_2_v(float* d1, float* d2, const float* s, int32_t n, float v);
	static void copy_2i_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void copy_2i_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end);
	static void copy_4i_4(float* d1, float* d2, float* d3, float* d4, const float* s, int32_t n);
	static void copy_4i2_2(float* d1, float* d2, const float* s, int32_t n);
	static void copy_ni1_1(float* d, const float* s, int32_t n, int chn);
	static void copy_nip_mip(float* d, const float* s, int32_t n, int dst_chn, int src_chn, int nbr_chn);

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
	static void mult_1_1(float* d, const float* s1, const float* s2, int32_t n);
	static void mult_ip_1_1(float* d, const float* s, int32_t n);
	static void mult_ip_1_2(float* d1, float* d2, const float* s, int32_t n);
	static void mult_ip_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n);

	// Fill and clear
	static void clear(float* d, int32_t n);
	static void clear_nim(float* d, int32_t n, int nbr_chn, int gap);
	static void fill(float* d, int32_t n, float v);
	static void fill_lr(float* d, int32_t n, float beg, float end);
	static void fill_lrauto(float* d, int32_t n, float beg, float end);

	// Constants
	static void add_cst_1_1(float* d, int32_t n, float c);
	static void add_cst_1_2(float* d1, float* d2, int32_t n, float c);
	static void linop_cst_1_1(float* d, const float* s, int32_t n, float mul, float add);
	static void linop_cst_ip_1(float* d, int32_t n, float mul, float add);
	static void add_sub_ip_2_2(float* d1, float* d2, int32_t n);
};

}  // namespace dsp
}  // namespace quarnel
