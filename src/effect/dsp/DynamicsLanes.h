// Lane forms of the dynamics' per-sample pieces: the fast base-2 logarithm and power of
// rizi/FastMath.h, and the mean-square envelope follower's step, each giving per lane the
// bits of its scalar form.
#pragma once

#include "lib/dsp/EnvFollowerRms.h"
#include "lib/dsp/SimdF4.h"

#include <cmath>
#include <cstdint>

namespace dynamics_lanes {

using dsp::simd::F4;

// rizi::fast_log2 on each lane.
DSP_FORCE_INLINE F4 flog2_lanes(F4 x)
{
	const __m128i bits = _mm_castps_si128(x.v);
	const __m128i e = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(128));
	const __m128i m_bits = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(int32_t(0x807FFFFFu))),
	                                    _mm_set1_epi32(0x3F800000));
	const F4 m = _mm_castsi128_ps(m_bits);
	const F4 poly = m * (m * F4::set1(-0.33333334f) + F4::set1(2.0f)) - F4::set1(0.6666667f);
	return poly + F4(_mm_cvtepi32_ps(e));
}

// rizi::fast_pow2 on each lane. The rounding conversion is the one lrintf does; lanes
// out of its 32-bit range (the conversion's 0x80000000) take lrintf's own answer.
DSP_FORCE_INLINE F4 fexp2_lanes(F4 x)
{
	const F4 u = F4::set1(2.0f) * x - F4::set1(0.5f);
	__m128i r = _mm_cvtps_epi32(u.v);
	const __m128i big = _mm_cmpeq_epi32(r, _mm_set1_epi32(int32_t(0x80000000u)));
	if (_mm_movemask_epi8(big) != 0) {
		alignas(16) float t[4];
		alignas(16) int32_t k[4];
		u.store_a(t);
		for (int j = 0; j < 4; ++j) {
			k[j] = int32_t(std::lrintf(t[j]));
		}
		r = _mm_load_si128(reinterpret_cast<const __m128i*>(k));
	}
	const __m128i i = _mm_srai_epi32(r, 1);
	const F4 f = x - F4(_mm_cvtepi32_ps(i));
	const F4 poly = f * (f * F4::set1(0.33333334f) + F4::set1(0.6666667f)) + F4::set1(1.0f);
	return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(poly.v), _mm_slli_epi32(i, 23)));
}

// Four EnvFollowerRms envelopes stepping together: EnvFollowerRms::step per lane, the hold
// counters in integer lanes. Lanes may share an envelope when they only repeat another
// lane's work; store() writes the lanes of the mask.
struct EnvLanes {
	F4 env;
	F4 atk;
	F4 rls;
	__m128i hold;
	__m128i hold_len;

	void load(const dsp::EnvFollowerRms* const* e)
	{
		env = F4::set(e[0]->envelope, e[1]->envelope, e[2]->envelope, e[3]->envelope);
		atk = F4::set(e[0]->attack_coef, e[1]->attack_coef, e[2]->attack_coef, e[3]->attack_coef);
		rls = F4::set(e[0]->release_coef, e[1]->release_coef, e[2]->release_coef, e[3]->release_coef);
		hold = _mm_setr_epi32(e[0]->hold_cnt, e[1]->hold_cnt, e[2]->hold_cnt, e[3]->hold_cnt);
		hold_len = _mm_setr_epi32(e[0]->hold_len, e[1]->hold_len, e[2]->hold_len, e[3]->hold_len);
	}
	void store(dsp::EnvFollowerRms* const* e, unsigned mask) const
	{
		alignas(16) int32_t h[4];
		alignas(16) float v[4];
		_mm_store_si128(reinterpret_cast<__m128i*>(h), hold);
		env.store_a(v);
		for (int k = 0; k < 4; ++k) {
			if ((mask >> k) & 1u) {
				e[k]->envelope = v[k];
				e[k]->hold_cnt = h[k];
			}
		}
	}
	// Left and right in lanes 0 and 1 (lanes 2 and 3 repeat them).
	void load(const dsp::EnvFollowerRms& l, const dsp::EnvFollowerRms& r)
	{
		const dsp::EnvFollowerRms* e[4] = {&l, &r, &l, &r};
		load(e);
	}
	void store(dsp::EnvFollowerRms& l, dsp::EnvFollowerRms& r) const
	{
		dsp::EnvFollowerRms* e[4] = {&l, &r, &l, &r};
		store(e, 0x3u);
	}
	DSP_FORCE_INLINE F4 step(F4 x)
	{
		const F4 e = x * x - env;
		const F4 up = dsp::simd::cmp_gt(e, F4::zero());
		const __m128i up_i = _mm_castps_si128(up.v);
		const __m128i held = _mm_cmpgt_epi32(hold, _mm_setzero_si128());
		// Released: not rising and the hold run out.
		const F4 rel = _mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(up_i, held), _mm_set1_epi32(-1)));
		const F4 env_up = env + e * atk;
		const F4 env_rel = env + e * rls;
		env = dsp::simd::select(up, env_up, dsp::simd::select(rel, env_rel, env));
		// Counting down only while held and not rising.
		const __m128i dec = _mm_andnot_si128(up_i, held);
		const __m128i h = _mm_add_epi32(hold, dec);  // dec is -1 where the count goes down
		hold = _mm_or_si128(_mm_and_si128(up_i, hold_len), _mm_andnot_si128(up_i, h));
		return env;
	}
};

}  // namespace dynamics_lanes
