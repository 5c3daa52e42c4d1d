// The lane loops of the tube and frequency-shift types on eight AVX2 lanes. This file alone
// is built with -mavx2 (never -mfma: every lane must compute the scalar code's bits, and
// contraction stays off). It runs only where the processor probe finds AVX2.
//
// Everything it instantiates involves its own vector type, which has internal linkage, so
// no inline function compiled here with AVX2 encodings can stand in for the baseline
// build's copy at link time.

#include "effect/disto/DistoAlgoList.h"
#include "effect/disto/FreqShiftGroup.h"
#include "effect/disto/TubeStageGroup.h"
#include "lib/quarnel/archi/CpuId.h"

#include <immintrin.h>

namespace {

#define AVX2_INLINE inline __attribute__((always_inline))

struct F8 {
	__m256 v;

	static constexpr int LANES = 8;

	F8() = default;
	AVX2_INLINE F8(__m256 x)
	: v(x)
	{}

	static AVX2_INLINE F8 set1(float x) { return _mm256_set1_ps(x); }
	static AVX2_INLINE F8 load(const float* p) { return _mm256_loadu_ps(p); }
	AVX2_INLINE void store(float* p) const { _mm256_storeu_ps(p, v); }

	// T::process_lanes on eight lanes (L does not matter here): the scalar lookup's
	// arithmetic per lane.
	template <class T, int L>
	static AVX2_INLINE F8 lookup(F8 x);
};

AVX2_INLINE F8 operator+(F8 a, F8 b) { return _mm256_add_ps(a.v, b.v); }
AVX2_INLINE F8 operator-(F8 a, F8 b) { return _mm256_sub_ps(a.v, b.v); }
AVX2_INLINE F8 operator*(F8 a, F8 b) { return _mm256_mul_ps(a.v, b.v); }

// A table's lookup on eight lanes, the table given as values: per lane, the scalar lookup's
// arithmetic.
AVX2_INLINE F8 lookup_values(const dsp::InterpFncLaneTable& t, F8 x)
{
	const __m256 one = _mm256_set1_ps(1.0f);
	const __m256 s = _mm256_add_ps(x.v, _mm256_set1_ps(t.ofs));
	const __m256 below = _mm256_cmp_ps(s, one, _CMP_LT_OQ);
	const __m256 above = _mm256_cmp_ps(s, _mm256_set1_ps(t.end), _CMP_NLT_UQ);
	const __m256 sc = _mm256_min_ps(_mm256_max_ps(s, one), _mm256_set1_ps(t.nbr_seg));
	alignas(32) int32_t idx[8];
	_mm256_store_si256(reinterpret_cast<__m256i*>(idx),
	                   _mm256_slli_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(sc), _mm256_set1_epi32(1)), 2));
	const float* c = t.coef;
	const __m256 a0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(c + idx[0])), _mm_loadu_ps(c + idx[4]), 1);
	const __m256 a1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(c + idx[1])), _mm_loadu_ps(c + idx[5]), 1);
	const __m256 a2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(c + idx[2])), _mm_loadu_ps(c + idx[6]), 1);
	const __m256 a3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(c + idx[3])), _mm_loadu_ps(c + idx[7]), 1);
	const __m256 t0 = _mm256_unpacklo_ps(a0, a1);
	const __m256 t1 = _mm256_unpackhi_ps(a0, a1);
	const __m256 t2 = _mm256_unpacklo_ps(a2, a3);
	const __m256 t3 = _mm256_unpackhi_ps(a2, a3);
	const F8 c0 = _mm256_shuffle_ps(t0, t2, 0x44);
	const F8 c1 = _mm256_shuffle_ps(t0, t2, 0xEE);
	const F8 c2 = _mm256_shuffle_ps(t1, t3, 0x44);
	const F8 c3 = _mm256_shuffle_ps(t1, t3, 0xEE);
	const F8 y = ((c3 * x + c2) * x + c1) * x + c0;
	const __m256 z = _mm256_blendv_ps(y.v, _mm256_set1_ps(t.val_plus_inf), above);
	return _mm256_blendv_ps(z, _mm256_set1_ps(t.val_minus_inf), below);
}

template <class T, int L>
AVX2_INLINE F8 F8::lookup(F8 x)
{
	return lookup_values(dsp::InterpFncLaneTable::of<T>(), x);
}

bool has_avx2()
{
	static const bool flag = quarnel::archi::CpuId::use_instance()._avx2_flag;
	return flag;
}

}  // namespace

template <>
struct TubeLaneLookup<F8> {
	template <int L>
	static AVX2_INLINE F8 apply(const dsp::InterpFncLaneTable& t, F8 x)
	{
		return lookup_values(t, x);
	}
};

template <class Pre>
bool tube_stage_group_avx2(const TubeStageView* stage_arr, int nbr_stages, const dsp::InterpFncLaneTable& table,
                           float* const* buf_arr, int nbr, long n)
{
	if (!has_avx2() || nbr_stages != 3 || nbr < 1 || nbr > 8) {
		return false;
	}
	TubeStageLanes<Pre, 3, F8, 4>::process_block(stage_arr, table, buf_arr, nbr, n);
	return true;
}

// One instance per lane form of the tube types.
template bool tube_stage_group_avx2<TubeLanePreNone>(const TubeStageView*, int, const dsp::InterpFncLaneTable&,
                                                     float* const*, int, long);
template bool tube_stage_group_avx2<TubeLanePreSquare>(const TubeStageView*, int,
                                                       const dsp::InterpFncLaneTable&, float* const*, int, long);
template bool tube_stage_group_avx2<TubeLanePreCube>(const TubeStageView*, int, const dsp::InterpFncLaneTable&,
                                                     float* const*, int, long);

template <class Algo>
bool freq_shift_group_avx2(FreqShifter* const* s1_arr, FreqShifter* const* s2_arr, Algo* const* algo_arr,
                           float* const* buf_arr, int nbr, long n)
{
	if constexpr (FreqShiftLaneAlgo<Algo, F8, 4>::VECTOR) {
		if (!has_avx2() || nbr < 1 || nbr > 8) {
			return false;
		}
		FreqShiftGroupRunner<Algo, FreqShifterLanes<F8>, F8, 4>::process_block(s1_arr, s2_arr, algo_arr, buf_arr,
		                                                                       nbr, n);
		return true;
	} else {
		(void)s1_arr;
		(void)s2_arr;
		(void)algo_arr;
		(void)buf_arr;
		(void)nbr;
		(void)n;
		return false;
	}
}

// One instance per algorithm of the type list (those without a lane form answer false).
#define FREQ_SHIFT_GROUP_AVX2_INSTANCE(a) \
	template bool freq_shift_group_avx2<DistoAlgoDef<a>::Algo>(FreqShifter* const*, FreqShifter* const*, \
	                                                           DistoAlgoDef<a>::Algo* const*, \
	                                                           float* const*, int, long);
#define FREQ_SHIFT_GROUP_AVX2_INSTANCE4(a) \
	FREQ_SHIFT_GROUP_AVX2_INSTANCE(a) \
	FREQ_SHIFT_GROUP_AVX2_INSTANCE(a + 1) \
	FREQ_SHIFT_GROUP_AVX2_INSTANCE(a + 2) \
	FREQ_SHIFT_GROUP_AVX2_INSTANCE(a + 3)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(0)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(4)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(8)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(12)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(16)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(20)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(24)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(28)
FREQ_SHIFT_GROUP_AVX2_INSTANCE4(32)
FREQ_SHIFT_GROUP_AVX2_INSTANCE(36)
#undef FREQ_SHIFT_GROUP_AVX2_INSTANCE4
#undef FREQ_SHIFT_GROUP_AVX2_INSTANCE
