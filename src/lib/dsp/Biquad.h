#pragma once

#include "lib/dsp/Denormal.h"
#include "lib/dsp/EnvFollowerBase.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// Second-order IIR filter:
// y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2].
// The histories alternate between two slots: slot [phase] holds the most
// recent value, slot [1 − phase] the one before. Callers may run
// process_sample inside their own loops; the block routines give the same
// outputs as process_sample on each sample in order.
class Biquad {
public:
	float b0 = 1.0f;
	float b1 = 0.0f;
	float b2 = 0.0f;
	float a0 = 1.0f;  // always 1 after a design; the recursion does not read it
	float a1 = 0.0f;
	float a2 = 0.0f;
	float mem_x[2] = {0.0f, 0.0f};
	float mem_y[2] = {0.0f, 0.0f};
	int phase = 0;

	inline float process_sample(float x)
	{
		const int p = phase;
		const int q = 1 - p;
		const float y = b0 * x + b1 * mem_x[p] + b2 * mem_x[q] - (a1 * mem_y[p] + a2 * mem_y[q]);
		mem_x[q] = x;
		mem_y[q] = y;
		phase = q;
		return y;
	}

	void process_block(float* dst, const float* src, int32_t n)
	{
		Plain p;
		run(dst, src, n, p);
	}
	void process_block(float* buf, int32_t n) { process_block(buf, buf, n); }

	void process_block_mix(float* dst, const float* src, int32_t n)
	{
		Mix m;
		run(dst, src, n, m);
	}
	void process_block_mix(float* buf, int32_t n) { process_block_mix(buf, buf, n); }

	void process_block_nd(float* dst, const float* src, int32_t n);
	void process_block_nd(float* buf, int32_t n) { process_block_nd(buf, buf, n); }

	// Soft clip inside the recursion: y → y·(1 − y²/(6·level²)).
	void process_block_clip(float* dst, const float* src, int32_t n, float level)
	{
		Clip c{1.0f / (-6.0f * level * level)};
		run(dst, src, n, c);
	}
	void process_block_clip(float* buf, int32_t n, float level) { process_block_clip(buf, buf, n, level); }

	// Divides each output by an envelope following |gain·y| whenever that envelope is above 1.
	void process_block_limit(float* dst, const float* src, int32_t n, EnvFollowerBase& env, float gain)
	{
		Limit lim{env.envelope, env.attack_coef, env.release_coef, gain};
		run(dst, src, n, lim);
		env.envelope = lim.e;
	}
	void process_block_limit(float* buf, int32_t n, EnvFollowerBase& env, float gain)
	{
		process_block_limit(buf, buf, n, env, gain);
	}

	void clear_buffers()
	{
		mem_x[0] = mem_x[1] = 0.0f;
		mem_y[0] = mem_y[1] = 0.0f;
		phase = 0;
	}
	void set_mem_dc(float v) { mem_x[0] = mem_x[1] = v; }
	void clip_memory(float limit)
	{
		for (float& m : mem_y) {
			if (m > limit) {
				m = limit;
			} else if (m < -limit) {
				m = -limit;
			}
		}
	}
	void kill_denormal()
	{
		dsp::kill_denormal(mem_y[0]);
		dsp::kill_denormal(mem_y[1]);
	}
	bool check_denormal() const { return !(is_denormal(mem_y[0]) || is_denormal(mem_y[1])); }

private:
	// What happens to the recursion's output before it is stored and written.
	struct Plain {
		inline float shape(float y) { return y; }
		inline void write(float& d, float y) { d = y; }
	};
	struct Mix {
		inline float shape(float y) { return y; }
		inline void write(float& d, float y) { d += y; }
	};
	struct Clip {
		float k;
		inline float shape(float y) { return y * (1.0f + y * y * k); }
		inline void write(float& d, float y) { d = y; }
	};
	struct Limit {
		float e;
		float atk;
		float rls;
		float gain;
		inline float shape(float y)
		{
			const float d = std::fabs(gain * y) - e;
			e = e + d * ((d > 0.0f) ? atk : rls);
			if (e > 1.0f) {
				y = y / e;
			}
			return y;
		}
		inline void write(float& d, float y) { d = y; }
	};

	template <class P>
	inline void run(float* dst, const float* src, int32_t n, P& post)
	{
		const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
		float xn = mem_x[phase], xo = mem_x[1 - phase];
		float yn = mem_y[phase], yo = mem_y[1 - phase];
		for (int32_t i = 0; i < n; ++i) {
			const float x = src[i];
			float y = c0 * x + c1 * xn + c2 * xo - (d1 * yn + d2 * yo);
			y = post.shape(y);
			xo = xn;
			xn = x;
			yo = yn;
			yn = y;
			post.write(dst[i], y);
		}
		store(xn, xo, yn, yo, n);
	}

	inline void store(float xn, float xo, float yn, float yo, int32_t n)
	{
		if (n > 0) {
			phase = (n & 1) ? 1 - phase : phase;
			mem_x[phase] = xn;
			mem_x[1 - phase] = xo;
			mem_y[phase] = yn;
			mem_y[1 - phase] = yo;
		}
	}
};

// Second-order filter designed from the s-plane prototype
// (B0 + B1·s + B2·s²)/(A0 + A1·s + A2·s²) normalised to 1 rad/s, mapped by the
// prewarped bilinear transform so that 1 rad/s lands on freq. Construction
// does not design: the filter passes its input until transform_s_to_z.
class BiquadS : public Biquad {
public:
	float B0 = 1.0f;
	float B1 = 2.0f;
	float B2 = 1.0f;
	float A0 = 1.0f;
	float A1 = 2.0f;
	float A2 = 1.0f;
	float sample_freq = 44100.0f;
	float freq = 1000.0f;

	void transform_s_to_z();
	void transform_s_to_z_fast();
	// Prewarped position of the analogue frequency f on the prototype's axis (1 at freq).
	float wrap_freq_blt(float f) const;
	float wrap_freq_blt_fast(float f) const;
};

}  // namespace dsp
