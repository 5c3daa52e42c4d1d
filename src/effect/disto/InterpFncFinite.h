#pragma once

#include "lib/dsp/SimdF4.h"

#include <cstdint>

// Piecewise-cubic table of a memoryless curve F over the integer points
// LO..HI, built once per process from F's value and slope at every integer
// point (cubic Hermite segments, coefficients stored for the absolute x), and
// read per sample with one truncation, two range tests and one cubic.
//
// F: stateless, default-constructible, double operator()(double) const.
namespace dsp {

// A table's lane lookup with its bounds and rows as values: the tables' own process_lanes,
// and the lane loops that serve several tables with one copy of their code. Take it with
// of<T>() once T is built.
struct InterpFncLaneTable {
	const float* coef;
	float ofs;  // 1 - LO
	float end;  // HI - LO + 1
	float nbr_seg;  // HI - LO
	float val_minus_inf;
	float val_plus_inf;

	template <class T>
	static InterpFncLaneTable of()
	{
		return {T::_coef,
		        static_cast<float>(1 - T::LO_BOUND),
		        static_cast<float>(T::HI_BOUND - T::LO_BOUND + 1),
		        static_cast<float>(T::NBR_SEG),
		        T::_val_minus_inf,
		        T::_val_plus_inf};
	}

	template <int LANES = 4>
	DSP_FORCE_INLINE simd::F4 process_lanes(simd::F4 x) const
	{
		static_assert(LANES == 2 || LANES == 4, "two or four lanes");
		using simd::F4;
		const F4 s = x + F4::set1(ofs);
		const F4 below = simd::cmp_lt(s, F4::set1(1.0f));
		const F4 above = simd::cmp_nlt(s, F4::set1(end));
		const F4 sc = simd::min_nan_b(simd::max_nan_b(s, F4::set1(1.0f)), F4::set1(nbr_seg));
		const __m128i idx = _mm_sub_epi32(_mm_cvttps_epi32(sc.v), _mm_set1_epi32(1));
		const float* c = coef;
		const __m128 r0 = _mm_loadu_ps(c + 4 * _mm_cvtsi128_si32(idx));
		const __m128 r1 = _mm_loadu_ps(c + 4 * _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0x55)));
		F4 c0;
		F4 c1;
		F4 c2;
		F4 c3;
		if constexpr (LANES == 2) {
			const __m128 t0 = _mm_unpacklo_ps(r0, r1);
			const __m128 t1 = _mm_unpackhi_ps(r0, r1);
			c0 = t0;
			c1 = _mm_movehl_ps(t0, t0);
			c2 = t1;
			c3 = _mm_movehl_ps(t1, t1);
		} else {
			__m128 r2 = _mm_loadu_ps(c + 4 * _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0xAA)));
			__m128 r3 = _mm_loadu_ps(c + 4 * _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0xFF)));
			__m128 q0 = r0;
			__m128 q1 = r1;
			_MM_TRANSPOSE4_PS(q0, q1, r2, r3);
			c0 = q0;
			c1 = q1;
			c2 = r2;
			c3 = r3;
		}
		const F4 y = ((c3 * x + c2) * x + c1) * x + c0;
		const F4 z = simd::select(above, F4::set1(val_plus_inf), y);
		return simd::select(below, F4::set1(val_minus_inf), z);
	}
};

template <int LO, int HI, class F>
class InterpFncFiniteAsym {
	static_assert(LO < HI, "empty table");

public:
	static constexpr int NBR_SEG = HI - LO;
	static constexpr int LO_BOUND = LO;
	static constexpr int HI_BOUND = HI;

	InterpFncFiniteAsym() { init_coef(); }

	// Builds the table once; safe when first objects are built on several
	// threads at once (the runtime guards the function-local static).
	static void init_coef()
	{
		static const bool built = build();
		(void)built;
	}

	static inline float process_sample(float x)
	{
		const float s = x + static_cast<float>(1 - LO);
		if (s < 1.0f) {
			return _val_minus_inf;
		}
		if (!(s < static_cast<float>(HI - LO + 1))) {  // also NaN
			return _val_plus_inf;
		}
		const int i = static_cast<int>(s) - 1;
		const float* c = &_coef[i * 4];
		return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
	}

	// The same curve on lanes 0 and 1 (LANES = 2) or on all four lanes: per lane, bit for
	// bit what process_sample gives. Out-of-range and NaN lanes take the end values by
	// selection; their table row is read from a clamped index and discarded.
	template <int LANES = 4>
	static DSP_FORCE_INLINE simd::F4 process_lanes(simd::F4 x)
	{
		return InterpFncLaneTable::of<InterpFncFiniteAsym>().template process_lanes<LANES>(x);
	}

	alignas(16) static float _coef[4 * NBR_SEG];
	static float _val_plus_inf;
	static float _val_minus_inf;
	static bool _coef_init_flag;

private:
	static bool build()
	{
		if (_coef_init_flag) {
			return true;
		}
		const F fnc{};
		constexpr double h = 0.00048828125;  // 2^-11
		double y[NBR_SEG + 1];
		double d[NBR_SEG + 1];
		for (int k = LO; k <= HI; ++k) {
			const double x = k;
			y[k - LO] = fnc(x);
			d[k - LO] = (fnc(x + h) - fnc(x - h)) * 1024.0;
		}
		_val_minus_inf = static_cast<float>(y[0]);
		_val_plus_inf = static_cast<float>(y[NBR_SEG]);
		for (int k = LO; k < HI; ++k) {
			const int i = k - LO;
			const double y0 = y[i];
			const double d0 = d[i];
			const double d1 = d[i + 1];
			const double dy = y[i + 1] - y0;
			const double a2 = (-2.0 * d0 - d1) + 3.0 * dy;
			const double a3 = (d0 + d1) - 2.0 * dy;
			const double kd = k;
			const double c0 = y0 + ((a2 - a3 * kd) * kd - d0) * kd;
			const double c1 = d0 + (3.0 * a3 * kd - 2.0 * a2) * kd;
			const double c2 = a2 - 3.0 * a3 * kd;
			const double c3 = a3;
			_coef[i * 4 + 0] = static_cast<float>(c0);
			_coef[i * 4 + 1] = static_cast<float>(c1);
			_coef[i * 4 + 2] = static_cast<float>(c2);
			_coef[i * 4 + 3] = static_cast<float>(c3);
		}
		_coef_init_flag = true;
		return true;
	}
};

template <int LO, int HI, class F>
alignas(16) float InterpFncFiniteAsym<LO, HI, F>::_coef[4 * NBR_SEG] = {};
template <int LO, int HI, class F>
float InterpFncFiniteAsym<LO, HI, F>::_val_plus_inf = 0.0f;
template <int LO, int HI, class F>
float InterpFncFiniteAsym<LO, HI, F>::_val_minus_inf = 0.0f;
template <int LO, int HI, class F>
bool InterpFncFiniteAsym<LO, HI, F>::_coef_init_flag = false;


// Symmetric table over -N..N; shares the statics of its base.
template <int N, class F>
class InterpFncFinite : public InterpFncFiniteAsym<-N, N, F> {
};

}  // namespace dsp
