/*
 * Scalar kernels for mixing, copying, scaling and filling blocks of float samples. Small templates
 * hold most loops; many take a compile-time switch for overwriting or adding to the destination,
 * and a gain policy passed by value, which starts afresh in each call. Macros turn the regular
 * layouts into public methods, and the remaining methods call the templates and block helpers or
 * run their own loop. No state outlives a call. Lengths count frames, so an interleaved stereo
 * buffer holds twice as many floats, and a length of zero leaves the buffers untouched.
 */
#include "lib/quarnel/dsp/BasicMixingFpu.h"

#include <cstring>

namespace quarnel {
namespace dsp {

namespace {

// Gain policies: what multiplies the value of frame k. Two outputs of one frame get
// the same gain; next() moves to the following frame.
struct GainNone {
	float apply(float x) const { return x; }
	void next() {}
};

struct GainCst {
	explicit GainCst(float v)
	: _v(v)
	{}
	float apply(float x) const { return x * _v; }
	void next() {}
	float _v;
};

// Linear ramp by repeated addition. From 0 to 1 over 4 frames the step is 0.25 and the gains are
// 0, 0.25, 0.5 and 0.75: the end value is not reached, and a following block that begins at it
// carries the ramp on.
struct GainRamp {
	GainRamp(float g, float step)
	: _g(g)
	, _step(step)
	{}
	float apply(float x) const { return x * _g; }
	void next() { _g += _step; }
	float _g;
	float _step;
};

// One-gain ramps divide by the length.
inline GainRamp ramp_div(int32_t n, float beg, float end)
{
	// With n equal to 0 the division gives no usable step, but the loops then run no frame and
	// never read it.
	return GainRamp(beg, (end - beg) / float(n));
}

// Spread and matrix ramps multiply by its reciprocal, which may differ in the last bit.
inline GainRamp ramp_rcp(float rcp, float beg, float end)
{
	return GainRamp(beg, (end - beg) * rcp);
}

template <bool MIX>
inline void put(float& d, float x)
{
	d = MIX ? x + d : x;
}

// The gain object is a private copy, so next() advances it for this block only. s may equal d, as
// each sample is read before it is written.
template <bool MIX, class G>
void do_1_1(float* d, const float* s, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		put<MIX>(d[k], g.apply(s[k]));
		g.next();
	}
}

template <bool MIX, class G>
void do_1_2(float* d1, float* d2, const float* s, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		const float x = g.apply(s[k]);
		put<MIX>(d1[k], x);
		put<MIX>(d2[k], x);
		g.next();
	}
}

template <bool MIX, class G>
void do_2_1(float* d, const float* s1, const float* s2, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		put<MIX>(d[k], g.apply(s1[k] + s2[k]));
		g.next();
	}
}

template <bool MIX, class G>
void do_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		// Both inputs are read before either store, which lets the caller swap channels in place,
		// with d1 equal to s2 and d2 equal to s1.
		const float x1 = s1[k];
		const float x2 = s2[k];
		put<MIX>(d1[k], g.apply(x1));
		put<MIX>(d2[k], g.apply(x2));
		g.next();
	}
}

// Frame k goes to d[2k] and d[2k + 1], so d needs room for 2n floats. It must not start at s:
// frame 0 would overwrite s[1] before frame 1 reads it.
template <bool MIX, class G>
void do_1_2i(float* d, const float* s, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		const float x = g.apply(s[k]);
		put<MIX>(d[2 * k], x);
		put<MIX>(d[2 * k + 1], x);
		g.next();
	}
}

template <bool MIX, class G>
void do_2_2i(float* d, const float* s1, const float* s2, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		const float x1 = s1[k];
		const float x2 = s2[k];
		put<MIX>(d[2 * k], g.apply(x1));
		put<MIX>(d[2 * k + 1], g.apply(x2));
		g.next();
	}
}

// When copying, d may be s: frame k writes index k, and later frames read from 2k + 2 onward.
template <bool MIX, class G>
void do_2i_1(float* d, const float* s, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		put<MIX>(d[k], g.apply(s[2 * k] + s[2 * k + 1]));
		g.next();
	}
}

template <bool MIX, class G>
void do_2i_2(float* d1, float* d2, const float* s, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		const float x1 = s[2 * k];
		const float x2 = s[2 * k + 1];
		put<MIX>(d1[k], g.apply(x1));
		put<MIX>(d2[k], g.apply(x2));
		g.next();
	}
}

template <class G>
void do_scale_1(float* d, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = g.apply(d[k]);
		g.next();
	}
}

template <class G>
void do_scale_2(float* d1, float* d2, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		d1[k] = g.apply(d1[k]);
		d2[k] = g.apply(d2[k]);
		g.next();
	}
}

// gl and gr advance together but hold separate values, so each side can follow its own ramp. The
// sample is kept in a local because s may be d1.
template <bool MIX, class G>
void do_spread(float* d1, float* d2, const float* s, int32_t n, G gl, G gr)
{
	for (int32_t k = 0; k < n; ++k) {
		const float x = s[k];
		put<MIX>(d1[k], gl.apply(x));
		put<MIX>(d2[k], gr.apply(x));
		gl.next();
		gr.next();
	}
}

// The gain weighs the difference: 0 gives s1 and 1 gives s2, up to rounding. With samples 2 and 6
// and a gain of 0.25 the result is 2 + 0.25 * 4 = 3.
template <class G>
void do_xfade(float* d, const float* s1, const float* s2, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		const float a = s1[k];
		const float b = s2[k];
		d[k] = a + g.apply(b - a);
		g.next();
	}
}

// The first letter names the source and the second the destination, so lr carries s1 into d2. With
// samples 4 and 2 and ll, lr, rl, rr of 1, 0, 0.5, 1, d1 gets 4 + 1 = 5 and d2 gets 0 + 2 = 2.
// Callers must keep this order: the four gains share one type, so the compiler cannot catch a
// swap.
template <bool MIX, class G>
void do_mat(float* d1, float* d2, const float* s1, const float* s2, int32_t n,
            G ll, G lr, G rl, G rr)
{
	for (int32_t k = 0; k < n; ++k) {
		const float a = s1[k];
		const float b = s2[k];
		put<MIX>(d1[k], ll.apply(a) + rl.apply(b));
		put<MIX>(d2[k], lr.apply(a) + rr.apply(b));
		ll.next();
		lr.next();
		rl.next();
		rr.next();
	}
}

// Reads the ramp's _g directly instead of calling apply(), so of the three policies only GainRamp
// fits as G.
template <class G>
void do_fill(float* d, int32_t n, G g)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = g._g;
		g.next();
	}
}

// Exact comparison: the smallest difference in one level selects the ramp, and so does a NaN,
// which never equals itself.
inline bool same_level(const StereoLevel& a, const StereoLevel& b)
{
	return (a.left_to_left == b.left_to_left
	        && a.left_to_right == b.left_to_right
	        && a.right_to_left == b.right_to_left
	        && a.right_to_right == b.right_to_right);
}

inline void block_copy(float* d, const float* s, int32_t n)
{
	// memcpy needs separate regions, so the exact in-place case is skipped; partly overlapping
	// buffers are not handled and must not be passed. The test on n keeps a negative length from
	// becoming a huge size_t.
	if (n > 0 && d != s) {
		memcpy(d, s, sizeof(float) * size_t(n));
	}
}

inline void block_clear(float* d, int32_t n)
{
	if (n > 0) {
		memset(d, 0, sizeof(float) * size_t(n));
	}
}

}  // namespace

// One routine per gain form of a regular layout: none, _v, _vlr, _vlrauto.
#define QUARNEL_DSP_FPU_FORMS(op, fnc, dparams, dargs) \
	void BasicMixingFpu::op##_v dparams, float v) \
	{ \
		fnc(dargs, GainCst(v)); \
	} \
	void BasicMixingFpu::op##_vlr dparams, float beg, float end) \
	{ \
		fnc(dargs, ramp_div(n, beg, end)); \
	} \
	void BasicMixingFpu::op##_vlrauto dparams, float beg, float end) \
	{ \
		if (end == beg) { \
			fnc(dargs, GainCst(beg)); \
		} else { \
			fnc(dargs, ramp_div(n, beg, end)); \
		} \
	}

// The parenthesis stays open here: the forms macro appends the gain parameters and closes it.
// scale_1_v thus becomes scale_1_v(float* d, int32_t n, float v).
#define QUARNEL_DSP_P_D   (float* d, int32_t n
#define QUARNEL_DSP_P_DD  (float* d1, float* d2, int32_t n
#define QUARNEL_DSP_P_DS  (float* d, const float* s, int32_t n
#define QUARNEL_DSP_P_DDS (float* d1, float* d2, const float* s, int32_t n
#define QUARNEL_DSP_P_DSS (float* d, const float* s1, const float* s2, int32_t n
#define QUARNEL_DSP_P_DDSS (float* d1, float* d2, const float* s1, const float* s2, int32_t n

// The arguments repeat the parameter names of the matching list in the same order. The length must
// be called n, because the forms macro hands n to ramp_div().
#define QUARNEL_DSP_A_D d, n
#define QUARNEL_DSP_A_DD d1, d2, n
#define QUARNEL_DSP_A_DS d, s, n
#define QUARNEL_DSP_A_DDS d1, d2, s, n
#define QUARNEL_DSP_A_DSS d, s1, s2, n
#define QUARNEL_DSP_A_DDSS d1, d2, s1, s2, n

// Each line defines three methods. The _vlrauto form falls back to a constant gain when both ends
// are equal, which gives the same samples as a ramp of step 0.
QUARNEL_DSP_FPU_FORMS(scale_1, do_scale_1, QUARNEL_DSP_P_D, QUARNEL_DSP_A_D)
QUARNEL_DSP_FPU_FORMS(scale_2, do_scale_2, QUARNEL_DSP_P_DD, QUARNEL_DSP_A_DD)

QUARNEL_DSP_FPU_FORMS(copy_1_1, do_1_1<false>, QUARNEL_DSP_P_DS, QUARNEL_DSP_A_DS)
QUARNEL_DSP_FPU_FORMS(copy_1_2, do_1_2<false>, QUARNEL_DSP_P_DDS, QUARNEL_DSP_A_DDS)
QUARNEL_DSP_FPU_FORMS(copy_2_1, do_2_1<false>, QUARNEL_DSP_P_DSS, QUARNEL_DSP_A_DSS)
QUARNEL_DSP_FPU_FORMS(copy_2_2, do_2_2<false>, QUARNEL_DSP_P_DDSS, QUARNEL_DSP_A_DDSS)
QUARNEL_DSP_FPU_FORMS(copy_1_2i, do_1_2i<false>, QUARNEL_DSP_P_DS, QUARNEL_DSP_A_DS)
QUARNEL_DSP_FPU_FORMS(copy_2_2i, do_2_2i<false>, QUARNEL_DSP_P_DSS, QUARNEL_DSP_A_DSS)
QUARNEL_DSP_FPU_FORMS(copy_2i_1, do_2i_1<false>, QUARNEL_DSP_P_DS, QUARNEL_DSP_A_DS)
QUARNEL_DSP_FPU_FORMS(copy_2i_2, do_2i_2<false>, QUARNEL_DSP_P_DDS, QUARNEL_DSP_A_DDS)
QUARNEL_DSP_FPU_FORMS(copy_xfade_2_1, do_xfade, QUARNEL_DSP_P_DSS, QUARNEL_DSP_A_DSS)

QUARNEL_DSP_FPU_FORMS(mix_1_1, do_1_1<true>, QUARNEL_DSP_P_DS, QUARNEL_DSP_A_DS)
QUARNEL_DSP_FPU_FORMS(mix_1_2, do_1_2<true>, QUARNEL_DSP_P_DDS, QUARNEL_DSP_A_DDS)
QUARNEL_DSP_FPU_FORMS(mix_2_1, do_2_1<true>, QUARNEL_DSP_P_DSS, QUARNEL_DSP_A_DSS)
QUARNEL_DSP_FPU_FORMS(mix_2_2, do_2_2<true>, QUARNEL_DSP_P_DDSS, QUARNEL_DSP_A_DDSS)
QUARNEL_DSP_FPU_FORMS(mix_1_2i, do_1_2i<true>, QUARNEL_DSP_P_DS, QUARNEL_DSP_A_DS)
QUARNEL_DSP_FPU_FORMS(mix_2_2i, do_2_2i<true>, QUARNEL_DSP_P_DSS, QUARNEL_DSP_A_DSS)
QUARNEL_DSP_FPU_FORMS(mix_2i_1, do_2i_1<true>, QUARNEL_DSP_P_DS, QUARNEL_DSP_A_DS)
QUARNEL_DSP_FPU_FORMS(mix_2i_2, do_2i_2<true>, QUARNEL_DSP_P_DDS, QUARNEL_DSP_A_DDS)

// Forms without gain

void BasicMixingFpu::copy_1_1(float* d, const float* s, int32_t n)
{
	block_copy(d, s, n);
}

void BasicMixingFpu::copy_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	// s may be d1 or d2: block_copy() skips the copy onto itself and the other one still reads s
	// intact.
	block_copy(d1, s, n);
	block_copy(d2, s, n);
}

void BasicMixingFpu::copy_2_1(float* d, const float* s1, const float* s2, int32_t n)
{
	do_2_1<false>(d, s1, s2, n, GainNone());
}

void BasicMixingFpu::copy_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	// The channels are copied one after the other, so d1 must not be s2: it would be overwritten
	// before the second copy reads it. The gain forms work frame by frame and do allow that swap.
	block_copy(d1, s1, n);
	block_copy(d2, s2, n);
}

void BasicMixingFpu::copy_1_2i(float* d, const float* s, int32_t n)
{
	do_1_2i<false>(d, s, n, GainNone());
}

void BasicMixingFpu::copy_2_2i(float* d, const float* s1, const float* s2, int32_t n)
{
	do_2_2i<false>(d, s1, s2, n, GainNone());
}

void BasicMixingFpu::copy_2i_1(float* d, const float* s, int32_t n)
{
	do_2i_1<false>(d, s, n, GainNone());
}

void BasicMixingFpu::copy_2i_2(float* d1, float* d2, const float* s, int32_t n)
{
	do_2i_2<false>(d1, d2, s, n, GainNone());
}

void BasicMixingFpu::mix_1_1(float* d, const float* s, int32_t n)
{
	do_1_1<true>(d, s, n, GainNone());
}

void BasicMixingFpu::mix_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	do_1_2<true>(d1, d2, s, n, GainNone());
}

void BasicMixingFpu::mix_2_1(float* d, const float* s1, const float* s2, int32_t n)
{
	do_2_1<true>(d, s1, s2, n, GainNone());
}

void BasicMixingFpu::mix_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	do_2_2<true>(d1, d2, s1, s2, n, GainNone());
}

void BasicMixingFpu::mix_1_2i(float* d, const float* s, int32_t n)
{
	do_1_2i<true>(d, s, n, GainNone());
}

void BasicMixingFpu::mix_2_2i(float* d, const float* s1, const float* s2, int32_t n)
{
	do_2_2i<true>(d, s1, s2, n, GainNone());
}

void BasicMixingFpu::mix_2i_1(float* d, const float* s, int32_t n)
{
	do_2i_1<true>(d, s, n, GainNone());
}

void BasicMixingFpu::mix_2i_2(float* d1, float* d2, const float* s, int32_t n)
{
	do_2i_2<true>(d1, d2, s, n, GainNone());
}

// Spread

void BasicMixingFpu::copy_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr)
{
	do_spread<false>(d1, d2, s, n, GainCst(vl), GainCst(vr));
}

void BasicMixingFpu::copy_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	const float rcp = 1.0f / float(n);
	do_spread<false>(d1, d2, s, n, ramp_rcp(rcp, beg_l, end_l), ramp_rcp(rcp, beg_r, end_r));
}

void BasicMixingFpu::copy_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	// The constant form needs both sides at rest. If only one moves, the other runs as a ramp of
	// step 0 and keeps its gain.
	if (end_l == beg_l && end_r == beg_r) {
		copy_spread_1_2_v(d1, d2, s, n, beg_l, beg_r);
	} else {
		copy_spread_1_2_vlr(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
	}
}

void BasicMixingFpu::mix_spread_1_2_v(float* d1, float* d2, const float* s, int32_t n, float vl, float vr)
{
	do_spread<true>(d1, d2, s, n, GainCst(vl), GainCst(vr));
}

void BasicMixingFpu::mix_spread_1_2_vlr(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	const float rcp = 1.0f / float(n);
	do_spread<true>(d1, d2, s, n, ramp_rcp(rcp, beg_l, end_l), ramp_rcp(rcp, beg_r, end_r));
}

void BasicMixingFpu::mix_spread_1_2_vlrauto(float* d1, float* d2, const float* s, int32_t n, float beg_l, float beg_r, float end_l, float end_r)
{
	if (end_l == beg_l && end_r == beg_r) {
		mix_spread_1_2_v(d1, d2, s, n, beg_l, beg_r);
	} else {
		mix_spread_1_2_vlr(d1, d2, s, n, beg_l, beg_r, end_l, end_r);
	}
}

// Matrix

void BasicMixingFpu::copy_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l)
{
	do_mat<false>(d1, d2, s1, s2, n,
	              GainCst(l.left_to_left), GainCst(l.left_to_right),
	              GainCst(l.right_to_left), GainCst(l.right_to_right));
}

void BasicMixingFpu::copy_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	const float rcp = 1.0f / float(n);
	do_mat<false>(d1, d2, s1, s2, n,
	              ramp_rcp(rcp, beg.left_to_left, end.left_to_left),
	              ramp_rcp(rcp, beg.left_to_right, end.left_to_right),
	              ramp_rcp(rcp, beg.right_to_left, end.right_to_left),
	              ramp_rcp(rcp, beg.right_to_right, end.right_to_right));
}

void BasicMixingFpu::copy_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	if (same_level(beg, end)) {
		copy_mat_2_2_v(d1, d2, s1, s2, n, beg);
	} else {
		copy_mat_2_2_vlr(d1, d2, s1, s2, n, beg, end);
	}
}

void BasicMixingFpu::mix_mat_2_2_v(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& l)
{
	do_mat<true>(d1, d2, s1, s2, n,
	             GainCst(l.left_to_left), GainCst(l.left_to_right),
	             GainCst(l.right_to_left), GainCst(l.right_to_right));
}

void BasicMixingFpu::mix_mat_2_2_vlr(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	const float rcp = 1.0f / float(n);
	do_mat<true>(d1, d2, s1, s2, n,
	             ramp_rcp(rcp, beg.left_to_left, end.left_to_left),
	             ramp_rcp(rcp, beg.left_to_right, end.left_to_right),
	             ramp_rcp(rcp, beg.right_to_left, end.right_to_left),
	             ramp_rcp(rcp, beg.right_to_right, end.right_to_right));
}

void BasicMixingFpu::mix_mat_2_2_vlrauto(float* d1, float* d2, const float* s1, const float* s2, int32_t n, const StereoLevel& beg, const StereoLevel& end)
{
	if (same_level(beg, end)) {
		mix_mat_2_2_v(d1, d2, s1, s2, n, beg);
	} else {
		mix_mat_2_2_vlr(d1, d2, s1, s2, n, beg, end);
	}
}

// 4-channel and n-channel interleaving

void BasicMixingFpu::copy_4_4i(float* d, const float* s1, const float* s2, const float* s3, const float* s4, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d[4 * k] = s1[k];
		d[4 * k + 1] = s2[k];
		d[4 * k + 2] = s3[k];
		d[4 * k + 3] = s4[k];
	}
}

// Slots 2 and 3 of each 4-float frame are left as they were, so a second call with d + 2 can fill
// the other pair.
void BasicMixingFpu::copy_2_4i2(float* d, const float* s1, const float* s2, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d[4 * k] = s1[k];
		d[4 * k + 1] = s2[k];
	}
}

void BasicMixingFpu::copy_1_ni1(float* d, const float* s, int32_t n, int chn)
{
	for (int32_t k = 0; k < n; ++k) {
		// The index is widened before the multiplication: frame 70,000,000 with 32 channels is
		// 2,240,000,000, past the int32_t limit. Other channels are untouched, and the caller
		// picks the channel by offsetting d.
		d[int64_t(k) * chn] = s[k];
	}
}

void BasicMixingFpu::copy_4i_4(float* d1, float* d2, float* d3, float* d4, const float* s, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d1[k] = s[4 * k];
		d2[k] = s[4 * k + 1];
		d3[k] = s[4 * k + 2];
		d4[k] = s[4 * k + 3];
	}
}

void BasicMixingFpu::copy_4i2_2(float* d1, float* d2, const float* s, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d1[k] = s[4 * k];
		d2[k] = s[4 * k + 1];
	}
}

void BasicMixingFpu::copy_ni1_1(float* d, const float* s, int32_t n, int chn)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = s[int64_t(k) * chn];
	}
}

void BasicMixingFpu::copy_nip_mip(float* d, const float* s, int32_t n, int dst_chn, int src_chn, int nbr_chn)
{
	for (int32_t k = 0; k < n; ++k) {
		// The strides may differ, as when 2 channels move from a 6-channel buffer to an 8-channel
		// one: frame 1 then reads from s[6] and writes from d[8]. nbr_chn must not exceed either
		// stride, or a frame would run into the next.
		float* dd = d + int64_t(k) * dst_chn;
		const float* ss = s + int64_t(k) * src_chn;
		for (int j = 0; j < nbr_chn; ++j) {
			dd[j] = ss[j];
		}
	}
}

// Multiply

void BasicMixingFpu::mult_1_1(float* d, const float* s1, const float* s2, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = s1[k] * s2[k];
	}
}

void BasicMixingFpu::mult_ip_1_1(float* d, const float* s, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = d[k] * s[k];
	}
}

void BasicMixingFpu::mult_ip_1_2(float* d1, float* d2, const float* s, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		const float x = s[k];
		d1[k] = d1[k] * x;
		d2[k] = d2[k] * x;
	}
}

void BasicMixingFpu::mult_ip_2_2(float* d1, float* d2, const float* s1, const float* s2, int32_t n)
{
	// Both factors are read before either product is stored.
	for (int32_t k = 0; k < n; ++k) {
		const float x1 = s1[k];
		const float x2 = s2[k];
		d1[k] = d1[k] * x1;
		d2[k] = d2[k] * x2;
	}
}

// Fill and clear

void BasicMixingFpu::clear(float* d, int32_t n)
{
	block_clear(d, n);
}

void BasicMixingFpu::clear_nim(float* d, int32_t n, int nbr_chn, int gap)
{
	if (gap == 0) {
		// Without a gap the frames are contiguous and one fill covers them. The product is
		// narrowed to int32_t, so the total sample count must fit that type.
		block_clear(d, int32_t(int64_t(n) * nbr_chn));
	} else {
		// With 2 channels and a gap of 1 the stride is 3: frames start at 0, 3 and 6, and indices
		// 2, 5 and 8 keep their contents.
		const int64_t stride = int64_t(nbr_chn) + gap;
		for (int32_t k = 0; k < n; ++k) {
			float* f = d + int64_t(k) * stride;
			for (int j = 0; j < nbr_chn; ++j) {
				f[j] = 0;
			}
		}
	}
}

void BasicMixingFpu::fill(float* d, int32_t n, float v)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = v;
	}
}

void BasicMixingFpu::fill_lr(float* d, int32_t n, float beg, float end)
{
	do_fill(d, n, ramp_div(n, beg, end));
}

void BasicMixingFpu::fill_lrauto(float* d, int32_t n, float beg, float end)
{
	if (end == beg) {
		fill(d, n, beg);
	} else {
		fill_lr(d, n, beg, end);
	}
}

// Constants

void BasicMixingFpu::add_cst_1_1(float* d, int32_t n, float c)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = d[k] + c;
	}
}

void BasicMixingFpu::add_cst_1_2(float* d1, float* d2, int32_t n, float c)
{
	for (int32_t k = 0; k < n; ++k) {
		d1[k] = d1[k] + c;
		d2[k] = d2[k] + c;
	}
}

void BasicMixingFpu::linop_cst_1_1(float* d, const float* s, int32_t n, float mul, float add)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = s[k] * mul + add;
	}
}

void BasicMixingFpu::linop_cst_ip_1(float* d, int32_t n, float mul, float add)
{
	for (int32_t k = 0; k < n; ++k) {
		d[k] = d[k] * mul + add;
	}
}

void BasicMixingFpu::add_sub_ip_2_2(float* d1, float* d2, int32_t n)
{
	for (int32_t k = 0; k < n; ++k) {
		// Both values are read first, since d1[k] is overwritten before the difference is formed.
		// 3 and 1 become 4 and 2; a second pass gives 6 and 2, twice the originals, as no halving
		// takes place.
		const float a = d1[k];
		const float b = d2[k];
		d1[k] = a + b;
		d2[k] = a - b;
	}
}

}  // namespace dsp
}  // namespace quarnel
