// First- and second-order all-passes (AllPassZ1p, AllPassZ2p) in the four lanes of an SSE
// register: lane k runs filter k's recursion with exactly its scalar step, so that
// independent filters (channels, branches, bands) advance together. load() takes each
// lane's coefficients and memories from a filter; store() writes the memories back to
// the filters of the lanes that the mask selects (lanes may share a filter when they only
// duplicate another lane's work).
#pragma once

#include "lib/dsp/AllPass.h"
#include "lib/dsp/SimdF4.h"

namespace dsp {

class AllPass1pLanes {
public:
	typedef simd::F4 F4;

	void load(const AllPassZ1p* const* f)
	{
		c = F4::set(f[0]->c, f[1]->c, f[2]->c, f[3]->c);
		mx = F4::set(f[0]->mem_x, f[1]->mem_x, f[2]->mem_x, f[3]->mem_x);
		my = F4::set(f[0]->mem_y, f[1]->mem_y, f[2]->mem_y, f[3]->mem_y);
	}

	// The same from loose memories: coefficient, last input and last output of each lane
	// (Downsampler2x keeps its cells as arrays).
	void load(const float* const* cf, const float* const* x, const float* const* y)
	{
		c = F4::set(*cf[0], *cf[1], *cf[2], *cf[3]);
		mx = F4::set(*x[0], *x[1], *x[2], *x[3]);
		my = F4::set(*y[0], *y[1], *y[2], *y[3]);
	}

	void store(float* const* x, float* const* y, unsigned mask) const
	{
		alignas(16) float tx[4];
		alignas(16) float ty[4];
		mx.store_a(tx);
		my.store_a(ty);
		for (int k = 0; k < 4; ++k) {
			if ((mask >> k) & 1u) {
				*x[k] = tx[k];
				*y[k] = ty[k];
			}
		}
	}

	void store(AllPassZ1p* const* f, unsigned mask) const
	{
		alignas(16) float tx[4];
		alignas(16) float ty[4];
		mx.store_a(tx);
		my.store_a(ty);
		for (int k = 0; k < 4; ++k) {
			if ((mask >> k) & 1u) {
				f[k]->mem_x = tx[k];
				f[k]->mem_y = ty[k];
			}
		}
	}

	// AllPassZ1p::step: c * (x - y[n-1]) + x[n-1].
	DSP_FORCE_INLINE F4 step(F4 x)
	{
		const F4 y = c * (x - my) + mx;
		mx = x;
		my = y;
		return y;
	}

	F4 c;
	F4 mx;
	F4 my;
};

class AllPass2pLanes {
public:
	typedef simd::F4 F4;

	void load(const AllPassZ2p* const* f)
	{
		c1 = F4::set(f[0]->a1, f[1]->a1, f[2]->a1, f[3]->a1);
		c2 = F4::set(f[0]->a2, f[1]->a2, f[2]->a2, f[3]->a2);
		x1 = F4::set(f[0]->x1, f[1]->x1, f[2]->x1, f[3]->x1);
		x2 = F4::set(f[0]->x2, f[1]->x2, f[2]->x2, f[3]->x2);
		y1 = F4::set(f[0]->y1, f[1]->y1, f[2]->y1, f[3]->y1);
		y2 = F4::set(f[0]->y2, f[1]->y2, f[2]->y2, f[3]->y2);
	}

	void store(AllPassZ2p* const* f, unsigned mask) const
	{
		alignas(16) float t[4][4];
		x1.store_a(t[0]);
		x2.store_a(t[1]);
		y1.store_a(t[2]);
		y2.store_a(t[3]);
		for (int k = 0; k < 4; ++k) {
			if ((mask >> k) & 1u) {
				f[k]->x1 = t[0][k];
				f[k]->x2 = t[1][k];
				f[k]->y1 = t[2][k];
				f[k]->y2 = t[3][k];
			}
		}
	}

	// AllPassZ2p::step: a2 * (x - y[n-2]) + a1 * (x[n-1] - y[n-1]) + x[n-2].
	DSP_FORCE_INLINE F4 step(F4 x)
	{
		const F4 y = (c2 * (x - y2) + c1 * (x1 - y1)) + x2;
		x2 = x1;
		x1 = x;
		y2 = y1;
		y1 = y;
		return y;
	}

	F4 c1;
	F4 c2;
	F4 x1;
	F4 x2;
	F4 y1;
	F4 y2;
};

}  // namespace dsp
