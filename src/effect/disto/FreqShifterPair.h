#pragma once

#include "effect/disto/DistoDspWshp.h"
#include "effect/disto/FreqShifter.h"
#include "lib/dsp/Denormal.h"
#include "lib/dsp/SimdF4.h"

// Two FreqShifter objects (left, right) run side by side in SSE lanes, with the exact
// per-sample arithmetic of FreqShifter::process_sample. The high-pass and the phasor use
// lanes 0 (left) and 1 (right); the 90-degree network runs its two chains in lanes 0-1
// (chain A, on the input) and 2-3 (chain B, on the input one sample back). Each object
// keeps its own phases: the two-slot memories are loaded as "the slot this sample uses"
// and "the other one", whatever slot number that is in each object.
class FreqShifterLanes
{
public:
	typedef dsp::simd::F4 F4;
	enum
	{
		NBR_CELLS = 8,
		HALF = NBR_CELLS / 2
	};

	void load(const FreqShifter& l, const FreqShifter& r)
	{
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

	// n: the number of samples run since load().
	void store(FreqShifter& l, FreqShifter& r, long n) const
	{
		const int odd = int(n & 1);
		FreqShifter* obj[2] = {&l, &r};
		for (int c = 0; c < 2; ++c) {
			dsp::Biquad& f = obj[c]->_hp;
			const int p = _hp_phase[c] ^ odd;
			f.mem_x[p] = lane(_x1, c);
			f.mem_x[1 - p] = lane(_x2, c);
			f.mem_y[p] = lane(_y1, c);
			f.mem_y[1 - p] = lane(_y2, c);
			f.phase = p;

			dsp::Phase90Iir<NBR_CELLS>& net = obj[c]->_net;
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
			obj[c]->set_phasor(lane(_cos, c), lane(_sin, c));
		}
	}

	// FreqShifter::process_sample on lanes 0 and 1; S: which memory slot of the network
	// this sample uses (0 on the first sample after load(), then alternating).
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
};

// The algorithm between the shifters, on lanes 0 and 1: a table lookup where the type is
// one, else each channel's own do_process_sample.
template <class Algo>
struct FreqShiftLaneAlgo
{
	static constexpr bool VECTOR = false;

	FreqShiftLaneAlgo(Algo& l, Algo& r) : _l(l), _r(r) {}

	DSP_FORCE_INLINE dsp::simd::F4 process(dsp::simd::F4 u)
	{
		alignas(16) float t[4];
		u.store_a(t);
		const float yl = _l.Algo::do_process_sample(t[0]);
		const float yr = _r.Algo::do_process_sample(t[1]);
		return dsp::simd::F4::set(yl, yr);
	}

	Algo& _l;
	Algo& _r;
};

template <class F>
struct FreqShiftLaneAlgo<DistoDspWshp<F>>
{
	static constexpr bool VECTOR = true;

	FreqShiftLaneAlgo(DistoDspWshp<F>& l, DistoDspWshp<F>& r)
	: _bias(dsp::simd::F4::set(l.get_effective_bias(), r.get_effective_bias()))
	, _gain(dsp::simd::F4::set(l.get_pre_gain(), r.get_pre_gain()))
	{
	}

	// DistoDspWshp::do_process_sample: F((x + bias) * gain).
	DSP_FORCE_INLINE dsp::simd::F4 process(dsp::simd::F4 u) { return F::template process_lanes<2>((u + _bias) * _gain); }

	dsp::simd::F4 _bias;
	dsp::simd::F4 _gain;
};
