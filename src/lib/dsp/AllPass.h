#pragma once

#include "lib/dsp/Denormal.h"

#include <cstdint>

namespace dsp {

// First-order all-pass H(z) = (c + z⁻¹)/(1 + c·z⁻¹); a one-sample delay with c = 0.
class AllPassZ1p {
public:
	float c = 0.0f;
	float mem_x = 0.0f;
	float mem_y = 0.0f;

	static inline float step(float c_, float x, float mx, float my) { return c_ * (x - my) + mx; }

	inline float process_sample(float x)
	{
		const float y = step(c, x, mem_x, mem_y);
		mem_x = x;
		mem_y = y;
		return y;
	}

	void process_block(float* dst, const float* src, int32_t n) { run<false>(dst, src, n); }
	void process_block(float* buf, int32_t n) { process_block(buf, buf, n); }

	void process_block_nd(float* dst, const float* src, int32_t n) { run<true>(dst, src, n); }
	void process_block_nd(float* buf, int32_t n) { process_block_nd(buf, buf, n); }

	void clear_buffers()
	{
		mem_x = 0.0f;
		mem_y = 0.0f;
	}
	void clip_memory(float limit)
	{
		if (mem_y > limit) {
			mem_y = limit;
		} else if (mem_y < -limit) {
			mem_y = -limit;
		}
	}
	bool check_denormal() const { return !is_denormal(mem_y); }

private:
	// The block loop of both paths; ND adds the anti-denormal offset to each output.
	template <bool ND>
	inline void run(float* dst, const float* src, int32_t n)
	{
		const float k = c;
		float mx = mem_x;
		float my = mem_y;
		for (int32_t i = 0; i < n; ++i) {
			const float x = src[i];
			my = ND ? step(k, x, mx, my) + ANTI_DENORMAL : step(k, x, mx, my);
			mx = x;
			dst[i] = my;
		}
		mem_x = mx;
		mem_y = my;
	}
};

// Second-order all-pass H(z) = (a2 + a1·z⁻¹ + z⁻²)/(1 + a1·z⁻¹ + a2·z⁻²);
// a two-sample delay with the default coefficients.
class AllPassZ2p {
public:
	float a1 = 0.0f;
	float a2 = 0.0f;
	float x1 = 0.0f;  // last input
	float x2 = 0.0f;  // the one before
	float y1 = 0.0f;  // last output
	float y2 = 0.0f;  // the one before

	static inline float step(float c1, float c2, float x, float mx1, float mx2, float my1, float my2)
	{
		return c2 * (x - my2) + c1 * (mx1 - my1) + mx2;
	}

	inline float process_sample(float x)
	{
		const float y = step(a1, a2, x, x1, x2, y1, y2);
		x2 = x1;
		x1 = x;
		y2 = y1;
		y1 = y;
		return y;
	}

	void process_block(float* dst, const float* src, int32_t n) { run<false>(dst, src, n); }
	void process_block(float* buf, int32_t n) { run<false>(buf, buf, n); }
	void process_block_nd(float* dst, const float* src, int32_t n) { run<true>(dst, src, n); }
	void process_block_nd(float* buf, int32_t n) { run<true>(buf, buf, n); }

	void clear_buffers()
	{
		x1 = x2 = 0.0f;
		y1 = y2 = 0.0f;
	}
	// Clamps the most recent output only.
	void clip_memory(float limit)
	{
		if (y1 > limit) {
			y1 = limit;
		} else if (y1 < -limit) {
			y1 = -limit;
		}
	}
	bool check_denormal() const { return !(is_denormal(y1) || is_denormal(y2)); }

private:
	template <bool ND>
	inline void run(float* dst, const float* src, int32_t n)
	{
		const float c1 = a1;
		const float c2 = a2;
		float mx1 = x1, mx2 = x2, my1 = y1, my2 = y2;
		int32_t i = 0;
		// Pairs: the two history slots swap roles within each pair.
		for (; i + 1 < n; i += 2) {
			const float xa = src[i];
			float ya = step(c1, c2, xa, mx1, mx2, my1, my2);
			if (ND) {
				ya += ANTI_DENORMAL;
			}
			const float xb = src[i + 1];
			float yb = step(c1, c2, xb, xa, mx1, ya, my1);
			if (ND) {
				yb += ANTI_DENORMAL;
			}
			dst[i] = ya;
			dst[i + 1] = yb;
			mx2 = xa;
			mx1 = xb;
			my2 = ya;
			my1 = yb;
		}
		if (i < n) {
			const float x = src[i];
			float y = step(c1, c2, x, mx1, mx2, my1, my2);
			if (ND) {
				y += ANTI_DENORMAL;
			}
			dst[i] = y;
			mx2 = mx1;
			mx1 = x;
			my2 = my1;
			my1 = y;
		}
		x1 = mx1;
		x2 = mx2;
		y1 = my1;
		y2 = my2;
	}
};

// First-order all-pass designed from (1 − s)/(1 + s): the phase passes −90° at freq.
class AllPassS1p : public AllPassZ1p {
public:
	float sample_freq = 44100.0f;
	float freq = 1000.0f;

	void transform_s_to_z();
	void transform_s_to_z_fast();
};

// Second-order all-pass designed from (1 − d·s + s²)/(1 + d·s + s²): the phase
// passes −180° at freq; d is the reciprocal of the pole quality factor.
class AllPassS2p : public AllPassZ2p {
public:
	float sample_freq = 44100.0f;
	float freq = 1000.0f;
	float damping = 1.0f;

	void transform_s_to_z();
	void transform_s_to_z_fast();
};

}  // namespace dsp
