#pragma once

#include "effect/disto/DistoDspCube.h"
#include "effect/disto/DistoDspSquare.h"
#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/TubeStage.h"
#include "lib/dsp/Denormal.h"
#include "lib/dsp/SimdF4.h"

// Runs a chain of tube stages over a left and a right block in one sample loop. A stage
// feeds its output back through a low-pass every sample: one chain alone waits on that
// recursion most of the time. Left and right of every stage are independent recursions,
// so running all of them in one loop lets the processor overlap them. Each stage keeps
// exactly the arithmetic and order of TubeStage::process_block.
//
// Algorithms that are a table lookup of the driven sample (TubeLaneShaper<Algo>::VECTOR)
// run left and right in lanes 0 and 1 of one SSE register, with the table read inline;
// any other algorithm runs its own tube path per channel, with the stage filters in
// registers.

// Lane form of an algorithm's bare tube path, where one exists.
template <class Algo>
struct TubeLaneShaper
{
	static constexpr bool VECTOR = false;
};

template <class F>
struct TubeLaneShaper<DistoDspWshp<F>>
{
	static constexpr bool VECTOR = true;
	static inline dsp::simd::F4 shape(dsp::simd::F4 x) { return F::template process_lanes<2>(x); }
};

template <class F>
struct TubeLaneShaper<DistoDspCube<F>>
{
	static constexpr bool VECTOR = true;
	static inline dsp::simd::F4 shape(dsp::simd::F4 x) { return F::template process_lanes<2>((x * x) * x); }
};

template <class F>
struct TubeLaneShaper<DistoDspSquare<F>>
{
	static constexpr bool VECTOR = true;
	static inline dsp::simd::F4 shape(dsp::simd::F4 x) { return F::template process_lanes<2>(x * x); }
};

template <class Algo, int NS>
class TubeStagePair
{
public:
	// st_l and st_r: NS stages each, run in order on buf_l and buf_r (n >= 1).
	static void process_block(TubeStage<Algo>* st_l, TubeStage<Algo>* st_r, float* buf_l, float* buf_r, long n)
	{
		if constexpr (TubeLaneShaper<Algo>::VECTOR) {
			run_lanes(st_l, st_r, buf_l, buf_r, n);
		} else {
			run_scalar(st_l, st_r, buf_l, buf_r, n);
		}
	}

private:
	typedef dsp::simd::F4 F4;

	// One stage's filters and constants, left in lane 0 and right in lane 1.
	struct Lanes
	{
		F4 in_b0, in_b1, in_a1, in_mx, in_my;
		F4 fb_b0, fb_b1, fb_a1, fb_mx, fb_my;
		F4 out_b0, out_b1, out_a1, out_mx, out_my;
		F4 gain, fb_mul, fb_ofs, fb;

		void load(const TubeStage<Algo>& l, const TubeStage<Algo>& r)
		{
			in_b0 = F4::set(l._filter_in.b0, r._filter_in.b0);
			in_b1 = F4::set(l._filter_in.b1, r._filter_in.b1);
			in_a1 = F4::set(l._filter_in.a1, r._filter_in.a1);
			in_mx = F4::set(l._filter_in.mem_x, r._filter_in.mem_x);
			in_my = F4::set(l._filter_in.mem_y, r._filter_in.mem_y);
			fb_b0 = F4::set(l._filter_fb.b0, r._filter_fb.b0);
			fb_b1 = F4::set(l._filter_fb.b1, r._filter_fb.b1);
			fb_a1 = F4::set(l._filter_fb.a1, r._filter_fb.a1);
			fb_mx = F4::set(l._filter_fb.mem_x, r._filter_fb.mem_x);
			fb_my = F4::set(l._filter_fb.mem_y, r._filter_fb.mem_y);
			out_b0 = F4::set(l._filter_out.b0, r._filter_out.b0);
			out_b1 = F4::set(l._filter_out.b1, r._filter_out.b1);
			out_a1 = F4::set(l._filter_out.a1, r._filter_out.a1);
			out_mx = F4::set(l._filter_out.mem_x, r._filter_out.mem_x);
			out_my = F4::set(l._filter_out.mem_y, r._filter_out.mem_y);
			gain = F4::set(l._gain, r._gain);
			fb_mul = F4::set(l._fb_mul, r._fb_mul);
			fb_ofs = F4::set(l._fb_ofs, r._fb_ofs);
			fb = F4::set(l._fb, r._fb);
		}

		void store(TubeStage<Algo>& l, TubeStage<Algo>& r) const
		{
			l._filter_in.mem_x = in_mx.lane0();
			r._filter_in.mem_x = in_mx.lane1();
			l._filter_in.mem_y = in_my.lane0();
			r._filter_in.mem_y = in_my.lane1();
			l._filter_fb.mem_x = fb_mx.lane0();
			r._filter_fb.mem_x = fb_mx.lane1();
			l._filter_fb.mem_y = fb_my.lane0();
			r._filter_fb.mem_y = fb_my.lane1();
			l._filter_out.mem_x = out_mx.lane0();
			r._filter_out.mem_x = out_mx.lane1();
			l._filter_out.mem_y = out_my.lane0();
			r._filter_out.mem_y = out_my.lane1();
			l._fb = fb.lane0();
			r._fb = fb.lane1();
		}

		// TubeStage::process_block on one sample: input low-pass, drive minus feedback,
		// algorithm, feedback low-pass (with offset), output high-pass (with offset).
		DSP_FORCE_INLINE F4 process(F4 x)
		{
			const F4 ad = F4::set1(dsp::ANTI_DENORMAL);
			const F4 x1 = (in_b0 * x + in_b1 * in_mx) - in_a1 * in_my;
			in_mx = x;
			in_my = x1;
			const F4 u = x1 * gain - fb;
			const F4 y = TubeLaneShaper<Algo>::shape(u);
			const F4 v = y * fb_mul - fb_ofs;
			const F4 f = ((fb_b0 * v + fb_b1 * fb_mx) - fb_a1 * fb_my) + ad;
			fb_mx = v;
			fb_my = f;
			fb = f;
			const F4 o = ((out_b0 * y + out_b1 * out_mx) - out_a1 * out_my) + ad;
			out_mx = y;
			out_my = o;
			return o;
		}
	};

	static void run_lanes(TubeStage<Algo>* st_l, TubeStage<Algo>* st_r, float* buf_l, float* buf_r, long n)
	{
		Lanes ln[NS];
		for (int s = 0; s < NS; ++s) {
			ln[s].load(st_l[s], st_r[s]);
		}
		for (long i = 0; i < n; ++i) {
			F4 x = F4::set(buf_l[i], buf_r[i]);
#pragma GCC unroll 4
			for (int s = 0; s < NS; ++s) {
				x = ln[s].process(x);
			}
			buf_l[i] = x.lane0();
			buf_r[i] = x.lane1();
		}
		for (int s = 0; s < NS; ++s) {
			ln[s].store(st_l[s], st_r[s]);
		}
	}

	// One channel's stage with its filter memories and constants held locally; the
	// algorithm stays in its object.
	struct Local
	{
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

	static void run_scalar(TubeStage<Algo>* st_l, TubeStage<Algo>* st_r, float* buf_l, float* buf_r, long n)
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
};
