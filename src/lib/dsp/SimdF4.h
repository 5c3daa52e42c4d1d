// Four float lanes (and two double lanes) in one SSE2 register, with the arithmetic
// written as operators so that lane code reads like the scalar code it mirrors.
//
// Every operator is one instruction applied to each lane on its own: a lane computes
// bit for bit what the scalar expression computes, as long as the expression keeps the
// scalar code's operations in the same order (no fused multiply-add exists here, and the
// build never contracts or reassociates). Independent recursions (left and right, bands,
// parallel filter branches) run side by side in the lanes.
#pragma once

#include <emmintrin.h>

// For the per-sample steps of lane loops: their state must stay in registers of the loop
// that calls them, whatever the compiler's size heuristics say.
#define DSP_FORCE_INLINE inline __attribute__((always_inline))

namespace dsp {
namespace simd {

struct F4 {
	__m128 v;

	static constexpr int LANES = 4;

	F4() = default;
	F4(__m128 x)
	: v(x)
	{}

	static inline F4 zero() { return _mm_setzero_ps(); }
	static inline F4 set1(float x) { return _mm_set1_ps(x); }
	// Lane 0 first.
	static inline F4 set(float l0, float l1, float l2 = 0.0f, float l3 = 0.0f)
	{
		return _mm_setr_ps(l0, l1, l2, l3);
	}
	static inline F4 load(const float* p) { return _mm_loadu_ps(p); }
	static inline F4 load_a(const float* p) { return _mm_load_ps(p); }
	inline void store(float* p) const { _mm_storeu_ps(p, v); }
	inline void store_a(float* p) const { _mm_store_ps(p, v); }
	inline float lane0() const { return _mm_cvtss_f32(v); }
	inline float lane1() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0x55)); }
	inline float lane2() const { return _mm_cvtss_f32(_mm_movehl_ps(v, v)); }
	inline float lane3() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0xFF)); }

	// A curve table T (T::process_lanes<L>(F4), e.g. dsp::InterpFncFiniteAsym) on the
	// first L lanes (2 or 4).
	template <class T, int L>
	static DSP_FORCE_INLINE F4 lookup(F4 x)
	{
		return T::template process_lanes<L>(x);
	}
};

inline F4 operator+(F4 a, F4 b) { return _mm_add_ps(a.v, b.v); }
inline F4 operator-(F4 a, F4 b) { return _mm_sub_ps(a.v, b.v); }
inline F4 operator*(F4 a, F4 b) { return _mm_mul_ps(a.v, b.v); }
inline F4 operator/(F4 a, F4 b) { return _mm_div_ps(a.v, b.v); }

// Masks: all bits set in the lanes where the comparison holds. A NaN compares false
// except in cmp_nlt (!(a < b)), as the scalar operators do.
inline F4 cmp_lt(F4 a, F4 b) { return _mm_cmplt_ps(a.v, b.v); }
inline F4 cmp_gt(F4 a, F4 b) { return _mm_cmpgt_ps(a.v, b.v); }
inline F4 cmp_le(F4 a, F4 b) { return _mm_cmple_ps(a.v, b.v); }
inline F4 cmp_ge(F4 a, F4 b) { return _mm_cmpge_ps(a.v, b.v); }
inline F4 cmp_nlt(F4 a, F4 b) { return _mm_cmpnlt_ps(a.v, b.v); }
// The lanes of a where the mask is set, of b elsewhere.
inline F4 select(F4 mask, F4 a, F4 b)
{
	return _mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v));
}
// max_ps / min_ps answer their second operand when a lane holds a NaN.
inline F4 max_nan_b(F4 a, F4 b) { return _mm_max_ps(a.v, b.v); }
inline F4 min_nan_b(F4 a, F4 b) { return _mm_min_ps(a.v, b.v); }

// Eight float lanes as two SSE registers: every operator is two instructions, one per
// half, with the per-lane results of F4.
struct F4x2 {
	F4 lo;
	F4 hi;

	static constexpr int LANES = 8;

	F4x2() = default;
	F4x2(F4 a, F4 b)
	: lo(a)
	, hi(b)
	{}

	static inline F4x2 set1(float x) { return F4x2(F4::set1(x), F4::set1(x)); }
	static inline F4x2 load(const float* p) { return F4x2(F4::load(p), F4::load(p + 4)); }
	inline void store(float* p) const
	{
		lo.store(p);
		hi.store(p + 4);
	}

	// As F4::lookup, L counting the lanes of the upper half.
	template <class T, int L>
	static DSP_FORCE_INLINE F4x2 lookup(F4x2 x)
	{
		return F4x2(T::template process_lanes<4>(x.lo), T::template process_lanes<L>(x.hi));
	}
};

inline F4x2 operator+(F4x2 a, F4x2 b) { return F4x2(a.lo + b.lo, a.hi + b.hi); }
inline F4x2 operator-(F4x2 a, F4x2 b) { return F4x2(a.lo - b.lo, a.hi - b.hi); }
inline F4x2 operator*(F4x2 a, F4x2 b) { return F4x2(a.lo * b.lo, a.hi * b.hi); }
inline F4x2 operator/(F4x2 a, F4x2 b) { return F4x2(a.lo / b.lo, a.hi / b.hi); }
inline F4x2 cmp_lt(F4x2 a, F4x2 b) { return F4x2(cmp_lt(a.lo, b.lo), cmp_lt(a.hi, b.hi)); }
inline F4x2 cmp_gt(F4x2 a, F4x2 b) { return F4x2(cmp_gt(a.lo, b.lo), cmp_gt(a.hi, b.hi)); }
inline F4x2 cmp_le(F4x2 a, F4x2 b) { return F4x2(cmp_le(a.lo, b.lo), cmp_le(a.hi, b.hi)); }
inline F4x2 cmp_ge(F4x2 a, F4x2 b) { return F4x2(cmp_ge(a.lo, b.lo), cmp_ge(a.hi, b.hi)); }
inline F4x2 cmp_nlt(F4x2 a, F4x2 b) { return F4x2(cmp_nlt(a.lo, b.lo), cmp_nlt(a.hi, b.hi)); }
inline F4x2 select(F4x2 m, F4x2 a, F4x2 b) { return F4x2(select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)); }
inline F4x2 max_nan_b(F4x2 a, F4x2 b) { return F4x2(max_nan_b(a.lo, b.lo), max_nan_b(a.hi, b.hi)); }
inline F4x2 min_nan_b(F4x2 a, F4x2 b) { return F4x2(min_nan_b(a.lo, b.lo), min_nan_b(a.hi, b.hi)); }

struct D2 {
	__m128d v;

	D2() = default;
	D2(__m128d x)
	: v(x)
	{}

	static inline D2 set1(double x) { return _mm_set1_pd(x); }
	static inline D2 set(double l0, double l1) { return _mm_setr_pd(l0, l1); }
	// Lanes 0 and 1 of a float vector, widened.
	static inline D2 from_f4_lo(F4 x) { return _mm_cvtps_pd(x.v); }
	// Narrowed into lanes 0 and 1 of a float vector (lanes 2 and 3 zero).
	inline F4 to_f4() const { return _mm_cvtpd_ps(v); }
	inline double lane0() const { return _mm_cvtsd_f64(v); }
	inline double lane1() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

inline D2 operator+(D2 a, D2 b) { return _mm_add_pd(a.v, b.v); }
inline D2 operator-(D2 a, D2 b) { return _mm_sub_pd(a.v, b.v); }
inline D2 operator*(D2 a, D2 b) { return _mm_mul_pd(a.v, b.v); }
inline D2 operator/(D2 a, D2 b) { return _mm_div_pd(a.v, b.v); }
inline D2 sqrt(D2 a) { return _mm_sqrt_pd(a.v); }
inline D2 cmp_gt(D2 a, D2 b) { return _mm_cmpgt_pd(a.v, b.v); }
inline D2 select(D2 mask, D2 a, D2 b)
{
	return _mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v));
}

}  // namespace simd
}  // namespace dsp
