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

struct F4
{
	__m128 v;

	F4() = default;
	F4(__m128 x) : v(x) {}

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

struct D2
{
	__m128d v;

	D2() = default;
	D2(__m128d x) : v(x) {}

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
