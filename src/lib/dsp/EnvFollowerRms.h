#pragma once

#include "lib/dsp/Denormal.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// Mean-square follower on x² with attack, hold and release: after a rise the
// envelope stays put for the hold length before the release starts, and
// each new rise restarts the hold.
class EnvFollowerRms {
public:
	EnvFollowerRms();

	float sample_freq = 44100.0f;
	float attack_time = 0.005f;
	float hold_time = 0.02f;
	float release_time = 0.25f;
	float envelope = 0.0f;  // the square of the output level
	float attack_coef;
	float release_coef;
	int32_t hold_len;
	int32_t hold_cnt;

	void set_sample_freq(float fs);
	void set_attack_time(float t);
	void set_hold_time(float t);
	void set_release_time(float t);
	void update_param();

	void process_block(float* dst, const float* src, int32_t n);
	void process_block_no_sqrt(float* dst, const float* src, int32_t n);
	float analyse_block(const float* src, int32_t n);
	float analyse_block_no_sqrt(const float* src, int32_t n);
	void constant_block(float x, int32_t n);

	void clear_buffers()
	{
		envelope = 0.0f;
		hold_cnt = hold_len;
	}
	void clear_denormal() { kill_denormal(envelope); }
	bool check_denormal() const { return !is_denormal(envelope); }

	static inline float step(float env, float x, float atk, float rls, int32_t hold_len_, int32_t& hold)
	{
		const float e = x * x - env;
		if (e > 0.0f) {
			env += e * atk;
			hold = hold_len_;
		} else if (hold <= 0) {
			env += e * rls;
		} else {
			--hold;
		}
		return env;
	}

private:
	static float compute_coef(float t, float fs);
};

}  // namespace dsp
