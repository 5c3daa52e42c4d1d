/*
 * Connects dsp::BasicMixing to the quarnel class BasicMixingFpu: the calls are passed on with
 * their arguments in the same order, except mult_ip_2_2, which runs its own loop here. This layer
 * keeps nothing between calls and checks neither pointers nor counts, so whatever the target
 * requires of them applies directly to the caller. None of the functions returns a value, so a
 * caller working block by block has to remember the end level itself and pass it as the next beg.
 */
#include "lib/dsp/BasicMixing.h"

#include "lib/quarnel/dsp/BasicMixingFpu.h"

namespace dsp {

// The forwarders name their target only through this alias. Another class with the same static
// functions could be put here to redirect them together, but mult_ip_2_2 would not follow.
typedef quarnel::dsp::BasicMixingFpu Fpu;

// There is no separate source: the one non-const buffer is both input and output. The count comes
// before the level in the argument list.
void BasicMixing::scale_1_v(float* d, int32_t n, float v)
{
	Fpu::scale_1_v(d, n, v);
}

// Takes a level for each end of the block in place of the single v; how the level moves between
// them is decided by the target.
void BasicMixing::scale_1_vlr(float* d, int32_t n, float beg, float end)
{
	Fpu::scale_1_vlr(d, n, beg, end);
}

// Has the same parameter list as scale_1_vlr, so calling the wrong one of the two compiles without
// complaint. The same holds for the other vlr and vlrauto pairs below.
void BasicMixing::scale_1_vlrauto(float* d, int32_t n, float beg, float end)
{
	Fpu::scale_1_vlrauto(d, n, beg, end);
}

// Both buffers share one count and one level; different levels per buffer need two calls of
// scale_1_v.
void BasicMixing::scale_2_v(float* d1, float* d2, int32_t n, float v)
{
	Fpu::scale_2_v(d1, d2, n, v);
}

void BasicMixing::scale_2_vlr(float* d1, float* d2, int32_t n, float beg, float end)
{
	Fpu::scale_2_vlr(d1, d2, n, beg, end);
}

void BasicMixing::scale_2_vlrauto(float* d1, float* d2, int32_t n, float beg, float end)
{
	Fpu::scale_2_vlrauto(d1, d2, n, beg, end);
}

// Destinations come before sources, here and in the functions below. const on the source catches a
// swap only if the caller's source pointer is itself const; two plain float pointers can be
// exchanged unnoticed.
void BasicMixing::copy_1_1(float* d, const float* s, int32_t n)
{
	Fpu::copy_1_1(d, s, n);
}

void BasicMixing::copy_1_1_v(float* d, const float* s, int32_t n, float v)
{
	Fpu::copy_1_1_v(d, s, n, v);
}

void BasicMixing::copy_1_1_vlr(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_1_1_vlr(d, s, n, beg, end);
}

void BasicMixing::copy_1_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_1_1_vlrauto(d, s, n, beg, end);
}

// One source feeds two destinations, each with a pointer of its own, and both must hold what the
// target writes for the same n.
void BasicMixing::copy_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	Fpu::copy_1_2(d1, d2, s, n);
}

void BasicMixing::copy_1_2_v(float* d1, float* d2, const float* s, int32_t n, float v)
{
	Fpu::copy_1_2_v(d1, d2, s, n, v);
}

void BasicMixing::copy_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_1_2_vlr(d1, d2, s, n, beg, end);
}

void BasicMixing::copy_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_1_2_vlrauto(d1, d2, s, n, beg, end);
}

// The reverse shape of copy_1_2: two const sources and a single destination.
void BasicMixing::copy_2_1(float* d, const float* s1, const float* s2, int32_t n)
{
	Fpu::copy_2_1(d, s1, s2, n);
}

void BasicMixing::copy_2_1_v(float* d, const float* s1, const float* s2, int32_t n, float v)
{
	Fpu::copy_2_1_v(d, s1, s2, n, v);
}

// beg and end apply to the call as a whole; there is no way here to give s1 and s2 different
// levels.
void BasicMixing::copy_2_1_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_2_1_vlr(d, s1, s2, n, beg, end);
}

void BasicMixing::copy_2_1_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_2_1_vlrauto(d, s1, s2, n, beg, end);
}

// The order is both destinations, then both sources, not destination and source pair by pair.
void BasicMixing::copy_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	Fpu::copy_2_2(d1, d2, s1, s2, n);
}

void BasicMixing::copy_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float v)
{
	Fpu::copy_2_2_v(d1, d2, s1, s2, n, v);
}

void BasicMixing::copy_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_2_2_vlr(d1, d2, s1, s2, n, beg, end);
}

void BasicMixing::copy_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_2_2_vlrauto(d1, d2, s1, s2, n, beg, end);
}

// Takes two levels, vl and vr, where copy_1_2_v has one v for both destinations.
void BasicMixing::copy_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr)
{
	Fpu::copy_spread_1_2_v(d1, d2, s, n, vl, vr);
}

// The four levels are grouped by time, not by side: both beg values, then both end values. The
// arguments 0, 0, 1, 1 mean 0 to 1 on both sides, whereas 0, 1, 0, 1 mean a constant 0 for l and a
// constant 1 for r. All four are floats, so the compiler cannot notice a mix-up.
void BasicMixing::copy_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	Fpu::copy_spread_1_2_vlr(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
}

void BasicMixing::copy_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	Fpu::copy_spread_1_2_vlrauto(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
}

// pos is handed on as it comes, with no clamping in this layer.
void BasicMixing::copy_xfade_2_1_v(float* d, const float* s1, const float* s2, int32_t n, float pos)
{
	Fpu::copy_xfade_2_1_v(d, s1, s2, n, pos);
}

void BasicMixing::copy_xfade_2_1_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_xfade_2_1_vlr(d, s1, s2, n, beg, end);
}

void BasicMixing::copy_xfade_2_1_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_xfade_2_1_vlrauto(d, s1, s2, n, beg, end);
}

// The levels travel as one StereoLevel by reference, and this layer makes no copy, so the object
// has to stay valid and unchanged until the call returns.
void BasicMixing::copy_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l)
{
	Fpu::copy_mat_2_2_v(d1, d2, s1, s2, n, l);
}

// beg and end have the same type, so exchanging them compiles and reverses the direction of the
// change.
void BasicMixing::copy_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	Fpu::copy_mat_2_2_vlr(d1, d2, s1, s2, n, beg, end);
}

void BasicMixing::copy_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	Fpu::copy_mat_2_2_vlrauto(d1, d2, s1, s2, n, beg, end);
}

// The 2i side is a single pointer, where copy_1_2 takes d1 and d2. n is passed on unchanged,
// without any conversion for the different layout.
void BasicMixing::copy_1_2i(float* d, const float* s, int32_t n)
{
	Fpu::copy_1_2i(d, s, n);
}

void BasicMixing::copy_1_2i_v(float* d, const float* s, int32_t n, float v)
{
	Fpu::copy_1_2i_v(d, s, n, v);
}

void BasicMixing::copy_1_2i_vlr(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_1_2i_vlr(d, s, n, beg, end);
}

void BasicMixing::copy_1_2i_vlrauto(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_1_2i_vlrauto(d, s, n, beg, end);
}

// Here the sources are two separate buffers and the destination is the single 2i pointer.
void BasicMixing::copy_2_2i(float* d, const float* s1, const float* s2, int32_t n)
{
	Fpu::copy_2_2i(d, s1, s2, n);
}

void BasicMixing::copy_2_2i_v(float* d, const float* s1, const float* s2, int32_t n, float v)
{
	Fpu::copy_2_2i_v(d, s1, s2, n, v);
}

void BasicMixing::copy_2_2i_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_2_2i_vlr(d, s1, s2, n, beg, end);
}

void BasicMixing::copy_2_2i_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::copy_2_2i_vlrauto(d, s1, s2, n, beg, end);
}

// The 2i buffer is now on the source side. The parameter list equals that of copy_1_2i, so the
// direction is chosen by the function name alone.
void BasicMixing::copy_2i_1(float* d, const float* s, int32_t n)
{
	Fpu::copy_2i_1(d, s, n);
}

void BasicMixing::copy_2i_1_v(float* d, const float* s, int32_t n, float v)
{
	Fpu::copy_2i_1_v(d, s, n, v);
}

void BasicMixing::copy_2i_1_vlr(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_2i_1_vlr(d, s, n, beg, end);
}

void BasicMixing::copy_2i_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_2i_1_vlrauto(d, s, n, beg, end);
}

// Splits the roles the other way round from copy_2_2i: one 2i source and two separate
// destinations.
void BasicMixing::copy_2i_2(float* d1, float* d2, const float* s, int32_t n)
{
	Fpu::copy_2i_2(d1, d2, s, n);
}

void BasicMixing::copy_2i_2_v(float* d1, float* d2, const float* s, int32_t n, float v)
{
	Fpu::copy_2i_2_v(d1, d2, s, n, v);
}

void BasicMixing::copy_2i_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_2i_2_vlr(d1, d2, s, n, beg, end);
}

void BasicMixing::copy_2i_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::copy_2i_2_vlrauto(d1, d2, s, n, beg, end);
}

// The mix functions repeat the parameter lists of their copy namesakes, so replacing one by the
// other is a change of name only and the compiler will not point out a wrong choice. The xfade
// group has no mix counterpart here.
void BasicMixing::mix_1_1(float* d, const float* s, int32_t n)
{
	Fpu::mix_1_1(d, s, n);
}

void BasicMixing::mix_1_1_v(float* d, const float* s, int32_t n, float v)
{
	Fpu::mix_1_1_v(d, s, n, v);
}

void BasicMixing::mix_1_1_vlr(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_1_1_vlr(d, s, n, beg, end);
}

void BasicMixing::mix_1_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_1_1_vlrauto(d, s, n, beg, end);
}

void BasicMixing::mix_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	Fpu::mix_1_2(d1, d2, s, n);
}

void BasicMixing::mix_1_2_v(float* d1, float* d2, const float* s, int32_t n, float v)
{
	Fpu::mix_1_2_v(d1, d2, s, n, v);
}

void BasicMixing::mix_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_1_2_vlr(d1, d2, s, n, beg, end);
}

void BasicMixing::mix_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_1_2_vlrauto(d1, d2, s, n, beg, end);
}

void BasicMixing::mix_2_1(float* d, const float* s1, const float* s2, int32_t n)
{
	Fpu::mix_2_1(d, s1, s2, n);
}

void BasicMixing::mix_2_1_v(float* d, const float* s1, const float* s2, int32_t n, float v)
{
	Fpu::mix_2_1_v(d, s1, s2, n, v);
}

void BasicMixing::mix_2_1_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::mix_2_1_vlr(d, s1, s2, n, beg, end);
}

void BasicMixing::mix_2_1_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::mix_2_1_vlrauto(d, s1, s2, n, beg, end);
}

void BasicMixing::mix_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	Fpu::mix_2_2(d1, d2, s1, s2, n);
}

void BasicMixing::mix_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float v)
{
	Fpu::mix_2_2_v(d1, d2, s1, s2, n, v);
}

void BasicMixing::mix_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::mix_2_2_vlr(d1, d2, s1, s2, n, beg, end);
}

void BasicMixing::mix_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::mix_2_2_vlrauto(d1, d2, s1, s2, n, beg, end);
}

// As in copy_spread_1_2_v, the level for l stands before the one for r.
void BasicMixing::mix_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr)
{
	Fpu::mix_spread_1_2_v(d1, d2, s, n, vl, vr);
}

// Uses the argument order of copy_spread_1_2_vlr, with both beg levels ahead of both end levels.
void BasicMixing::mix_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	Fpu::mix_spread_1_2_vlr(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
}

void BasicMixing::mix_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	Fpu::mix_spread_1_2_vlrauto(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
}

// Shares the StereoLevel type with the copy_mat functions, so one level object can serve both
// groups.
void BasicMixing::mix_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l)
{
	Fpu::mix_mat_2_2_v(d1, d2, s1, s2, n, l);
}

void BasicMixing::mix_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	Fpu::mix_mat_2_2_vlr(d1, d2, s1, s2, n, beg, end);
}

void BasicMixing::mix_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	Fpu::mix_mat_2_2_vlrauto(d1, d2, s1, s2, n, beg, end);
}

// Follows the pointer convention of copy_1_2i, with one pointer for the 2i side.
void BasicMixing::mix_1_2i(float* d, const float* s, int32_t n)
{
	Fpu::mix_1_2i(d, s, n);
}

void BasicMixing::mix_1_2i_v(float* d, const float* s, int32_t n, float v)
{
	Fpu::mix_1_2i_v(d, s, n, v);
}

void BasicMixing::mix_1_2i_vlr(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_1_2i_vlr(d, s, n, beg, end);
}

void BasicMixing::mix_1_2i_vlrauto(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_1_2i_vlrauto(d, s, n, beg, end);
}

void BasicMixing::mix_2_2i(float* d, const float* s1, const float* s2, int32_t n)
{
	Fpu::mix_2_2i(d, s1, s2, n);
}

void BasicMixing::mix_2_2i_v(float* d, const float* s1, const float* s2, int32_t n, float v)
{
	Fpu::mix_2_2i_v(d, s1, s2, n, v);
}

void BasicMixing::mix_2_2i_vlr(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::mix_2_2i_vlr(d, s1, s2, n, beg, end);
}

void BasicMixing::mix_2_2i_vlrauto(float* d, const float* s1, const float* s2, int32_t n, float beg, float end)
{
	Fpu::mix_2_2i_vlrauto(d, s1, s2, n, beg, end);
}

// Takes the 2i buffer as its source, as copy_2i_1 does.
void BasicMixing::mix_2i_1(float* d, const float* s, int32_t n)
{
	Fpu::mix_2i_1(d, s, n);
}

void BasicMixing::mix_2i_1_v(float* d, const float* s, int32_t n, float v)
{
	Fpu::mix_2i_1_v(d, s, n, v);
}

void BasicMixing::mix_2i_1_vlr(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_2i_1_vlr(d, s, n, beg, end);
}

void BasicMixing::mix_2i_1_vlrauto(float* d, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_2i_1_vlrauto(d, s, n, beg, end);
}

void BasicMixing::mix_2i_2(float* d1, float* d2, const float* s, int32_t n)
{
	Fpu::mix_2i_2(d1, d2, s, n);
}

void BasicMixing::mix_2i_2_v(float* d1, float* d2, const float* s, int32_t n, float v)
{
	Fpu::mix_2i_2_v(d1, d2, s, n, v);
}

void BasicMixing::mix_2i_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_2i_2_vlr(d1, d2, s, n, beg, end);
}

void BasicMixing::mix_2i_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg, float end)
{
	Fpu::mix_2i_2_vlrauto(d1, d2, s, n, beg, end);
}

// There is no level parameter: the factors come from the const buffer s, sample by sample, and d
// is both operand and result.
void BasicMixing::mult_ip_1_1(float* d, const float* s, int32_t n)
{
	Fpu::mult_ip_1_1(d, s, n);
}

// The same factors from s are used for d1 and d2; mult_ip_2_2 is the variant with a factor buffer
// for each.
void BasicMixing::mult_ip_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	Fpu::mult_ip_1_2(d1, d2, s, n);
}

// Multiplies each destination by its own source, so a 0.5 in d1 and a 0.5 in s1 leave 0.25 in d1.
// Within a step d1 is written before s2 is read: if s2 is the same buffer as d1, d2 is multiplied
// by the updated value. A count of zero or less leaves both buffers untouched.
void BasicMixing::mult_ip_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d1[k] = d1[k] * s1[k];
		d2[k] = d2[k] * s2[k];
	}
}

void BasicMixing::clear(float* d, int32_t n)
{
	Fpu::clear(d, n);
}

// The count precedes the value, and int and float convert into each other silently: fill(d, 0.5f,
// 64) would pass a count of 0 and a value of 64.
void BasicMixing::fill(float* d, int32_t n, float v)
{
	Fpu::fill(d, n, v);
}

// Takes a value for each end of the buffer instead of one v, in the order beg, end.
void BasicMixing::fill_lr(float* d, int32_t n, float beg, float end)
{
	Fpu::fill_lr(d, n, beg, end);
}

void BasicMixing::fill_lrauto(float* d, int32_t n, float beg, float end)
{
	Fpu::fill_lrauto(d, n, beg, end);
}

void BasicMixing::add_cst_1_1(float* d, int32_t n, float c)
{
	Fpu::add_cst_1_1(d, n, c);
}

// The one constant c goes to both buffers; separate constants need two calls of add_cst_1_1.
void BasicMixing::add_cst_1_2(float* d1, float* d2, int32_t n, float c)
{
	Fpu::add_cst_1_2(d1, d2, n, c);
}

// Both buffers are non-const and no separate source exists, so a caller that still needs the
// inputs has to copy them before the call.
void BasicMixing::add_sub_ip_2_2(float* d1, float* d2, int32_t n)
{
	Fpu::add_sub_ip_2_2(d1, d2, n);
}

}  // namespace dsp
