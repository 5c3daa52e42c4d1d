// Vector block mixing kernels over 128-bit registers (SSE).
//
// The operations of BasicMixingFpu with the same names and arguments, except the four
// n-channel ones. Every buffer argument must start on a 16-byte boundary (MemOp is the
// aligned access policy); any length from 0 up is fine. Frames go in groups of four
// with one vector load and store per buffer, then the n & 3 frames left one by one
// with the plain arithmetic.
//
// Where the results differ from the plain kernels (in the last bits only):
// - ramps: the gains of the four lanes are beg + k * step (k = 0..3, one product) and
//   advance by 4 * step per group; the frames after the last group ramp from the gain
//   reached to end with their own step, so the block still ends one step short of end;
// - spread ramps take step = (end - beg) / n here, not (end - beg) * (1 / n);
// - mix_2_1 and its gain forms add the two contributions in turn, (d + s1 * g) + s2 * g.
#pragma once

#include "lib/quarnel/dsp/StereoLevel.h"

#include <cstdint>

namespace quarnel {
namespace dsp {

template <class MemOp>
class BasicMixingSse
{
public:
	BasicMixingSse() = delete;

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
	static void fill(float* d, int32_t n, float v);
	static void fill_lr(float* d, int32_t n, float beg, float end);
	static void fill_lrauto(float* d, int32_t n, float beg, float end);

	// Constants
	static void add_cst_1_1(float* d, int32_t n, float c);
	static void add_cst_1_2(float* d1, float* d2, int32_t n, float c);
	static void linop_cst_1_1(float* d, const float* s, int32_t n, float mul, float add);
	static void linop_cst_ip_1(float* d, int32_t n, float mul, float add);
	static void add_sub_ip_2_2(float* d1, float* d2, int32_t n);

	// Lane offsets of a ramp and the lane advance per group.
	alignas(16) static const float _cst_0123[4];
	alignas(16) static const float _cst_4444[4];
};

}  // namespace dsp
}  // namespace quarnel
