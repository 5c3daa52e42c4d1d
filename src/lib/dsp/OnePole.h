#pragma once

#include "lib/dsp/Denormal.h"

#include <cstdint>

namespace dsp {

// First-order IIR filter: y[n] = b0·x[n] + b1·x[n−1] − a1·y[n−1].
// Callers that run the filter inside their own sample loops use
// process_sample / process_sample_nd: the block routines run exactly the
// same inline steps, so sample and block paths give identical bits.
class OnePole {
public:
	float b0 = 1.0f;
	float b1 = 0.0f;
	float a0 = 1.0f;  // always 1 after a design; the recursion does not read it
	float a1 = 0.0f;
	float mem_x = 0.0f;  // previous input
	float mem_y = 0.0f;  // previous output

	// The one arithmetic of the recursion, shared by every path.
	static inline float step(float b0_, float b1_, float a1_, float x, float mx, float my)
	{
		return b0_ * x + b1_ * mx - a1_ * my;
	}
	static inline float step_nd(float b0_, float b1_, float a1_, float x, float mx, float my)
	{
		return b0_ * x + b1_ * mx - a1_ * my + ANTI_DENORMAL;
	}

	inline float process_sample(float x)
	{
		const float y = step(b0, b1, a1, x, mem_x, mem_y);
		mem_x = x;
		mem_y = y;
		return y;
	}
	inline float process_sample_nd(float x)
	{
		const float y = step_nd(b0, b1, a1, x, mem_x, mem_y);
		mem_x = x;
		mem_y = y;
		return y;
	}

	void process_block(float* dst, const float* src, int32_t n) { run<false>(dst, src, n); }
	void process_block(float* buf, int32_t n) { process_block(buf, buf, n); }

	void process_block_nd(float* dst, const float* src, int32_t n) { run<true>(dst, src, n); }
	void process_block_nd(float* buf, int32_t n) { process_block_nd(buf, buf, n); }
	// process_block_nd of two filters on their own buffers (in place), side by side in SSE
	// lanes: the same bits as two calls.
	static void process_block_nd_pair(OnePole& f0, OnePole& f1, float* buf0, float* buf1, int32_t n);

	void clear_buffers()
	{
		mem_x = 0.0f;
		mem_y = 0.0f;
	}
	void set_mem_dc(float v) { mem_x = v; }
	void clip_memory(float limit)
	{
		if (mem_y > limit) {
			mem_y = limit;
		} else if (mem_y < -limit) {
			mem_y = -limit;
		}
	}
	void kill_denormal() { dsp::kill_denormal(mem_y); }
	bool check_denormal() const { return !is_denormal(mem_y); }

private:
	// The block loop of both paths; ND adds the anti-denormal offset to each output.
	template <bool ND>
	void run(float* dst, const float* src, int32_t n)
	{
		const float c0 = b0;
		const float c1 = b1;
		const float d1 = a1;
		float mx = mem_x;
		float my = mem_y;
		for (int32_t i = 0; i < n; ++i) {
			const float x = src[i];
			my = ND ? step_nd(c0, c1, d1, x, mx, my) : step(c0, c1, d1, x, mx, my);
			mx = x;
			dst[i] = my;
		}
		mem_x = mx;
		mem_y = my;
	}
};

// First-order filter designed from the s-plane prototype (B0 + B1·s)/(A0 + A1·s)
// normalised to 1 rad/s, mapped by the prewarped bilinear transform so that
// 1 rad/s lands on freq. Construction does not design: the filter passes its
// input until transform_s_to_z.
class OnePoleS : public OnePole {
public:
	float B0 = 1.0f;
	float B1 = 1.0f;
	float A0 = 1.0f;
	float A1 = 1.0f;
	float sample_freq = 44100.0f;
	float freq = 1000.0f;

	void transform_s_to_z();
};

}  // namespace dsp
