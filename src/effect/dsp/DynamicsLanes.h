// Lane forms of the dynamics' per-sample pieces: the fast base-2 logarithm and power of
// rizi/FastMath.h, and the mean-square envelope follower's step, each giving per lane the
// bits of its scalar form.
//
// They are written for a four-lane float vector type V: dsp::simd::F4 here, and a type of
// its own in the file built for newer processors (DynamicsLanesAvx2.cpp). V gives the
// operators + - *, set1, set, store_a, and the lane masks and their use:
// V::gt(a, b), V::lt(a, b) and V::sel(mask, a, b) (a where the mask is set, b elsewhere).
#pragma once

#include "lib/dsp/EnvFollowerRms.h"
#include "lib/dsp/SimdF4.h"

#include <cmath>
#include <cstdint>

namespace dynamics_lanes {

// dsp::simd::F4 with the masks in the form the templates below ask for.
struct Sse2Lanes : dsp::simd::F4 {
	Sse2Lanes() = default;
	DSP_FORCE_INLINE Sse2Lanes(__m128 x)
	: dsp::simd::F4(x)
	{}
	DSP_FORCE_INLINE Sse2Lanes(dsp::simd::F4 x)
	: dsp::simd::F4(x)
	{}
	static DSP_FORCE_INLINE Sse2Lanes set1(float x) { return _mm_set1_ps(x); }
	static DSP_FORCE_INLINE Sse2Lanes set(float l0, float l1, float l2 = 0.0f, float l3 = 0.0f)
	{
		return _mm_setr_ps(l0, l1, l2, l3);
	}
	static DSP_FORCE_INLINE Sse2Lanes gt(Sse2Lanes a, Sse2Lanes b) { return _mm_cmpgt_ps(a.v, b.v); }
	static DSP_FORCE_INLINE Sse2Lanes lt(Sse2Lanes a, Sse2Lanes b) { return _mm_cmplt_ps(a.v, b.v); }
	static DSP_FORCE_INLINE Sse2Lanes sel(Sse2Lanes m, Sse2Lanes a, Sse2Lanes b)
	{
		return _mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v));
	}
};
DSP_FORCE_INLINE Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) { return _mm_add_ps(a.v, b.v); }
DSP_FORCE_INLINE Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) { return _mm_sub_ps(a.v, b.v); }
DSP_FORCE_INLINE Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) { return _mm_mul_ps(a.v, b.v); }

// rizi::fast_log2 on each lane.
template <class V>
DSP_FORCE_INLINE V flog2_lanes(V x)
{
	const __m128i bits = _mm_castps_si128(x.v);
	const __m128i e = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(128));
	const __m128i m_bits = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(int32_t(0x807FFFFFu))),
	                                    _mm_set1_epi32(0x3F800000));
	const V m = V(_mm_castsi128_ps(m_bits));
	const V poly = m * (m * V::set1(-0.33333334f) + V::set1(2.0f)) - V::set1(0.6666667f);
	return poly + V(_mm_cvtepi32_ps(e));
}

// rizi::fast_pow2 on each lane. The rounding conversion is the one lrintf does; lanes
// out of its 32-bit range (the conversion's 0x80000000) take lrintf's own answer.
template <class V>
DSP_FORCE_INLINE V fexp2_lanes(V x)
{
	const V u = V::set1(2.0f) * x - V::set1(0.5f);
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
	const V f = x - V(_mm_cvtepi32_ps(i));
	const V poly = f * (f * V::set1(0.33333334f) + V::set1(0.6666667f)) + V::set1(1.0f);
	return V(_mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(poly.v), _mm_slli_epi32(i, 23))));
}

// The compressor's gain for the level v (BandDynamic::process_block_unlink), per lane;
// every branch computed and the right one kept.
template <class V>
DSP_FORCE_INLINE V comp_gain_lanes(V v, V thr, V slope_above, V slope_below, V offset)
{
	const V l = flog2_lanes(v);
	const V d = l - thr;
	const V g_above = d * slope_above + offset;
	const V g_below = V(_mm_min_ps(V::set1(10.0f).v, (d * slope_below + offset).v));
	const V g = V::sel(V::gt(l, thr), g_above, g_below);
	V gain = fexp2_lanes(g);
	gain = V::sel(V::lt(v, V::set1(0.0001f)), gain * (v * V::set1(10000.0f)), gain);
	return V::sel(V::gt(v, V(_mm_setzero_ps())), gain, V::set1(1.0f));
}

// The limiter's gain for the level v (BandDynamic::process_block_lim_unlink), per lane.
template <class V>
DSP_FORCE_INLINE V lim_gain_lanes(V v, V thr, V thr_log, V slope)
{
	const V g = fexp2_lanes((flog2_lanes(v) - thr_log) * slope);
	return V::sel(V::gt(v, thr), g, V::set1(1.0f));
}

// Four EnvFollowerRms envelopes stepping together: EnvFollowerRms::step per lane, the hold
// counters in integer lanes. Lanes may share an envelope when they only repeat another
// lane's work; store() writes the lanes of the mask.
template <class V>
struct EnvLanesT {
	V env;
	V atk;
	V rls;
	__m128i hold;
	__m128i hold_len;

	void load(const dsp::EnvFollowerRms* const* e)
	{
		env = V::set(e[0]->envelope, e[1]->envelope, e[2]->envelope, e[3]->envelope);
		atk = V::set(e[0]->attack_coef, e[1]->attack_coef, e[2]->attack_coef, e[3]->attack_coef);
		rls = V::set(e[0]->release_coef, e[1]->release_coef, e[2]->release_coef, e[3]->release_coef);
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
	DSP_FORCE_INLINE V step(V x)
	{
		const V e = x * x - env;
		const V up = V::gt(e, V(_mm_setzero_ps()));
		const __m128i up_i = _mm_castps_si128(up.v);
		const __m128i held = _mm_cmpgt_epi32(hold, _mm_setzero_si128());
		// Released: not rising and the hold run out.
		const V rel = V(_mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(up_i, held), _mm_set1_epi32(-1))));
		const V env_up = env + e * atk;
		const V env_rel = env + e * rls;
		env = V::sel(up, env_up, V::sel(rel, env_rel, env));
		// Counting down only while held and not rising.
		const __m128i dec = _mm_andnot_si128(up_i, held);
		const __m128i h = _mm_add_epi32(hold, dec);  // dec is -1 where the count goes down
		hold = _mm_or_si128(_mm_and_si128(up_i, hold_len), _mm_andnot_si128(up_i, h));
		return env;
	}
};

typedef EnvLanesT<Sse2Lanes> EnvLanes;

// What the compressors or limiters of a group of bands need, gathered by
// BandDynamic::process_group: group g holds bands 2 g and 2 g + 1, left and right of each, in
// lanes 0 to 3 (a missing second band repeats the first, mask 0x3, and is not stored).
struct GroupData {
	dsp::EnvFollowerRms* env_ptr[2][4];
	float* buf[2][4];
	float par[2][4][4];  // [group][lane]: threshold, slopes and offset, or threshold, its log, slope
	unsigned mask[2];
};

// The compressors (LIM false) or limiters of G groups on n samples.
template <class V, int G, bool LIM>
void process_group(const GroupData& gd, long n)
{
	EnvLanesT<V> env[G];
	V lane_par[G][4][4];  // [group][lane][parameter], each broadcast
	V par[G][4];  // [group][parameter], a lane each
	bool full[G];
	for (int g = 0; g < G; ++g) {
		env[g].load(gd.env_ptr[g]);
		full[g] = (gd.mask[g] == 0xFu);
		for (int k = 0; k < 4; ++k) {
			for (int p = 0; p < 4; ++p) {
				lane_par[g][k][p] = V::set1(gd.par[g][k][p]);
			}
		}
		for (int p = 0; p < 4; ++p) {
			par[g][p] = V::set(gd.par[g][0][p], gd.par[g][1][p], gd.par[g][2][p], gd.par[g][3][p]);
		}
	}
	// Four samples at a time: the envelopes step sample by sample with the group's channels
	// in the lanes (the only serial part), then each channel's four levels turn into gains side
	// by side, which the processor overlaps with the next samples' steps. Each lane's
	// operations are those of the one-sample loop below, so the bits are the same.
	long i = 0;
	for (; i + 4 <= n; i += 4) {
#pragma GCC unroll 2
		for (int g = 0; g < G; ++g) {
			float* const* buf = gd.buf[g];
			__m128 chn[4];  // four samples of each lane
			chn[0] = _mm_loadu_ps(buf[0] + i);
			chn[1] = _mm_loadu_ps(buf[1] + i);
			chn[2] = full[g] ? _mm_loadu_ps(buf[2] + i) : chn[0];
			chn[3] = full[g] ? _mm_loadu_ps(buf[3] + i) : chn[1];
			__m128 t0 = chn[0];
			__m128 t1 = chn[1];
			__m128 t2 = chn[2];
			__m128 t3 = chn[3];
			_MM_TRANSPOSE4_PS(t0, t1, t2, t3);
			__m128 e0 = env[g].step(V(t0)).v;
			__m128 e1 = env[g].step(V(t1)).v;
			__m128 e2 = env[g].step(V(t2)).v;
			__m128 e3 = env[g].step(V(t3)).v;
			_MM_TRANSPOSE4_PS(e0, e1, e2, e3);
			const __m128 lev[4] = {e0, e1, e2, e3};
#pragma GCC unroll 4
			for (int k = 0; k < 4; ++k) {
				if (k >= 2 && !full[g]) {
					break;
				}
				const V v = V(_mm_sqrt_ps(lev[k]));
				const V* p = lane_par[g][k];
				const V gain = LIM ? lim_gain_lanes(v, p[0], p[1], p[2]) : comp_gain_lanes(v, p[0], p[1], p[2], p[3]);
				_mm_storeu_ps(buf[k] + i, (V(chn[k]) * gain).v);
			}
		}
	}
	alignas(16) float y[G][4];
	for (; i < n; ++i) {
		for (int g = 0; g < G; ++g) {
			float* const* buf = gd.buf[g];
			const V x = V::set(buf[0][i], buf[1][i], buf[2][i], buf[3][i]);
			const V v = V(_mm_sqrt_ps(env[g].step(x).v));
			const V gain = LIM ? lim_gain_lanes(v, par[g][0], par[g][1], par[g][2])
			                   : comp_gain_lanes(v, par[g][0], par[g][1], par[g][2], par[g][3]);
			(x * gain).store_a(y[g]);
		}
		for (int g = 0; g < G; ++g) {
			float* const* buf = gd.buf[g];
			buf[0][i] = y[g][0];
			buf[1][i] = y[g][1];
			if (full[g]) {
				buf[2][i] = y[g][2];
				buf[3][i] = y[g][3];
			}
		}
	}
	for (int g = 0; g < G; ++g) {
		env[g].store(gd.env_ptr[g], gd.mask[g]);
	}
}

// process_group on a processor with AVX2 (DynamicsLanesAvx2.cpp): false, having done
// nothing, where there is none.
template <int G, bool LIM>
bool process_group_avx2(const GroupData& gd, long n);

}  // namespace dynamics_lanes
