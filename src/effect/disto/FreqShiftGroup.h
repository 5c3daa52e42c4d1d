#pragma once

#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/FreqShifter.h"
#include "lib/dsp/Denormal.h"
#include "lib/dsp/SimdF4.h"

// The frequency-shift types (shifter, algorithm, shifter back) on several channels at
// once, in SSE or AVX2 lanes, with the exact per-sample arithmetic of
// FreqShifter::process_sample and of the algorithm's do_process_sample on every channel.
//
// One sample passes through a long chain (high-pass, eight-cell network, mix, algorithm,
// the same again), while each piece only feeds back on itself over one or two samples. The
// pieces run one after the other over a chunk of samples: a piece's short recursion lets
// the processor overlap its consecutive samples, and the shifters' loop, which does not
// depend on the algorithm, is compiled once per lane type instead of once per distortion
// type (111 copies of the whole chain were most of the type tables' compile time).
//
// The objects keep their own phases: the two-slot memories (high-pass, network cells) are
// loaded as "the slot this sample uses" and "the other one", whatever slot number that is
// in each object, and written back the same way.

// Channel c in lane c: the high-pass, the network's chain A (on the input) and chain B (on
// the input one sample back) each in vectors of their own, and the phasor.
template <class V>
class FreqShifterLanes {
public:
	enum {
		W = V::LANES,
		NBR_CELLS = 8,
		HALF = NBR_CELLS / 2
	};

	void load(FreqShifter* const* obj, int nbr)
	{
		_nbr = nbr;
		const FreqShifter* o[W];
		for (int c = 0; c < W; ++c) {
			o[c] = obj[(c < nbr) ? c : 0];
		}
		alignas(32) float t[W];
		auto gather = [&](auto get) {
			for (int c = 0; c < W; ++c) {
				t[c] = get(*o[c]);
			}
			return V::load(t);
		};
		_b0 = gather([](const FreqShifter& s) { return s._hp.b0; });
		_b1 = gather([](const FreqShifter& s) { return s._hp.b1; });
		_b2 = gather([](const FreqShifter& s) { return s._hp.b2; });
		_a1 = gather([](const FreqShifter& s) { return s._hp.a1; });
		_a2 = gather([](const FreqShifter& s) { return s._hp.a2; });
		_x1 = gather([](const FreqShifter& s) { return s._hp.mem_x[s._hp.phase]; });
		_x2 = gather([](const FreqShifter& s) { return s._hp.mem_x[1 - s._hp.phase]; });
		_y1 = gather([](const FreqShifter& s) { return s._hp.mem_y[s._hp.phase]; });
		_y2 = gather([](const FreqShifter& s) { return s._hp.mem_y[1 - s._hp.phase]; });
		for (int k = 0; k < HALF; ++k) {
			_ca[k] = gather([k](const FreqShifter& s) { return s._net.cell[k].c; });
			_cb[k] = gather([k](const FreqShifter& s) { return s._net.cell[HALF + k].c; });
			for (int sl = 0; sl < 2; ++sl) {
				auto slot = [sl](const FreqShifter& s) { return (sl == 0) ? s._net.phase : 1 - s._net.phase; };
				_mxa[k][sl] = gather([&](const FreqShifter& s) { return s._net.cell[k].mx[slot(s)]; });
				_mya[k][sl] = gather([&](const FreqShifter& s) { return s._net.cell[k].my[slot(s)]; });
				_mxb[k][sl] = gather([&](const FreqShifter& s) { return s._net.cell[HALF + k].mx[slot(s)]; });
				_myb[k][sl] = gather([&](const FreqShifter& s) { return s._net.cell[HALF + k].my[slot(s)]; });
			}
		}
		_prev = gather([](const FreqShifter& s) { return s._net.prev; });
		_cos = gather([](const FreqShifter& s) { return s._osc.cos_v; });
		_sin = gather([](const FreqShifter& s) { return s._osc.sin_v; });
		_step_cos = gather([](const FreqShifter& s) { return s._osc.step_cos; });
		_step_sin = gather([](const FreqShifter& s) { return s._osc.step_sin; });
	}

	// n: the number of samples run since load().
	void store(FreqShifter* const* obj, long n) const
	{
		const int odd = int(n & 1);
		alignas(32) float t[W];
		auto scatter = [&](V v, auto put) {
			v.store(t);
			for (int c = 0; c < _nbr; ++c) {
				put(*obj[c], t[c]);
			}
		};
		// Slot numbers from the phases as they were at load(); the phases move last.
		scatter(_x1, [odd](FreqShifter& s, float v) { s._hp.mem_x[s._hp.phase ^ odd] = v; });
		scatter(_x2, [odd](FreqShifter& s, float v) { s._hp.mem_x[1 - (s._hp.phase ^ odd)] = v; });
		scatter(_y1, [odd](FreqShifter& s, float v) { s._hp.mem_y[s._hp.phase ^ odd] = v; });
		scatter(_y2, [odd](FreqShifter& s, float v) { s._hp.mem_y[1 - (s._hp.phase ^ odd)] = v; });
		for (int k = 0; k < HALF; ++k) {
			for (int sl = 0; sl < 2; ++sl) {
				auto slot = [sl](const FreqShifter& s) { return (sl == 0) ? s._net.phase : 1 - s._net.phase; };
				scatter(_mxa[k][sl], [&](FreqShifter& s, float v) { s._net.cell[k].mx[slot(s)] = v; });
				scatter(_mya[k][sl], [&](FreqShifter& s, float v) { s._net.cell[k].my[slot(s)] = v; });
				scatter(_mxb[k][sl], [&](FreqShifter& s, float v) { s._net.cell[HALF + k].mx[slot(s)] = v; });
				scatter(_myb[k][sl], [&](FreqShifter& s, float v) { s._net.cell[HALF + k].my[slot(s)] = v; });
			}
		}
		scatter(_prev, [](FreqShifter& s, float v) { s._net.prev = v; });
		scatter(_cos, [](FreqShifter& s, float v) { s._osc.cos_v = v; });
		scatter(_sin, [](FreqShifter& s, float v) { s._osc.sin_v = v; });
		for (int c = 0; c < _nbr; ++c) {
			obj[c]->_hp.phase ^= odd;
			obj[c]->_net.phase ^= odd;
		}
	}

	// FreqShifter::process_sample; S: the memory slot of the network this sample uses (0 on
	// the first sample after load(), then alternating).
	template <int S>
	DSP_FORCE_INLINE V process(V u)
	{
		const V h = ((_b0 * u + V::set1(dsp::ANTI_DENORMAL)) + (_b1 * _x1 + _b2 * _x2)) - (_a1 * _y1 + _a2 * _y2);
		_x2 = _x1;
		_x1 = u;
		_y2 = _y1;
		_y1 = h;
		V va = h;
		V vb = _prev;
		_prev = h;
#pragma GCC unroll 4
		for (int k = 0; k < HALF; ++k) {
			const V ya = _ca[k] * (va + _mya[k][S]) - _mxa[k][S];
			_mya[k][S] = ya;
			_mxa[k][S] = va;
			va = ya;
			const V yb = _cb[k] * (vb + _myb[k][S]) - _mxb[k][S];
			_myb[k][S] = yb;
			_mxb[k][S] = vb;
			vb = yb;
		}
		// b (network output 0) is chain A, a (output 1) chain B: w = a cos + b sin.
		const V c = _cos;
		const V s = _sin;
		const V w = vb * c + va * s;
		_cos = c * _step_cos - s * _step_sin;
		_sin = c * _step_sin + s * _step_cos;
		return w;
	}

private:
	V _b0, _b1, _b2, _a1, _a2;
	V _x1, _x2, _y1, _y2;
	V _ca[HALF];
	V _cb[HALF];
	V _mxa[HALF][2];
	V _mya[HALF][2];
	V _mxb[HALF][2];
	V _myb[HALF][2];
	V _prev;
	V _cos, _sin, _step_cos, _step_sin;
	int _nbr = 0;
};

// Two channels in one F4: high-pass, phasor and mix in lanes 0 (channel 0) and 1
// (channel 1); the network's chain A in lanes 0-1 and chain B in lanes 2-3 of one vector.
class FreqShifterLanesPair {
public:
	typedef dsp::simd::F4 F4;
	enum {
		W = 4,
		NBR_CELLS = 8,
		HALF = NBR_CELLS / 2
	};

	void load(FreqShifter* const* obj, int nbr)
	{
		const FreqShifter& l = *obj[0];
		const FreqShifter& r = *obj[(nbr > 1) ? 1 : 0];
		_nbr = nbr;
		const dsp::Biquad& fl = l._hp;
		const dsp::Biquad& fr = r._hp;
		_b0 = F4::set(fl.b0, fr.b0);
		_b1 = F4::set(fl.b1, fr.b1);
		_b2 = F4::set(fl.b2, fr.b2);
		_a1 = F4::set(fl.a1, fr.a1);
		_a2 = F4::set(fl.a2, fr.a2);
		_hp_phase[0] = fl.phase;
		_hp_phase[1] = fr.phase;
		_x1 = F4::set(fl.mem_x[fl.phase], fr.mem_x[fr.phase]);
		_x2 = F4::set(fl.mem_x[1 - fl.phase], fr.mem_x[1 - fr.phase]);
		_y1 = F4::set(fl.mem_y[fl.phase], fr.mem_y[fr.phase]);
		_y2 = F4::set(fl.mem_y[1 - fl.phase], fr.mem_y[1 - fr.phase]);

		const dsp::Phase90Iir<NBR_CELLS>& nl = l._net;
		const dsp::Phase90Iir<NBR_CELLS>& nr = r._net;
		_net_phase[0] = nl.phase;
		_net_phase[1] = nr.phase;
		for (int k = 0; k < HALF; ++k) {
			const auto& al = nl.cell[k];
			const auto& ar = nr.cell[k];
			const auto& bl = nl.cell[HALF + k];
			const auto& br = nr.cell[HALF + k];
			_c[k] = F4::set(al.c, ar.c, bl.c, br.c);
			for (int s = 0; s < 2; ++s) {
				const int pl = (s == 0) ? nl.phase : 1 - nl.phase;
				const int pr = (s == 0) ? nr.phase : 1 - nr.phase;
				_mx[k][s] = F4::set(al.mx[pl], ar.mx[pr], bl.mx[pl], br.mx[pr]);
				_my[k][s] = F4::set(al.my[pl], ar.my[pr], bl.my[pl], br.my[pr]);
			}
		}
		_prev = F4::set(nl.prev, nr.prev);
		_cos = F4::set(l._osc.cos_v, r._osc.cos_v);
		_sin = F4::set(l._osc.sin_v, r._osc.sin_v);
		_step_cos = F4::set(l._osc.step_cos, r._osc.step_cos);
		_step_sin = F4::set(l._osc.step_sin, r._osc.step_sin);
	}

	void store(FreqShifter* const* obj, long n) const
	{
		const int odd = int(n & 1);
		for (int c = 0; c < _nbr; ++c) {
			FreqShifter& o = *obj[c];
			dsp::Biquad& f = o._hp;
			const int p = _hp_phase[c] ^ odd;
			f.mem_x[p] = lane(_x1, c);
			f.mem_x[1 - p] = lane(_x2, c);
			f.mem_y[p] = lane(_y1, c);
			f.mem_y[1 - p] = lane(_y2, c);
			f.phase = p;

			dsp::Phase90Iir<NBR_CELLS>& net = o._net;
			const int p0 = _net_phase[c];
			for (int k = 0; k < HALF; ++k) {
				for (int s = 0; s < 2; ++s) {
					const int slot = (s == 0) ? p0 : 1 - p0;
					net.cell[k].mx[slot] = lane(_mx[k][s], c);
					net.cell[k].my[slot] = lane(_my[k][s], c);
					net.cell[HALF + k].mx[slot] = lane(_mx[k][s], c + 2);
					net.cell[HALF + k].my[slot] = lane(_my[k][s], c + 2);
				}
			}
			net.phase = p0 ^ odd;
			net.prev = lane(_prev, c);
			o.set_phasor(lane(_cos, c), lane(_sin, c));
		}
	}

	template <int S>
	DSP_FORCE_INLINE F4 process(F4 u)
	{
		const F4 h = ((_b0 * u + F4::set1(dsp::ANTI_DENORMAL)) + (_b1 * _x1 + _b2 * _x2)) - (_a1 * _y1 + _a2 * _y2);
		_x2 = _x1;
		_x1 = u;
		_y2 = _y1;
		_y1 = h;

		F4 v = _mm_movelh_ps(h.v, _prev.v);
		_prev = h;
#pragma GCC unroll 4
		for (int k = 0; k < HALF; ++k) {
			const F4 y = _c[k] * (v + _my[k][S]) - _mx[k][S];
			_my[k][S] = y;
			_mx[k][S] = v;
			v = y;
		}
		const F4 b = v;
		const F4 a = _mm_movehl_ps(v.v, v.v);

		const F4 c = _cos;
		const F4 s = _sin;
		const F4 w = a * c + b * s;
		_cos = c * _step_cos - s * _step_sin;
		_sin = c * _step_sin + s * _step_cos;
		return w;
	}

private:
	static inline float lane(F4 x, int i)
	{
		alignas(16) float t[4];
		x.store_a(t);
		return t[i];
	}

	F4 _b0, _b1, _b2, _a1, _a2;
	F4 _x1, _x2, _y1, _y2;
	F4 _c[HALF];
	F4 _mx[HALF][2];
	F4 _my[HALF][2];
	F4 _prev;
	F4 _cos, _sin, _step_cos, _step_sin;
	int _hp_phase[2];
	int _net_phase[2];
	int _nbr = 0;
};

// The algorithm between the shifters, over a chunk of samples in lanes (sample i of lane c
// at tmp[i * W + c]): a table lookup where the type is one (VECTOR), else each channel's
// own do_process_sample, sample by sample with the channels in turn so that their
// recursions overlap (the lanes past nbr copy lane 0's answer, the algorithm running once
// per channel).
template <class Algo, class V, int L>
struct FreqShiftLaneAlgo {
	static constexpr bool VECTOR = false;

	FreqShiftLaneAlgo(Algo* const* algo_arr, int nbr)
	: _algo_arr(algo_arr)
	, _nbr(nbr)
	{}

	void process_chunk(float* tmp, long m)
	{
		enum { W = V::LANES };
		for (long i = 0; i < m; ++i) {
			float* t = tmp + i * W;
			for (int c = 0; c < _nbr; ++c) {
				t[c] = _algo_arr[c]->Algo::do_process_sample(t[c]);
			}
			for (int c = _nbr; c < W; ++c) {
				t[c] = t[0];
			}
		}
	}

	Algo* const* _algo_arr;
	int _nbr;
};

template <class F, class V, int L>
struct FreqShiftLaneAlgo<DistoDspWshp<F>, V, L> {
	static constexpr bool VECTOR = true;

	FreqShiftLaneAlgo(DistoDspWshp<F>* const* algo_arr, int nbr)
	{
		alignas(32) float b[V::LANES];
		alignas(32) float g[V::LANES];
		for (int c = 0; c < V::LANES; ++c) {
			const DistoDspWshp<F>& a = *algo_arr[(c < nbr) ? c : 0];
			b[c] = a.get_effective_bias();
			g[c] = a.get_pre_gain();
		}
		_bias = V::load(b);
		_gain = V::load(g);
	}

	// DistoDspWshp::do_process_sample on every lane: F((x + bias) * gain).
	void process_chunk(float* tmp, long m)
	{
		enum { W = V::LANES };
		const V bias = _bias;
		const V gain = _gain;
		for (long i = 0; i < m; ++i) {
			V::template lookup<F, L>((V::load(tmp + i * W) + bias) * gain).store(tmp + i * W);
		}
	}

	V _bias;
	V _gain;
};

// One shifter over a chunk of samples in lanes. The network's memory slot alternates from
// sample to sample, starting at slot 0 (a chunk's length is even). The shifters do not
// depend on the algorithm: each lane type has one copy of this loop, whichever types use it.
template <class Lanes, class V>
struct FreqShiftLanePass {
	enum {
		W = V::LANES
	};

	static __attribute__((noinline)) void run(Lanes& s, float* tmp, long m)
	{
		long t = 0;
		for (; t + 1 < m; t += 2) {
			s.template process<0>(V::load(tmp + t * W)).store(tmp + t * W);
			s.template process<1>(V::load(tmp + (t + 1) * W)).store(tmp + (t + 1) * W);
		}
		if (t < m) {
			s.template process<0>(V::load(tmp + t * W)).store(tmp + t * W);
		}
	}
};

// The three pieces over one set of channels, a chunk at a time: first shifter, algorithm,
// second shifter, each over the whole chunk. Every piece sees its samples in order, with
// its own arithmetic. Lanes: FreqShifterLanes<V> or FreqShifterLanesPair (with V = F4).
template <class Algo, class Lanes, class V, int L>
class FreqShiftGroupRunner {
public:
	enum {
		W = V::LANES,
		CHUNK = 128
	};

	static void process_block(FreqShifter* const* s1_arr, FreqShifter* const* s2_arr, Algo* const* algo_arr,
	                          float* const* buf_arr, int nbr, long n)
	{
		Lanes s1;
		Lanes s2;
		s1.load(s1_arr, nbr);
		s2.load(s2_arr, nbr);
		FreqShiftLaneAlgo<Algo, V, L> algo(algo_arr, nbr);
		alignas(32) float tmp[CHUNK * W];
		for (long pos = 0; pos < n; pos += CHUNK) {
			const long m = (n - pos < long(CHUNK)) ? n - pos : long(CHUNK);
			for (int c = 0; c < W; ++c) {
				const float* src = buf_arr[(c < nbr) ? c : 0] + pos;
				for (long i = 0; i < m; ++i) {
					tmp[i * W + c] = src[i];
				}
			}
			FreqShiftLanePass<Lanes, V>::run(s1, tmp, m);
			algo.process_chunk(tmp, m);
			FreqShiftLanePass<Lanes, V>::run(s2, tmp, m);
			for (int c = 0; c < nbr; ++c) {
				float* dst = buf_arr[c] + pos;
				for (long i = 0; i < m; ++i) {
					dst[i] = tmp[i * W + c];
				}
			}
		}
		const long done = (n > 0) ? n : 0;
		s1.store(s1_arr, done);
		s2.store(s2_arr, done);
	}
};

// The AVX2 loop, where the build has one (DistoLanesAvx2.cpp): answers false when the
// processor lacks AVX2 or the algorithm has no lane form.
template <class Algo>
bool freq_shift_group_avx2(FreqShifter* const* s1_arr, FreqShifter* const* s2_arr, Algo* const* algo_arr,
                           float* const* buf_arr, int nbr, long n);

// nbr channels (1 to 8): shifters s1_arr[c] and s2_arr[c] around algo_arr[c] on buf_arr[c].
template <class Algo>
void freq_shift_group(FreqShifter* const* s1_arr, FreqShifter* const* s2_arr, Algo* const* algo_arr,
                      float* const* buf_arr, int nbr, long n)
{
	using dsp::simd::F4;
	using dsp::simd::F4x2;
	if (nbr <= 2) {
		FreqShiftGroupRunner<Algo, FreqShifterLanesPair, F4, 2>::process_block(s1_arr, s2_arr, algo_arr, buf_arr,
		                                                                       nbr, n);
	} else if (nbr <= 4) {
		FreqShiftGroupRunner<Algo, FreqShifterLanes<F4>, F4, 4>::process_block(s1_arr, s2_arr, algo_arr, buf_arr,
		                                                                       nbr, n);
	} else if (!freq_shift_group_avx2<Algo>(s1_arr, s2_arr, algo_arr, buf_arr, nbr, n)) {
		FreqShiftGroupRunner<Algo, FreqShifterLanes<F4x2>, F4x2, 4>::process_block(s1_arr, s2_arr, algo_arr,
		                                                                           buf_arr, nbr, n);
	}
}
