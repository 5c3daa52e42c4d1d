// The dynamics' group loop on a processor with AVX2. This file alone is built with -mavx2
// (never -mfma: every lane must compute the scalar code's bits, and contraction stays off):
// the lanes' selections become single blend instructions, which shortens the envelope's
// step from one sample to the next. It runs only where the processor probe finds AVX2.
//
// The loop is instantiated with a vector type of this file's own, of internal linkage, so
// that no inline function compiled here with AVX2 encodings can stand in for the baseline
// build's copy at link time.

#include "effect/dsp/DynamicsLanes.h"
#include "lib/quarnel/archi/CpuId.h"

#include <immintrin.h>

namespace {

#define AVX2_INLINE inline __attribute__((always_inline))

struct BlendLanes {
	__m128 v;

	BlendLanes() = default;
	AVX2_INLINE BlendLanes(__m128 x)
	: v(x)
	{}

	static AVX2_INLINE BlendLanes set1(float x) { return _mm_set1_ps(x); }
	static AVX2_INLINE BlendLanes set(float l0, float l1, float l2, float l3) { return _mm_setr_ps(l0, l1, l2, l3); }
	AVX2_INLINE void store_a(float* p) const { _mm_store_ps(p, v); }
	static AVX2_INLINE BlendLanes gt(BlendLanes a, BlendLanes b) { return _mm_cmpgt_ps(a.v, b.v); }
	static AVX2_INLINE BlendLanes lt(BlendLanes a, BlendLanes b) { return _mm_cmplt_ps(a.v, b.v); }
	// The masks are whole lanes of ones or zeros, so the sign bit the blend reads stands for
	// the lane.
	static AVX2_INLINE BlendLanes sel(BlendLanes m, BlendLanes a, BlendLanes b) { return _mm_blendv_ps(b.v, a.v, m.v); }
};

AVX2_INLINE BlendLanes operator+(BlendLanes a, BlendLanes b) { return _mm_add_ps(a.v, b.v); }
AVX2_INLINE BlendLanes operator-(BlendLanes a, BlendLanes b) { return _mm_sub_ps(a.v, b.v); }
AVX2_INLINE BlendLanes operator*(BlendLanes a, BlendLanes b) { return _mm_mul_ps(a.v, b.v); }

// Read at every call (a block's worth of work follows), so that a test can take the other
// road with quarnel::archi::CpuIdOverride.
bool has_avx2() { return quarnel::archi::CpuId::use_instance()._avx2_flag; }

}  // namespace

namespace dynamics_lanes {

template <int G, bool LIM>
bool process_group_avx2(const GroupData& gd, long n)
{
	if (!has_avx2()) {
		return false;
	}
	process_group<BlendLanes, G, LIM>(gd, n);
	return true;
}

template bool process_group_avx2<1, false>(const GroupData&, long);
template bool process_group_avx2<1, true>(const GroupData&, long);
template bool process_group_avx2<2, false>(const GroupData&, long);
template bool process_group_avx2<2, true>(const GroupData&, long);

}  // namespace dynamics_lanes
