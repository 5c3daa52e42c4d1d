// Definitions of the BasicMixingSse kernels; included once, by BasicMixingSse.cpp.
#pragma once

#include "lib/quarnel/dsp/BasicMixingFpu.h"
#include "lib/quarnel/dsp/BasicMixingSse.h"

#include <cstring>
#include <xmmintrin.h>

namespace quarnel {
namespace dsp {

// GainRamp::make multiplies this table by the step to offset the four lanes. It is read through
// MemOp::load_f32, so the 16-byte alignment has to stay for an aligned policy.
template <class MemOp>
alignas(16) const float BasicMixingSse<MemOp>::_cst_0123[4] = {0, 1, 2, 3};

// Turns a per-frame step into a per-group advance, since each lane jumps four frames at a time.
template <class MemOp>
alignas(16) const float BasicMixingSse<MemOp>::_cst_4444[4] = {4, 4, 4, 4};

namespace sse_mixing {

// Gain policies, one value per lane; next() moves to the following group.
struct GainNone {
	// Returning the samples untouched lets the vec_ templates serve the forms without gain too;
	// vec_1_1 without MIX then becomes a bare load and store.
	__m128 apply(__m128 x) const { return x; }
	// Empty, but required: the vec_ loops call next() on whatever policy they are given.
	void next() {}
};

// Constant gain. It has no state to advance, so the plain kernel can finish the block with the
// same scalar value.
struct GainCst {
	explicit GainCst(float v)
	: _v(_mm_set1_ps(v))
	{}
	__m128 apply(__m128 x) const { return _mm_mul_ps(x, _v); }
	void next() {}
	__m128 _v;
};

// Linear gain ramp. The object is modified by the vec_ function it is passed to, and reached() is
// then read to start the plain kernel on the frames left.
struct GainRamp {
	// Lanes beg + k * step, k = 0..3, each advanced by 4 * step per group.
	template <class MemOp, class Cst>
	static GainRamp make(float beg, float step)
	{
		// The step is per frame, not per group; the two tables scale it for the lanes and for the
		// advance.
		const __m128 st = _mm_set1_ps(step);
		GainRamp r;
		// With beg = 1 and step = 0.5 the lanes start at 1, 1.5, 2, 2.5 and _s is 2, so the second
		// group uses 3, 3.5, 4, 4.5.
		r._g = _mm_add_ps(_mm_set1_ps(beg), _mm_mul_ps(st, MemOp::load_f32(Cst::_cst_0123)));
		r._s = _mm_mul_ps(st, MemOp::load_f32(Cst::_cst_4444));
		return r;
	}
	__m128 apply(__m128 x) const { return _mm_mul_ps(x, _g); }
	// To be called once per group, after the gain has been applied to all channels of that group;
	// an extra or early call would shift the ramp by four frames.
	void next() { _g = _mm_add_ps(_g, _s); }
	// The gain due to the frame after the groups done so far.
	float reached(float beg, int32_t done) const { return (done > 0) ? _mm_cvtss_f32(_g) : beg; }
	// Gains of the current group, lane 0 being the earliest frame. After next() lane 0 is the gain
	// of the first frame not yet done, which is why reached() extracts that lane: beg = 0, step =
	// 1 and one group done give 4.
	__m128 _g;
	// Advance per group, four times the step in every lane.
	__m128 _s;
};

// Number of frames covered by whole groups: 7 gives 4, 3 gives 0. The test on n matters for
// negative lengths: -1 & ~3 is -4, and a caller comparing done < n would then hand the plain
// kernel 3 frames starting before the buffer.
inline int32_t group_end(int32_t n)
{
	return (n > 0) ? (n & ~int32_t(3)) : 0;
}

// Writes four samples, or accumulates them into the destination when MIX is set. MIX is a template
// constant, so the choice costs nothing per group. The address must suit MemOp, which holds for
// offsets that are multiples of four floats from an aligned start.
template <bool MIX, class MemOp>
inline void put(float* d, __m128 x)
{
	if (MIX) {
		x = _mm_add_ps(x, MemOp::load_f32(d));
	}
	MemOp::store_f32(d, x);
}

// Each vec_ function processes the whole groups of the block and returns the number of
// frames done; the gain is left as it stands for the next frame.

template <class MemOp, class G>
int32_t vec_scale_1(float* d, int32_t n, G& g)
{
	// A return value of ne rather than n tells the caller where the plain kernel must take over;
	// for n below 4 it is 0 and the gain is still at its start.
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		MemOp::store_f32(d + k, g.apply(MemOp::load_f32(d + k)));
		g.next();
	}
	return ne;
}

// Both channels get the same gain for a given frame, so the policy advances only after the second
// store.
template <class MemOp, class G>
int32_t vec_scale_2(float* d1, float* d2, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		MemOp::store_f32(d1 + k, g.apply(MemOp::load_f32(d1 + k)));
		MemOp::store_f32(d2 + k, g.apply(MemOp::load_f32(d2 + k)));
		g.next();
	}
	return ne;
}

// Basis of the one-to-one copies and mixes. The source is loaded before the destination is
// written, so both may be the same buffer.
template <class MemOp, bool MIX, class G>
int32_t vec_1_1(float* d, const float* s, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		put<MIX, MemOp>(d + k, g.apply(MemOp::load_f32(s + k)));
		g.next();
	}
	return ne;
}

// The gain is applied once and the product written twice. Loading the source before the first
// store keeps the second output right when d1 is the source buffer.
template <class MemOp, bool MIX, class G>
int32_t vec_1_2(float* d1, float* d2, const float* s, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 x = g.apply(MemOp::load_f32(s + k));
		put<MIX, MemOp>(d1 + k, x);
		put<MIX, MemOp>(d2 + k, x);
		g.next();
	}
	return ne;
}

// Sums two sources into one destination. The copy applies the gain once to the sum, the mix
// applies it to each source, so the two branches round differently.
template <class MemOp, bool MIX, class G>
int32_t vec_2_1(float* d, const float* s1, const float* s2, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 a = MemOp::load_f32(s1 + k);
		const __m128 b = MemOp::load_f32(s2 + k);
		// Both sources are already in registers here, so the store may overwrite either of them.
		if (MIX) {
			// Each contribution goes into the destination in turn.
			__m128 y = _mm_add_ps(MemOp::load_f32(d + k), g.apply(a));
			y = _mm_add_ps(y, g.apply(b));
			MemOp::store_f32(d + k, y);
		} else {
			// With samples 0.5 and 0.25 and a gain of 2 this writes 1.5; the sum is not halved.
			MemOp::store_f32(d + k, g.apply(_mm_add_ps(a, b)));
		}
		g.next();
	}
	return ne;
}

// Two independent channels sharing one gain. Both sources are loaded before either store, so the
// channels can be swapped in place, with d1 = s2 and d2 = s1.
template <class MemOp, bool MIX, class G>
int32_t vec_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 a = MemOp::load_f32(s1 + k);
		const __m128 b = MemOp::load_f32(s2 + k);
		put<MIX, MemOp>(d1 + k, g.apply(a));
		put<MIX, MemOp>(d2 + k, g.apply(b));
		g.next();
	}
	return ne;
}

// Duplicates a mono source into interleaved stereo. The destination holds 2 * n floats and cannot
// be the source buffer: the first group writes eight floats and would overwrite source samples 4
// to 7 before they are read.
template <class MemOp, bool MIX, class G>
int32_t vec_1_2i(float* d, const float* s, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 x = g.apply(MemOp::load_f32(s + k));
		// Samples x0 x1 x2 x3 become x0 x0 x1 x1 here and x2 x2 x3 x3 in the next store. The
		// offset 2 * k is a multiple of eight floats, so the 16-byte alignment is kept.
		put<MIX, MemOp>(d + 2 * k, _mm_unpacklo_ps(x, x));
		put<MIX, MemOp>(d + 2 * k + 4, _mm_unpackhi_ps(x, x));
		g.next();
	}
	return ne;
}

// Interleaves two channels. The gain is applied while the channels are still separate, because its
// lanes stand for successive frames; after the interleaving each frame would occupy two lanes.
template <class MemOp, bool MIX, class G>
int32_t vec_2_2i(float* d, const float* s1, const float* s2, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 l = g.apply(MemOp::load_f32(s1 + k));
		const __m128 r = g.apply(MemOp::load_f32(s2 + k));
		// Writes l0 r0 l1 r1, and the next store l2 r2 l3 r3.
		put<MIX, MemOp>(d + 2 * k, _mm_unpacklo_ps(l, r));
		put<MIX, MemOp>(d + 2 * k + 4, _mm_unpackhi_ps(l, r));
		g.next();
	}
	return ne;
}

// Four interleaved stereo frames into a vector of left and one of right samples.
template <class MemOp>
inline void load_2i(const float* s, __m128& l, __m128& r)
{
	const __m128 a = MemOp::load_f32(s);
	const __m128 b = MemOp::load_f32(s + 4);
	// From a = L0 R0 L1 R1 and b = L2 R2 L3 R3, this picks lanes 0 and 2 of each, giving L0 L1 L2
	// L3; the second shuffle picks lanes 1 and 3, the right samples. Frame order is kept, so a
	// ramp can be applied directly.
	l = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
	r = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// Folds interleaved stereo to mono as (left + right) * gain, with no halving. The source advances
// eight floats per group, the destination four.
template <class MemOp, bool MIX, class G>
int32_t vec_2i_1(float* d, const float* s, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		__m128 l;
		__m128 r;
		load_2i<MemOp>(s + 2 * k, l, r);
		put<MIX, MemOp>(d + k, g.apply(_mm_add_ps(l, r)));
		g.next();
	}
	return ne;
}

// Splits interleaved stereo into two channels; load_2i reads the whole group before either
// destination is written.
template <class MemOp, bool MIX, class G>
int32_t vec_2i_2(float* d1, float* d2, const float* s, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		__m128 l;
		__m128 r;
		load_2i<MemOp>(s + 2 * k, l, r);
		put<MIX, MemOp>(d1 + k, g.apply(l));
		put<MIX, MemOp>(d2 + k, g.apply(r));
		g.next();
	}
	return ne;
}

// Crossfade computed as s1 + g * (s2 - s1), so the gain policy carries the position. For samples 2
// and 6, position 0.25 gives 2 + 0.25 * 4 = 3, and position 0 gives s1.
template <class MemOp, class G>
int32_t vec_xfade(float* d, const float* s1, const float* s2, int32_t n, G& g)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 a = MemOp::load_f32(s1 + k);
		const __m128 b = MemOp::load_f32(s2 + k);
		MemOp::store_f32(d + k, _mm_add_ps(a, g.apply(_mm_sub_ps(b, a))));
		g.next();
	}
	return ne;
}

// One source into two outputs with a gain each. Both policies have the same type G, so they are
// both constant or both ramps, and both must advance in every group to stay on the same frame.
template <class MemOp, bool MIX, class G>
int32_t vec_spread(float* d1, float* d2, const float* s, int32_t n, G& gl, G& gr)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 x = MemOp::load_f32(s + k);
		put<MIX, MemOp>(d1 + k, gl.apply(x));
		put<MIX, MemOp>(d2 + k, gr.apply(x));
		gl.next();
		gr.next();
	}
	return ne;
}

// Applies a 2 x 2 gain matrix: d1 receives ll * s1 + rl * s2 and d2 receives lr * s1 + rr * s2.
// With samples 1 and 2, ll = 0.5 and rl = 0.25 give 1 in d1.
template <class MemOp, bool MIX, class G>
int32_t vec_mat(float* d1, float* d2, const float* s1, const float* s2, int32_t n,
                G& ll, G& lr, G& rl, G& rr)
{
	const int32_t ne = group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 a = MemOp::load_f32(s1 + k);
		const __m128 b = MemOp::load_f32(s2 + k);
		// The two products are summed before put adds the destination, unlike the mix branch of
		// vec_2_1. Inputs a and b are held in registers, so writing d1 does not disturb d2 even
		// when d1 is the buffer of s1.
		put<MIX, MemOp>(d1 + k, _mm_add_ps(ll.apply(a), rl.apply(b)));
		put<MIX, MemOp>(d2 + k, _mm_add_ps(lr.apply(a), rr.apply(b)));
		ll.next();
		lr.next();
		rl.next();
		rr.next();
	}
	return ne;
}

// Exact comparison of the four coefficients. One differing coefficient is enough to send the whole
// matrix to the ramp kernels.
inline bool same_level(const StereoLevel& a, const StereoLevel& b)
{
	return (a.left_to_left == b.left_to_left
	        && a.left_to_right == b.left_to_right
	        && a.right_to_left == b.right_to_left
	        && a.right_to_right == b.right_to_right);
}

}  // namespace sse_mixing

// The gain forms of a regular operation: _v and _vlr run the groups, then hand the
// frames left to the plain kernel (the ramp from the gain reached); _vlrauto picks one.
// P: parameters up to the length, A: the same as arguments, V: the arguments of the
// vec_ function, T: the arguments of the plain kernel for the frames left (after done).
#define QUARNEL_DSP_SSE_FORMS(op, vec, P, A, V, T) \
	template <class MemOp>                                                             \
	void BasicMixingSse<MemOp>::op##_v P, float v) \
	{ \
		sse_mixing::GainCst g(v); \
		const int32_t done = vec(V, g); \
		if (done < n) { BasicMixingFpu::op##_v(T, v); } \
	} \
	template <class MemOp>                                                             \
	void BasicMixingSse<MemOp>::op##_vlr P, float beg, float end) \
	{ \
		if (n <= 0) { return; } \
		sse_mixing::GainRamp g = sse_mixing::GainRamp::make<MemOp, BasicMixingSse>( \
			beg, (end - beg) / float(n)); \
		const int32_t done = vec(V, g); \
		if (done < n) { BasicMixingFpu::op##_vlr(T, g.reached(beg, done), end); } \
	} \
	template <class MemOp>                                                             \
	void BasicMixingSse<MemOp>::op##_vlrauto P, float beg, float end) \
	{ \
		if (end == beg) { \
			op##_v(A, beg); \
		} else { \
			op##_vlr(A, beg, end); \
		} \
	}

// The form without gain.
#define QUARNEL_DSP_SSE_PLAIN(op, vec, P, V, T) \
	template <class MemOp>                                                             \
	void BasicMixingSse<MemOp>::op P) \
	{ \
		sse_mixing::GainNone g; \
		const int32_t done = vec(V, g); \
		if (done < n) { BasicMixingFpu::op(T); } \
	}

// The parenthesis is left open on purpose of the syntax: the _v and ramp forms append their gain
// parameters and close it, while the plain form closes it at once. The parameter names must match
// those used by the argument macros below.
#define QUARNEL_DSP_SSE_P_D    (float* d, int32_t n
#define QUARNEL_DSP_SSE_P_DD   (float* d1, float* d2, int32_t n
#define QUARNEL_DSP_SSE_P_DS   (float* d, const float* s, int32_t n
#define QUARNEL_DSP_SSE_P_DDS  (float* d1, float* d2, const float* s, int32_t n
#define QUARNEL_DSP_SSE_P_DSS  (float* d, const float* s1, const float* s2, int32_t n
#define QUARNEL_DSP_SSE_P_DDSS (float* d1, float* d2, const float* s1, const float* s2, int32_t n

// Names the same buffers unshifted. It serves both the call of the vec_ function and the
// forwarding done by _vlrauto.
#define QUARNEL_DSP_SSE_A_D d, n
#define QUARNEL_DSP_SSE_A_DD d1, d2, n
#define QUARNEL_DSP_SSE_A_DS d, s, n
#define QUARNEL_DSP_SSE_A_DDS d1, d2, s, n
#define QUARNEL_DSP_SSE_A_DSS d, s1, s2, n
#define QUARNEL_DSP_SSE_A_DDSS d1, d2, s1, s2, n

// Arguments of the plain kernel for the frames after the groups.
#define QUARNEL_DSP_SSE_T_D d + done, n - done
// Planar buffers advance by one float per frame done.
#define QUARNEL_DSP_SSE_T_DD d1 + done, d2 + done, n - done
#define QUARNEL_DSP_SSE_T_DS d + done, s + done, n - done
#define QUARNEL_DSP_SSE_T_DDS d1 + done, d2 + done, s + done, n - done
#define QUARNEL_DSP_SSE_T_DSS d + done, s1 + done, s2 + done, n - done
#define QUARNEL_DSP_SSE_T_DDSS d1 + done, d2 + done, s1 + done, s2 + done, n - done
// An interleaved stereo buffer advances by two floats per frame done, while planar buffers and the
// remaining length still count single frames. Using a planar macro for such an operation would
// place the last frames wrongly.
#define QUARNEL_DSP_SSE_T_D2I_S d + 2 * done, s + done, n - done
#define QUARNEL_DSP_SSE_T_D2I_SS d + 2 * done, s1 + done, s2 + done, n - done
#define QUARNEL_DSP_SSE_T_D_S2I d + done, s + 2 * done, n - done
#define QUARNEL_DSP_SSE_T_DD_S2I d1 + done, d2 + done, s + 2 * done, n - done

// Each line defines the _v, _vlr and _vlrauto members of one operation. The parentheses around the
// vec_ function keep the comma in its template arguments from splitting the macro argument.
// Example: mix_2_2i_vlr with n = 7 does 4 frames in vec_2_2i, then calls the plain kernel with d +
// 8, s1 + 4, s2 + 4 and 3 frames. The ramp forms return early on n <= 0, before dividing by n.
QUARNEL_DSP_SSE_FORMS(scale_1, (sse_mixing::vec_scale_1<MemOp>), QUARNEL_DSP_SSE_P_D, QUARNEL_DSP_SSE_A_D, QUARNEL_DSP_SSE_A_D, QUARNEL_DSP_SSE_T_D)
QUARNEL_DSP_SSE_FORMS(scale_2, (sse_mixing::vec_scale_2<MemOp>), QUARNEL_DSP_SSE_P_DD, QUARNEL_DSP_SSE_A_DD, QUARNEL_DSP_SSE_A_DD, QUARNEL_DSP_SSE_T_DD)

QUARNEL_DSP_SSE_FORMS(copy_1_1, (sse_mixing::vec_1_1<MemOp, false>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_DS)
QUARNEL_DSP_SSE_FORMS(copy_1_2, (sse_mixing::vec_1_2<MemOp, false>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DDS)
QUARNEL_DSP_SSE_FORMS(copy_2_1, (sse_mixing::vec_2_1<MemOp, false>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_DSS)
QUARNEL_DSP_SSE_FORMS(copy_2_2, (sse_mixing::vec_2_2<MemOp, false>), QUARNEL_DSP_SSE_P_DDSS, QUARNEL_DSP_SSE_A_DDSS, QUARNEL_DSP_SSE_A_DDSS, QUARNEL_DSP_SSE_T_DDSS)
QUARNEL_DSP_SSE_FORMS(copy_1_2i, (sse_mixing::vec_1_2i<MemOp, false>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D2I_S)
QUARNEL_DSP_SSE_FORMS(copy_2_2i, (sse_mixing::vec_2_2i<MemOp, false>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_D2I_SS)
QUARNEL_DSP_SSE_FORMS(copy_2i_1, (sse_mixing::vec_2i_1<MemOp, false>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D_S2I)
QUARNEL_DSP_SSE_FORMS(copy_2i_2, (sse_mixing::vec_2i_2<MemOp, false>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DD_S2I)
QUARNEL_DSP_SSE_FORMS(copy_xfade_2_1, (sse_mixing::vec_xfade<MemOp>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_DSS)

QUARNEL_DSP_SSE_FORMS(mix_1_1, (sse_mixing::vec_1_1<MemOp, true>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_DS)
QUARNEL_DSP_SSE_FORMS(mix_1_2, (sse_mixing::vec_1_2<MemOp, true>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DDS)
QUARNEL_DSP_SSE_FORMS(mix_2_1, (sse_mixing::vec_2_1<MemOp, true>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_DSS)
QUARNEL_DSP_SSE_FORMS(mix_2_2, (sse_mixing::vec_2_2<MemOp, true>), QUARNEL_DSP_SSE_P_DDSS, QUARNEL_DSP_SSE_A_DDSS, QUARNEL_DSP_SSE_A_DDSS, QUARNEL_DSP_SSE_T_DDSS)
QUARNEL_DSP_SSE_FORMS(mix_1_2i, (sse_mixing::vec_1_2i<MemOp, true>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D2I_S)
QUARNEL_DSP_SSE_FORMS(mix_2_2i, (sse_mixing::vec_2_2i<MemOp, true>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_D2I_SS)
QUARNEL_DSP_SSE_FORMS(mix_2i_1, (sse_mixing::vec_2i_1<MemOp, true>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D_S2I)
QUARNEL_DSP_SSE_FORMS(mix_2i_2, (sse_mixing::vec_2i_2<MemOp, true>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DD_S2I)

QUARNEL_DSP_SSE_PLAIN(copy_2_1, (sse_mixing::vec_2_1<MemOp, false>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_DSS)
QUARNEL_DSP_SSE_PLAIN(copy_1_2i, (sse_mixing::vec_1_2i<MemOp, false>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D2I_S)
QUARNEL_DSP_SSE_PLAIN(copy_2_2i, (sse_mixing::vec_2_2i<MemOp, false>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_D2I_SS)
QUARNEL_DSP_SSE_PLAIN(copy_2i_1, (sse_mixing::vec_2i_1<MemOp, false>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D_S2I)
QUARNEL_DSP_SSE_PLAIN(copy_2i_2, (sse_mixing::vec_2i_2<MemOp, false>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DD_S2I)
QUARNEL_DSP_SSE_PLAIN(mix_1_1, (sse_mixing::vec_1_1<MemOp, true>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_DS)
QUARNEL_DSP_SSE_PLAIN(mix_1_2, (sse_mixing::vec_1_2<MemOp, true>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DDS)
QUARNEL_DSP_SSE_PLAIN(mix_2_1, (sse_mixing::vec_2_1<MemOp, true>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_DSS)
QUARNEL_DSP_SSE_PLAIN(mix_2_2, (sse_mixing::vec_2_2<MemOp, true>), QUARNEL_DSP_SSE_P_DDSS, QUARNEL_DSP_SSE_A_DDSS, QUARNEL_DSP_SSE_T_DDSS)
QUARNEL_DSP_SSE_PLAIN(mix_1_2i, (sse_mixing::vec_1_2i<MemOp, true>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D2I_S)
QUARNEL_DSP_SSE_PLAIN(mix_2_2i, (sse_mixing::vec_2_2i<MemOp, true>), QUARNEL_DSP_SSE_P_DSS, QUARNEL_DSP_SSE_A_DSS, QUARNEL_DSP_SSE_T_D2I_SS)
QUARNEL_DSP_SSE_PLAIN(mix_2i_1, (sse_mixing::vec_2i_1<MemOp, true>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_D_S2I)
QUARNEL_DSP_SSE_PLAIN(mix_2i_2, (sse_mixing::vec_2i_2<MemOp, true>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DD_S2I)

// Block copies: aligned copies of the groups, then the frames left as one block.
QUARNEL_DSP_SSE_PLAIN(copy_1_1, (sse_mixing::vec_1_1<MemOp, false>), QUARNEL_DSP_SSE_P_DS, QUARNEL_DSP_SSE_A_DS, QUARNEL_DSP_SSE_T_DS)
QUARNEL_DSP_SSE_PLAIN(copy_1_2, (sse_mixing::vec_1_2<MemOp, false>), QUARNEL_DSP_SSE_P_DDS, QUARNEL_DSP_SSE_A_DDS, QUARNEL_DSP_SSE_T_DDS)
QUARNEL_DSP_SSE_PLAIN(copy_2_2, (sse_mixing::vec_2_2<MemOp, false>), QUARNEL_DSP_SSE_P_DDSS, QUARNEL_DSP_SSE_A_DDSS, QUARNEL_DSP_SSE_T_DDSS)

// Spread

template <class MemOp>
void BasicMixingSse<MemOp>::copy_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr)
{
	// The policies are named objects because vec_spread takes them by reference, even though a
	// constant gain does not change.
	sse_mixing::GainCst gl(vl);
	sse_mixing::GainCst gr(vr);
	const int32_t done = sse_mixing::vec_spread<MemOp, false>(d1, d2, s, n, gl, gr);
	// False for n <= 0 as well, since done is then 0; otherwise 1 to 3 frames can remain.
	if (done < n) {
		BasicMixingFpu::copy_spread_1_2_v(d1 + done, d2 + done, s + done, n - done, vl, vr);
	}
}

// Runs one ramp per output over the whole groups, then restarts both in the plain kernel from the
// gains reached.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	// Keeps the divisions by float(n) below away from zero.
	if (n <= 0) {
		return;
	}
	// The vector step divides by the length; the plain tail multiplies by 1 / rem.
	sse_mixing::GainRamp gl = sse_mixing::GainRamp::make<MemOp, BasicMixingSse>(beg_l, (end_l - beg_l) / float(n));
	sse_mixing::GainRamp gr = sse_mixing::GainRamp::make<MemOp, BasicMixingSse>(beg_r, (end_r - beg_r) / float(n));
	// Advances gl and gr in place, so reached() gives the right gains only after this call.
	const int32_t done = sse_mixing::vec_spread<MemOp, false>(d1, d2, s, n, gl, gr);
	// For n = 5 and a left ramp from 0 to 1, the step is 0.2; one group uses 0 to 0.6, and the
	// last frame starts from the 0.8 reached, up to rounding.
	if (done < n) {
		BasicMixingFpu::copy_spread_1_2_vlr(d1 + done, d2 + done, s + done, n - done,
		                                    gl.reached(beg_l, done), gr.reached(beg_r, done), end_l, end_r);
	}
}

// The constant kernel is used only if neither side moves. When just one does, both go through the
// ramp kernel and the steady one has a step of 0.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	if (end_l == beg_l && end_r == beg_r) {
		copy_spread_1_2_v(d1, d2, s, n, beg_l, beg_r);
	} else {
		copy_spread_1_2_vlr(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
	}
}

// Same path as the copy, with vec_spread adding to the outputs; the frames left must go to the
// plain mix kernel, or they would replace the destination instead.
template <class MemOp>
void BasicMixingSse<MemOp>::mix_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr)
{
	sse_mixing::GainCst gl(vl);
	sse_mixing::GainCst gr(vr);
	const int32_t done = sse_mixing::vec_spread<MemOp, true>(d1, d2, s, n, gl, gr);
	if (done < n) {
		BasicMixingFpu::mix_spread_1_2_v(d1 + done, d2 + done, s + done, n - done, vl, vr);
	}
}

// Accumulating counterpart of the copy ramp: each output keeps its previous content and gains the
// source times its own ramp.
template <class MemOp>
void BasicMixingSse<MemOp>::mix_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	if (n <= 0) {
		return;
	}
	// Each side has its own step but the same n, so both ramps arrive at their ends on the same
	// frame, the first one of the next block.
	sse_mixing::GainRamp gl = sse_mixing::GainRamp::make<MemOp, BasicMixingSse>(beg_l, (end_l - beg_l) / float(n));
	sse_mixing::GainRamp gr = sse_mixing::GainRamp::make<MemOp, BasicMixingSse>(beg_r, (end_r - beg_r) / float(n));
	const int32_t done = sse_mixing::vec_spread<MemOp, true>(d1, d2, s, n, gl, gr);
	if (done < n) {
		BasicMixingFpu::mix_spread_1_2_vlr(d1 + done, d2 + done, s + done, n - done,
		                                   gl.reached(beg_l, done), gr.reached(beg_r, done), end_l, end_r);
	}
}

// Exact equality on both sides selects the constant gains; the smallest difference selects the
// ramps.
template <class MemOp>
void BasicMixingSse<MemOp>::mix_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	if (end_l == beg_l && end_r == beg_r) {
		mix_spread_1_2_v(d1, d2, s, n, beg_l, beg_r);
	} else {
		mix_spread_1_2_vlr(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
	}
}

// Matrix

template <class MemOp>
void BasicMixingSse<MemOp>::copy_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l)
{
	// The names read source to destination: lr is the gain from the left input to the right
	// output. The order ll, lr, rl, rr has to match vec_mat; all four share one type, so a swap
	// would still compile.
	sse_mixing::GainCst ll(l.left_to_left);
	sse_mixing::GainCst lr(l.left_to_right);
	sse_mixing::GainCst rl(l.right_to_left);
	sse_mixing::GainCst rr(l.right_to_right);
	const int32_t done = sse_mixing::vec_mat<MemOp, false>(d1, d2, s1, s2, n, ll, lr, rl, rr);
	// The level is passed on unchanged, as a constant matrix does not depend on the position in
	// the block.
	if (done < n) {
		BasicMixingFpu::copy_mat_2_2_v(d1 + done, d2 + done, s1 + done, s2 + done, n - done, l);
	}
}

namespace sse_mixing {

// The four coefficient ramps of a matrix: step_k = (end_k - beg_k) * (1 / n).
template <class MemOp, class Cst>
struct MatRamp {
	// Requires n > 0, which the two callers check first. Cst is the class that supplies the lane
	// tables to GainRamp::make.
	MatRamp(const StereoLevel& beg, const StereoLevel& end, int32_t n)
	{
		// One reciprocal serves the four steps, the same formula as the plain matrix ramp, whereas
		// the spread ramps above divide for each side.
		const float rcp = 1.0f / float(n);
		_ll = GainRamp::make<MemOp, Cst>(beg.left_to_left, (end.left_to_left - beg.left_to_left) * rcp);
		_lr = GainRamp::make<MemOp, Cst>(beg.left_to_right, (end.left_to_right - beg.left_to_right) * rcp);
		_rl = GainRamp::make<MemOp, Cst>(beg.right_to_left, (end.right_to_left - beg.right_to_left) * rcp);
		_rr = GainRamp::make<MemOp, Cst>(beg.right_to_right, (end.right_to_right - beg.right_to_right) * rcp);
	}
	// Collects the four gains due after the groups done. With done = 0 it returns the coefficients
	// of beg unchanged, so a block shorter than four frames is entirely a plain ramp.
	StereoLevel reached(const StereoLevel& beg, int32_t done) const
	{
		StereoLevel l;
		l.left_to_left = _ll.reached(beg.left_to_left, done);
		l.left_to_right = _lr.reached(beg.left_to_right, done);
		l.right_to_left = _rl.reached(beg.right_to_left, done);
		l.right_to_right = _rr.reached(beg.right_to_right, done);
		return l;
	}
	// The ramps are passed to vec_mat by reference and advance there, so this object holds the
	// state of the block between the groups and the frames left.
	GainRamp _ll;
	GainRamp _lr;
	GainRamp _rl;
	GainRamp _rr;
};

}  // namespace sse_mixing

// Ramps all four coefficients together over the block.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	// Must come before MatRamp is built, as its constructor divides by n.
	if (n <= 0) {
		return;
	}
	sse_mixing::MatRamp<MemOp, BasicMixingSse> m(beg, end, n);
	const int32_t done = sse_mixing::vec_mat<MemOp, false>(d1, d2, s1, s2, n, m._ll, m._lr, m._rl, m._rr);
	// The level made by reached() is a temporary that lives until the plain kernel returns, so
	// binding it to a reference parameter is fine.
	if (done < n) {
		BasicMixingFpu::copy_mat_2_2_vlr(d1 + done, d2 + done, s1 + done, s2 + done, n - done,
		                                 m.reached(beg, done), end);
	}
}

// When the levels are equal either one would do; beg is passed on.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	if (sse_mixing::same_level(beg, end)) {
		copy_mat_2_2_v(d1, d2, s1, s2, n, beg);
	} else {
		copy_mat_2_2_vlr(d1, d2, s1, s2, n, beg, end);
	}
}

// Adds the matrix product to the outputs, using the same coefficient order as the copy.
template <class MemOp>
void BasicMixingSse<MemOp>::mix_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l)
{
	sse_mixing::GainCst ll(l.left_to_left);
	sse_mixing::GainCst lr(l.left_to_right);
	sse_mixing::GainCst rl(l.right_to_left);
	sse_mixing::GainCst rr(l.right_to_right);
	const int32_t done = sse_mixing::vec_mat<MemOp, true>(d1, d2, s1, s2, n, ll, lr, rl, rr);
	if (done < n) {
		BasicMixingFpu::mix_mat_2_2_v(d1 + done, d2 + done, s1 + done, s2 + done, n - done, l);
	}
}

// Accumulating matrix ramp; the groups and the frames left both add to d1 and d2, so the frames
// must not overlap between the two calls. The offset done guarantees that.
template <class MemOp>
void BasicMixingSse<MemOp>::mix_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	if (n <= 0) {
		return;
	}
	sse_mixing::MatRamp<MemOp, BasicMixingSse> m(beg, end, n);
	const int32_t done = sse_mixing::vec_mat<MemOp, true>(d1, d2, s1, s2, n, m._ll, m._lr, m._rl, m._rr);
	if (done < n) {
		BasicMixingFpu::mix_mat_2_2_vlr(d1 + done, d2 + done, s1 + done, s2 + done, n - done,
		                                m.reached(beg, done), end);
	}
}

// Chooses between the constant and ramped mixes on exact equality of the four coefficients.
template <class MemOp>
void BasicMixingSse<MemOp>::mix_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	if (sse_mixing::same_level(beg, end)) {
		mix_mat_2_2_v(d1, d2, s1, s2, n, beg);
	} else {
		mix_mat_2_2_vlr(d1, d2, s1, s2, n, beg, end);
	}
}

// 4-channel interleaving

template <class MemOp>
void BasicMixingSse<MemOp>::copy_4_4i(float* d, const float* s1, const float* s2, const float* s3, const float* s4, int32_t n)
{
	// Works as a 4 x 4 transposition: four vectors of one channel each become four vectors of one
	// frame each.
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 a = MemOp::load_f32(s1 + k);
		const __m128 b = MemOp::load_f32(s2 + k);
		const __m128 c = MemOp::load_f32(s3 + k);
		const __m128 e = MemOp::load_f32(s4 + k);
		const __m128 ab_lo = _mm_unpacklo_ps(a, b);  // a0 b0 a1 b1
		const __m128 ce_lo = _mm_unpacklo_ps(c, e);  // c0 e0 c1 e1
		const __m128 ab_hi = _mm_unpackhi_ps(a, b);  // a2 b2 a3 b3
		const __m128 ce_hi = _mm_unpackhi_ps(c, e);  // c2 e2 c3 e3
		float* f = d + 4 * k;
		// movelh joins the low halves into frame 0, a0 b0 c0 e0. movehl takes the high half of its
		// second argument first, hence the swapped order in the next store, which yields a1 b1 c1
		// e1. The hi pair gives frames 2 and 3 in the same way.
		MemOp::store_f32(f, _mm_movelh_ps(ab_lo, ce_lo));
		MemOp::store_f32(f + 4, _mm_movehl_ps(ce_lo, ab_lo));
		MemOp::store_f32(f + 8, _mm_movelh_ps(ab_hi, ce_hi));
		MemOp::store_f32(f + 12, _mm_movehl_ps(ce_hi, ab_hi));
	}
	if (ne < n) {
		// Four floats per frame on the destination only: n = 6 leaves 2 frames, starting at d + 16
		// and at s1 + 4.
		BasicMixingFpu::copy_4_4i(d + 4 * ne, s1 + ne, s2 + ne, s3 + ne, s4 + ne, n - ne);
	}
}

// Inverse of copy_4_4i, the same transposition with frames as input and channels as output.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_4i_4(float* d1, float* d2, float* d3, float* d4, const float* s, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const float* f = s + 4 * k;
		const __m128 f0 = MemOp::load_f32(f);
		const __m128 f1 = MemOp::load_f32(f + 4);
		const __m128 f2 = MemOp::load_f32(f + 8);
		const __m128 f3 = MemOp::load_f32(f + 12);
		// Pairing frames 0 and 1, then 2 and 3, puts channel 0 in the low halves and channel 1 in
		// the high halves, so the joins below produce each channel in frame order.
		const __m128 lo01 = _mm_unpacklo_ps(f0, f1);  // c0 of f0, f1, c1 of f0, f1
		const __m128 lo23 = _mm_unpacklo_ps(f2, f3);
		const __m128 hi01 = _mm_unpackhi_ps(f0, f1);  // c2 of f0, f1, c3 of f0, f1
		const __m128 hi23 = _mm_unpackhi_ps(f2, f3);
		MemOp::store_f32(d1 + k, _mm_movelh_ps(lo01, lo23));
		MemOp::store_f32(d2 + k, _mm_movehl_ps(lo23, lo01));
		MemOp::store_f32(d3 + k, _mm_movelh_ps(hi01, hi23));
		MemOp::store_f32(d4 + k, _mm_movehl_ps(hi23, hi01));
	}
	if (ne < n) {
		BasicMixingFpu::copy_4i_4(d1 + ne, d2 + ne, d3 + ne, d4 + ne, s + 4 * ne, n - ne);
	}
}

// Writes a stereo pair into the first two channels of 4-channel frames, leaving the other two as
// they were.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_2_4i2(float* d, const float* s1, const float* s2, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const __m128 a = MemOp::load_f32(s1 + k);
		const __m128 b = MemOp::load_f32(s2 + k);
		const __m128 lo = _mm_unpacklo_ps(a, b);  // a0 b0 a1 b1
		const __m128 hi = _mm_unpackhi_ps(a, b);  // a2 b2 a3 b3
		// Only channels 0 and 1 of each frame are written.
		float* f = d + 4 * k;
		// Each of these stores writes just two floats: a0 b0 to frame 0, then a1 b1 to frame 1. A
		// full vector store would overwrite channels 2 and 3. The casts are only what the
		// intrinsics' signatures ask for.
		_mm_storel_pi(reinterpret_cast<__m64*>(f), lo);
		_mm_storeh_pi(reinterpret_cast<__m64*>(f + 4), lo);
		_mm_storel_pi(reinterpret_cast<__m64*>(f + 8), hi);
		_mm_storeh_pi(reinterpret_cast<__m64*>(f + 12), hi);
	}
	if (ne < n) {
		BasicMixingFpu::copy_2_4i2(d + 4 * ne, s1 + ne, s2 + ne, n - ne);
	}
}

// Extracts channels 0 and 1 of 4-channel frames. Whole frames are loaded, so channels 2 and 3 are
// read and dropped. Passing s + 2 to get the other pair would break the 16-byte alignment.
template <class MemOp>
void BasicMixingSse<MemOp>::copy_4i2_2(float* d1, float* d2, const float* s, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		const float* f = s + 4 * k;
		// Keeps the low half of two frames: channels 0 and 1 of frame 0, then of frame 1. The
		// shuffles then separate the channels as load_2i does.
		const __m128 f01 = _mm_movelh_ps(MemOp::load_f32(f), MemOp::load_f32(f + 4));
		const __m128 f23 = _mm_movelh_ps(MemOp::load_f32(f + 8), MemOp::load_f32(f + 12));
		MemOp::store_f32(d1 + k, _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(2, 0, 2, 0)));
		MemOp::store_f32(d2 + k, _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(3, 1, 3, 1)));
	}
	if (ne < n) {
		BasicMixingFpu::copy_4i2_2(d1 + ne, d2 + ne, s + 4 * ne, n - ne);
	}
}

// Multiply

template <class MemOp>
void BasicMixingSse<MemOp>::mult_1_1(float* d, const float* s1, const float* s2, int32_t n)
{
	// Both factors are loaded before the store, so the destination may be either source.
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		MemOp::store_f32(d + k, _mm_mul_ps(MemOp::load_f32(s1 + k), MemOp::load_f32(s2 + k)));
	}
	if (ne < n) {
		BasicMixingFpu::mult_1_1(d + ne, s1 + ne, s2 + ne, n - ne);
	}
}

// In-place form: the destination is also the first factor.
template <class MemOp>
void BasicMixingSse<MemOp>::mult_ip_1_1(float* d, const float* s, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		MemOp::store_f32(d + k, _mm_mul_ps(MemOp::load_f32(d + k), MemOp::load_f32(s + k)));
	}
	if (ne < n) {
		BasicMixingFpu::mult_ip_1_1(d + ne, s + ne, n - ne);
	}
}

template <class MemOp>
void BasicMixingSse<MemOp>::mult_ip_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// Loaded once ahead of both stores: if s is the buffer of d1, d2 is still multiplied by
		// the original samples.
		const __m128 x = MemOp::load_f32(s + k);
		MemOp::store_f32(d1 + k, _mm_mul_ps(MemOp::load_f32(d1 + k), x));
		MemOp::store_f32(d2 + k, _mm_mul_ps(MemOp::load_f32(d2 + k), x));
	}
	if (ne < n) {
		BasicMixingFpu::mult_ip_1_2(d1 + ne, d2 + ne, s + ne, n - ne);
	}
}

template <class MemOp>
void BasicMixingSse<MemOp>::mult_ip_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// Both factors are read before d1 is written, so s2 may be the buffer of d1 without
		// changing the result in d2.
		const __m128 x1 = MemOp::load_f32(s1 + k);
		const __m128 x2 = MemOp::load_f32(s2 + k);
		MemOp::store_f32(d1 + k, _mm_mul_ps(MemOp::load_f32(d1 + k), x1));
		MemOp::store_f32(d2 + k, _mm_mul_ps(MemOp::load_f32(d2 + k), x2));
	}
	if (ne < n) {
		BasicMixingFpu::mult_ip_2_2(d1 + ne, d2 + ne, s1 + ne, s2 + ne, n - ne);
	}
}

// Fill and clear

template <class MemOp>
void BasicMixingSse<MemOp>::clear(float* d, int32_t n)
{
	// Overwrites without reading, so any previous content, NaN and infinity included, is gone;
	// scaling by 0 would not ensure that.
	fill(d, n, 0.0f);
}

template <class MemOp>
void BasicMixingSse<MemOp>::fill(float* d, int32_t n, float v)
{
	const __m128 x = _mm_set1_ps(v);
	// Groups of 16 here instead of four, so up to 15 samples are left: n = 21 writes 16 with
	// vectors and 5 in the loop below. A negative n gives 0, and that loop does not run either.
	const int32_t ne = (n > 0) ? (n & ~int32_t(15)) : 0;
	for (int32_t k = 0; k < ne; k += 16) {
		MemOp::store_f32(d + k, x);
		MemOp::store_f32(d + k + 4, x);
		MemOp::store_f32(d + k + 8, x);
		MemOp::store_f32(d + k + 12, x);
	}
	// No plain kernel is needed, as storing a constant involves no rounding.
	for (int32_t k = ne; k < n; ++k) {
		d[k] = v;
	}
}

// Writes the ramp itself. For n = 8 from 0 to 1 the step is 0.125 and the last value is 0.875; end
// is left to the next block.
template <class MemOp>
void BasicMixingSse<MemOp>::fill_lr(float* d, int32_t n, float beg, float end)
{
	if (n <= 0) {
		return;
	}
	sse_mixing::GainRamp g = sse_mixing::GainRamp::make<MemOp, BasicMixingSse>(beg, (end - beg) / float(n));
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// The lanes of the policy are already the four output values, so they are stored without
		// going through apply().
		MemOp::store_f32(d + k, g._g);
		g.next();
	}
	// Here ne plays the part of done: the plain ramp covers the remaining n - ne samples from the
	// gain reached to end.
	if (ne < n) {
		BasicMixingFpu::fill_lr(d + ne, n - ne, g.reached(beg, ne), end);
	}
}

// Equal ends become a constant fill, which also needs no division by n.
template <class MemOp>
void BasicMixingSse<MemOp>::fill_lrauto(float* d, int32_t n, float beg, float end)
{
	if (end == beg) {
		fill(d, n, beg);
	} else {
		fill_lr(d, n, beg, end);
	}
}

// Constants

template <class MemOp>
void BasicMixingSse<MemOp>::add_cst_1_1(float* d, int32_t n, float c)
{
	const __m128 x = _mm_set1_ps(c);
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// The offset is the same for each frame, so the plain kernel below needs only shifted
		// pointers and the constant.
		MemOp::store_f32(d + k, _mm_add_ps(MemOp::load_f32(d + k), x));
	}
	if (ne < n) {
		BasicMixingFpu::add_cst_1_1(d + ne, n - ne, c);
	}
}

template <class MemOp>
void BasicMixingSse<MemOp>::add_cst_1_2(float* d1, float* d2, int32_t n, float c)
{
	const __m128 x = _mm_set1_ps(c);
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// Each channel is loaded, offset and stored by itself; the two share nothing but the
		// constant.
		MemOp::store_f32(d1 + k, _mm_add_ps(MemOp::load_f32(d1 + k), x));
		MemOp::store_f32(d2 + k, _mm_add_ps(MemOp::load_f32(d2 + k), x));
	}
	if (ne < n) {
		BasicMixingFpu::add_cst_1_2(d1 + ne, d2 + ne, n - ne, c);
	}
}

template <class MemOp>
void BasicMixingSse<MemOp>::linop_cst_1_1(float* d, const float* s, int32_t n, float mul, float add)
{
	const __m128 m = _mm_set1_ps(mul);
	const __m128 a = _mm_set1_ps(add);
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// Multiplies first, then adds: a sample of 3 with mul = 2 and add = 1 gives 7. The source
		// is read before the store, so d may be s.
		MemOp::store_f32(d + k, _mm_add_ps(_mm_mul_ps(MemOp::load_f32(s + k), m), a));
	}
	if (ne < n) {
		BasicMixingFpu::linop_cst_1_1(d + ne, s + ne, n - ne, mul, add);
	}
}

// Same formula as linop_cst_1_1 with the destination as its own input.
template <class MemOp>
void BasicMixingSse<MemOp>::linop_cst_ip_1(float* d, int32_t n, float mul, float add)
{
	const __m128 m = _mm_set1_ps(mul);
	const __m128 a = _mm_set1_ps(add);
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		MemOp::store_f32(d + k, _mm_add_ps(_mm_mul_ps(MemOp::load_f32(d + k), m), a));
	}
	if (ne < n) {
		BasicMixingFpu::linop_cst_ip_1(d + ne, n - ne, mul, add);
	}
}

// Replaces a pair by its sum and difference: 3 and 1 become 4 and 2. Applying it again gives 6 and
// 2, twice the input, so a round trip needs a gain of 0.5.
template <class MemOp>
void BasicMixingSse<MemOp>::add_sub_ip_2_2(float* d1, float* d2, int32_t n)
{
	const int32_t ne = sse_mixing::group_end(n);
	for (int32_t k = 0; k < ne; k += 4) {
		// Both inputs must be in registers before the first store, since the difference needs the
		// original d1.
		const __m128 a = MemOp::load_f32(d1 + k);
		const __m128 b = MemOp::load_f32(d2 + k);
		MemOp::store_f32(d1 + k, _mm_add_ps(a, b));
		MemOp::store_f32(d2 + k, _mm_sub_ps(a, b));
	}
	if (ne < n) {
		BasicMixingFpu::add_sub_ip_2_2(d1 + ne, d2 + ne, n - ne);
	}
}

}  // namespace dsp
}  // namespace quarnel
