#pragma once

#include "lib/dsp/Denormal.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// Peak follower on |x| with separate attack and release coefficients. The
// owner (or a derived class) writes the coefficients directly.
class EnvFollowerBase {
public:
	float envelope = 0.0f;
	float attack_coef = 0.125f;  // share of the distance covered per sample while |x| is above
	float release_coef = 0.125f;  // the same while |x| is at or below the envelope

	// One follower step on sample x; returns the new envelope.
	static inline float step(float env, float atk, float rls, float x)
	{
		const float d = std::fabs(x) - env;
		const float c = (d > 0.0f) ? atk : rls;
		return env + c * d;
	}

	void process_block(float* dst, const float* src, int32_t n)
	{
		float env = envelope;
		for (int32_t i = 0; i < n; ++i) {
			env = step(env, attack_coef, release_coef, src[i]);
			dst[i] = env;
		}
		envelope = env;
		clear_denormal();
	}

	float analyse_block(const float* src, int32_t n)
	{
		float env = envelope;
		for (int32_t i = 0; i < n; ++i) {
			env = step(env, attack_coef, release_coef, src[i]);
		}
		envelope = env;
		clear_denormal();
		return envelope;
	}

	// Advances as if n samples of value x had been processed, in closed form.
	void skip_constant_block(float x, int32_t n)
	{
		const float d = std::fabs(x) - envelope;
		const float c = (d > 0.0f) ? attack_coef : release_coef;
		envelope += d * (1.0f - std::exp(float(n) * std::log(1.0f - c)));
		clear_denormal();
	}

	void clear_buffers() { envelope = 0.0f; }
	void clear_denormal() { kill_denormal(envelope); }
	bool check_denormal() const { return !is_denormal(envelope); }
};

// The peak follower with its coefficients set from attack and release times.
class EnvFollowerPeakAR : public EnvFollowerBase {
public:
	EnvFollowerPeakAR() { update_param(); }
	virtual ~EnvFollowerPeakAR() = default;

	float sample_freq = 44100.0f;
	float attack_time = 0.001f;
	float release_time = 0.03f;

	void set_sample_freq(float fs)
	{
		sample_freq = fs;
		update_param();
	}
	void set_attack_time(float t)
	{
		attack_time = t;
		update_param();
	}
	void set_release_time(float t)
	{
		release_time = t;
		update_param();
	}
	void update_param()
	{
		attack_coef = 1.0f - std::exp(-1.0f / (attack_time * sample_freq));
		release_coef = 1.0f - std::exp(-1.0f / (release_time * sample_freq));
	}
};

}  // namespace dsp
