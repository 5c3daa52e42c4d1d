#pragma once

#include "effect/disto/DistoDspCube.h"
#include "effect/disto/DistoDspSquare.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/InterpFncFinite.h"
#include "effect/disto/TubeStage.h"
#include "lib/dsp/Denormal.h"
#include "lib/dsp/SimdF4.h"


// Runs a chain of tube stages over several channels (left and right of one band, or of
// several bands) in one sample loop. A stage feeds its output back through a low-pass
// every sample, so one chain alone mostly waits on that recursion; the channels' and the
// stages' recursions are independent, and one loop over all of them lets the processor
// overlap them. Each stage keeps exactly the arithmetic and order of
// TubeStage::process_block.
//
// Algorithms that are a table lookup of the driven sample (TubeLaneShaper<Algo>::VECTOR)
// run the channels in SSE lanes (4 per register, 8 in two registers, or in one AVX2
// register where the processor has it), the table read inline; any other algorithm runs
// its own tube path per channel, with the stage filters held in registers.

// Lane form of an algorithm's bare tube path, where one exists: Pre::pre(x) on the lanes,
// then the Table's lookup. The lane loop depends only on Pre (and takes the table as
// values), so the types of one Pre share it.
template <class Algo>
struct TubeLaneShaper {
	static constexpr bool VECTOR = false;
};

struct TubeLanePreNone {
	template <class V>
	static DSP_FORCE_INLINE V pre(V x)
	{
		return x;
	}
};

struct TubeLanePreSquare {
	template <class V>
	static DSP_FORCE_INLINE V pre(V x)
	{
		return x * x;
	}
};

struct TubeLanePreCube {
	template <class V>
	static DSP_FORCE_INLINE V pre(V x)
	{
		return (x * x) * x;
	}
};

template <class F>
struct TubeLaneShaper<DistoDspWshp<F>> {
	typedef F Table;
	typedef TubeLanePreNone Pre;
	static constexpr bool VECTOR = true;
};

template <class F>
struct TubeLaneShaper<DistoDspCube<F>> {
	typedef F Table;
	typedef TubeLanePreCube Pre;
	static constexpr bool VECTOR = true;
};

template <class F>
struct TubeLaneShaper<DistoDspSquare<F>> {
	typedef F Table;
	typedef TubeLanePreSquare Pre;
	static constexpr bool VECTOR = true;
};

// The table lookup on a vector type: apply<L>(table, x) on the first L lanes of each
// register (2 or 4); the other lanes are don't-care.
template <class V>
struct TubeLaneLookup;

template <>
struct TubeLaneLookup<dsp::simd::F4> {
	template <int L>
	static DSP_FORCE_INLINE dsp::simd::F4 apply(const dsp::InterpFncLaneTable& t, dsp::simd::F4 x)
	{
		return t.process_lanes<L>(x);
	}
};

template <>
struct TubeLaneLookup<dsp::simd::F4x2> {
	template <int L>
	static DSP_FORCE_INLINE dsp::simd::F4x2 apply(const dsp::InterpFncLaneTable& t, dsp::simd::F4x2 x)
	{
		return dsp::simd::F4x2(t.process_lanes<4>(x.lo), t.process_lanes<L>(x.hi));
	}
};

// What the lane loops use of one stage, whatever its algorithm: its three filters and four
// values, taken once per block, so that one copy of the loops serves all the types of one
// lane form.
struct TubeStageView {
	dsp::OnePoleS* filter_in;
	dsp::OnePoleS* filter_fb;
	dsp::OnePoleS* filter_out;
	float* gain;
	float* fb;
	float* fb_ofs;
	float* fb_mul;

	template <class Algo>
	static TubeStageView of(TubeStage<Algo>& st)
	{
		return {&st._filter_in, &st._filter_fb, &st._filter_out, &st._gain, &st._fb, &st._fb_ofs, &st._fb_mul};
	}
};

// The lane loop for one vector type V (F4, F4x2, or an AVX2 type). L: lanes of the last
// register that are used (2 or 4), for the table lookup. stage_arr[c * NS + s]: the view of
// stage s of channel c.
template <class Pre, int NS, class V, int L>
class TubeStageLanes {
public:
	enum {
		W = V::LANES,
		CHUNK = 128
	};

	static __attribute__((noinline)) void process_block(const TubeStageView* stage_arr,
	                                                    const dsp::InterpFncLaneTable& table, float* const* buf_arr,
	                                                    int nbr, long n)
	{
		Stage st[NS];
		for (int s = 0; s < NS; ++s) {
			st[s].load(stage_arr, s, nbr);
		}
		const dsp::InterpFncLaneTable tab = table;
		alignas(32) float tmp[CHUNK * W];
		for (long pos = 0; pos < n; pos += CHUNK) {
			const long m = (n - pos < long(CHUNK)) ? n - pos : long(CHUNK);
			// Lanes past the channels run a copy of channel 0, so they hold plain numbers.
			for (int c = 0; c < W; ++c) {
				const float* src = buf_arr[(c < nbr) ? c : 0] + pos;
				for (long i = 0; i < m; ++i) {
					tmp[i * W + c] = src[i];
				}
			}
			run(st, tab, tmp, m, pos == 0);
			for (int c = 0; c < nbr; ++c) {
				float* dst = buf_arr[c] + pos;
				for (long i = 0; i < m; ++i) {
					dst[i] = tmp[i * W + c];
				}
			}
		}
		for (int s = 0; s < NS; ++s) {
			st[s].store(stage_arr, s, nbr);
		}
	}

private:
	struct Stage;

	// The stages in a pipeline: step t runs stage s on sample t - s, so the stages of one
	// step do not wait on each other and only each stage's own recursion orders the steps.
	// Every stage still sees its samples in order, with its own arithmetic. first: the
	// block's first sample is the first after load().
	static void run(Stage* st, const dsp::InterpFncLaneTable& tab, float* tmp, long m, bool first)
	{
		V pend[NS];
		const long total = m + NS - 1;
		const long steady_end = m;
		long t = 0;
		for (; t < NS && t < total; ++t) {
			step_edge(st, tab, pend, tmp, t, m, first);
		}
		for (; t < steady_end; ++t) {
#pragma GCC unroll 4
			for (int s = NS - 1; s >= 0; --s) {
				const V in = (s == 0) ? V::load(tmp + t * W) : pend[s - 1];
				pend[s] = st[s].template process<false>(tab, in);
			}
			pend[NS - 1].store(tmp + (t - (NS - 1)) * W);
		}
		for (; t < total; ++t) {
			step_edge(st, tab, pend, tmp, t, m, first);
		}
	}

	// A step of the pipeline's filling or draining, where some stages have no sample.
	static void step_edge(Stage* st, const dsp::InterpFncLaneTable& tab, V* pend, float* tmp, long t, long m,
	                      bool first)
	{
		for (int s = NS - 1; s >= 0; --s) {
			const long k = t - s;
			if (k < 0 || k >= m) {
				continue;
			}
			const V in = (s == 0) ? V::load(tmp + k * W) : pend[s - 1];
			pend[s] = (first && k == 0) ? st[s].template process<true>(tab, in)
			                            : st[s].template process<false>(tab, in);
			if (s == NS - 1) {
				pend[s].store(tmp + k * W);
			}
		}
	}

	// One stage of every channel: filters and constants, channel c in lane c.
	struct Stage {
		V in_b0, in_b1, in_a1, in_mx, in_my;
		V fb_b0, fb_b1, fb_a1, fb_mx, fb_my;
		V out_b0, out_b1, out_a1, out_mx, out_my;
		V gain, fb_mul, fb_ofs, fb;

		template <class G>
		static V gather(const TubeStageView* stage_arr, int s, int nbr, G get)
		{
			alignas(32) float t[W];
			for (int c = 0; c < W; ++c) {
				t[c] = get(stage_arr[((c < nbr) ? c : 0) * NS + s]);
			}
			return V::load(t);
		}

		template <class P>
		static void scatter(const TubeStageView* stage_arr, int s, int nbr, V v, P put)
		{
			alignas(32) float t[W];
			v.store(t);
			for (int c = 0; c < nbr; ++c) {
				put(stage_arr[c * NS + s], t[c]);
			}
		}

		void load(const TubeStageView* a, int s, int nbr)
		{
			typedef const TubeStageView& S;
			in_b0 = gather(a, s, nbr, [](S x) { return x.filter_in->b0; });
			in_b1 = gather(a, s, nbr, [](S x) { return x.filter_in->b1; });
			in_a1 = gather(a, s, nbr, [](S x) { return x.filter_in->a1; });
			in_mx = gather(a, s, nbr, [](S x) { return x.filter_in->mem_x; });
			in_my = gather(a, s, nbr, [](S x) { return x.filter_in->mem_y; });
			fb_b0 = gather(a, s, nbr, [](S x) { return x.filter_fb->b0; });
			fb_b1 = gather(a, s, nbr, [](S x) { return x.filter_fb->b1; });
			fb_a1 = gather(a, s, nbr, [](S x) { return x.filter_fb->a1; });
			fb_mx = gather(a, s, nbr, [](S x) { return x.filter_fb->mem_x; });
			fb_my = gather(a, s, nbr, [](S x) { return x.filter_fb->mem_y; });
			out_b0 = gather(a, s, nbr, [](S x) { return x.filter_out->b0; });
			out_b1 = gather(a, s, nbr, [](S x) { return x.filter_out->b1; });
			out_a1 = gather(a, s, nbr, [](S x) { return x.filter_out->a1; });
			out_mx = gather(a, s, nbr, [](S x) { return x.filter_out->mem_x; });
			out_my = gather(a, s, nbr, [](S x) { return x.filter_out->mem_y; });
			gain = gather(a, s, nbr, [](S x) { return *x.gain; });
			fb_mul = gather(a, s, nbr, [](S x) { return *x.fb_mul; });
			fb_ofs = gather(a, s, nbr, [](S x) { return *x.fb_ofs; });
			fb = gather(a, s, nbr, [](S x) { return *x.fb; });
		}

		void store(const TubeStageView* a, int s, int nbr) const
		{
			typedef const TubeStageView& S;
			scatter(a, s, nbr, in_mx, [](S x, float v) { x.filter_in->mem_x = v; });
			scatter(a, s, nbr, in_my, [](S x, float v) { x.filter_in->mem_y = v; });
			scatter(a, s, nbr, fb_mx, [](S x, float v) { x.filter_fb->mem_x = v; });
			scatter(a, s, nbr, fb_my, [](S x, float v) { x.filter_fb->mem_y = v; });
			scatter(a, s, nbr, out_mx, [](S x, float v) { x.filter_out->mem_x = v; });
			scatter(a, s, nbr, out_my, [](S x, float v) { x.filter_out->mem_y = v; });
			scatter(a, s, nbr, fb_my, [](S x, float v) { *x.fb = v; });
		}

		// TubeStage::process_block on one sample: input low-pass, drive minus feedback,
		// algorithm, feedback low-pass (with offset), output high-pass (with offset).
		// FIRST: the feedback value is read from fb, not from the feedback filter's memory.
		template <bool FIRST>
		DSP_FORCE_INLINE V process(const dsp::InterpFncLaneTable& tab, V x)
		{
			const V ad = V::set1(dsp::ANTI_DENORMAL);
			const V x1 = (in_b0 * x + in_b1 * in_mx) - in_a1 * in_my;
			in_mx = x;
			in_my = x1;
			const V u = x1 * gain - (FIRST ? fb : fb_my);
			const V y = TubeLaneLookup<V>::template apply<L>(tab, Pre::pre(u));
			const V v = y * fb_mul - fb_ofs;
			const V f = ((fb_b0 * v + fb_b1 * fb_mx) - fb_a1 * fb_my) + ad;
			fb_mx = v;
			fb_my = f;
			const V o = ((out_b0 * y + out_b1 * out_mx) - out_a1 * out_my) + ad;
			out_mx = y;
			out_my = o;
			return o;
		}
	};
};

// The AVX2 lane loop, where the build has one (DistoLanesAvx2.cpp): answers false when the
// processor lacks AVX2, or the algorithm has no lane form (Pre: its TubeLaneShaper's).
template <class Pre>
bool tube_stage_group_avx2(const TubeStageView* stage_arr, int nbr_stages, const dsp::InterpFncLaneTable& table,
                           float* const* buf_arr, int nbr, long n);

template <class Algo, int NS>
class TubeStageGroup {
public:
	enum {
		MAX_CHN = 8
	};

	// stage_arr[c]: the NS stages of channel c, run in order on buf_arr[c] (n samples);
	// 1 to MAX_CHN channels.
	static void process_block(TubeStage<Algo>* const* stage_arr, float* const* buf_arr, int nbr, long n)
	{
		if (n < 1 || nbr < 1) {
			return;
		}
		if constexpr (TubeLaneShaper<Algo>::VECTOR) {
			using dsp::simd::F4;
			using dsp::simd::F4x2;
			typedef typename TubeLaneShaper<Algo>::Pre Pre;
			TubeStageView st_arr[MAX_CHN * NS];
			for (int c = 0; c < nbr; ++c) {
				for (int s = 0; s < NS; ++s) {
					st_arr[c * NS + s] = TubeStageView::of(stage_arr[c][s]);
				}
			}
			const dsp::InterpFncLaneTable table =
				dsp::InterpFncLaneTable::of<typename TubeLaneShaper<Algo>::Table>();
			if (nbr <= 2) {
				TubeStageLanes<Pre, NS, F4, 2>::process_block(st_arr, table, buf_arr, nbr, n);
			} else if (nbr <= 4) {
				TubeStageLanes<Pre, NS, F4, 4>::process_block(st_arr, table, buf_arr, nbr, n);
			} else if (!tube_stage_group_avx2<Pre>(st_arr, NS, table, buf_arr, nbr, n)) {
				if (nbr <= 6) {
					TubeStageLanes<Pre, NS, F4x2, 2>::process_block(st_arr, table, buf_arr, nbr, n);
				} else {
					TubeStageLanes<Pre, NS, F4x2, 4>::process_block(st_arr, table, buf_arr, nbr, n);
				}
			}
		} else {
			run_scalar(stage_arr, buf_arr, nbr, n);
		}
	}

private:
	// One channel's stage with its filter memories and constants held locally; the
	// algorithm stays in its object.
	struct Local {
		dsp::OnePole in;
		dsp::OnePole fbf;
		dsp::OnePole out;
		float gain;
		float fb_mul;
		float fb_ofs;
		float fb;
		Algo* algo;

		void load(TubeStage<Algo>& st)
		{
			in = st._filter_in;
			fbf = st._filter_fb;
			out = st._filter_out;
			gain = st._gain;
			fb_mul = st._fb_mul;
			fb_ofs = st._fb_ofs;
			fb = st._fb;
			algo = &st._algo;
		}

		void store(TubeStage<Algo>& st) const
		{
			st._filter_in.mem_x = in.mem_x;
			st._filter_in.mem_y = in.mem_y;
			st._filter_fb.mem_x = fbf.mem_x;
			st._filter_fb.mem_y = fbf.mem_y;
			st._filter_out.mem_x = out.mem_x;
			st._filter_out.mem_y = out.mem_y;
			st._fb = fb;
		}

		DSP_FORCE_INLINE float process(float x)
		{
			const float x1 = in.process_sample(x);
			const float u = x1 * gain - fb;
			const float y = algo->Algo::do_process_sample_tube(u);
			fb = fbf.process_sample_nd(y * fb_mul - fb_ofs);
			return out.process_sample_nd(y);
		}
	};

	// Channels two at a time (the register budget of the stage filters), each pair's
	// stages in one loop.
	static void run_scalar(TubeStage<Algo>* const* stage_arr, float* const* buf_arr, int nbr, long n)
	{
		for (int c = 0; c < nbr; c += 2) {
			if (c + 1 < nbr) {
				run_scalar_pair(stage_arr[c], stage_arr[c + 1], buf_arr[c], buf_arr[c + 1], n);
			} else {
				run_scalar_one(stage_arr[c], buf_arr[c], n);
			}
		}
	}

	static void run_scalar_pair(TubeStage<Algo>* st_l, TubeStage<Algo>* st_r, float* buf_l, float* buf_r, long n)
	{
		Local ll[NS];
		Local lr[NS];
		for (int s = 0; s < NS; ++s) {
			ll[s].load(st_l[s]);
			lr[s].load(st_r[s]);
		}
		for (long i = 0; i < n; ++i) {
			float xl = buf_l[i];
			float xr = buf_r[i];
#pragma GCC unroll 4
			for (int s = 0; s < NS; ++s) {
				xl = ll[s].process(xl);
				xr = lr[s].process(xr);
			}
			buf_l[i] = xl;
			buf_r[i] = xr;
		}
		for (int s = 0; s < NS; ++s) {
			ll[s].store(st_l[s]);
			lr[s].store(st_r[s]);
		}
	}

	static void run_scalar_one(TubeStage<Algo>* st, float* buf, long n)
	{
		Local lc[NS];
		for (int s = 0; s < NS; ++s) {
			lc[s].load(st[s]);
		}
		for (long i = 0; i < n; ++i) {
			float x = buf[i];
#pragma GCC unroll 4
			for (int s = 0; s < NS; ++s) {
				x = lc[s].process(x);
			}
			buf[i] = x;
		}
		for (int s = 0; s < NS; ++s) {
			lc[s].store(st[s]);
		}
	}
};
