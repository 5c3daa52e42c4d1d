#pragma once

#include "effect/disto/DistoDspInterface.h"
#include "lib/basic/fnc.h"

#include <cmath>

// "NoizE": folds the driven signal back and forth between -1 and 1 (a
// triangle of period 4); identity on [-1, 1].
class DistoDspCircleWshp final : public DistoDspInterface {
public:
	void do_set_sample_freq(float) override {}
	void do_process_block(float* dst, const float* src, long n) override
	{
		for (long i = 0; i < n; ++i) {
			dst[i] = do_process_sample(src[i]);
		}
	}
	void do_process_block(float* buf, long n) override { do_process_block(buf, buf, n); }
	float do_process_sample(float x) override { return fold((x + _bias) * _pre_gain); }
	float do_process_sample_tube(float x) override { return fold(x); }
	void do_clear_buffers() override {}
	void do_set_pre_gain(float g) override { _pre_gain = g; }
	void do_set_bias(float b) override { _bias = b; }
	bool do_has_bias() const override { return true; }

	static inline float fold(float v)
	{
		float u0 = std::fabs(v + 1.0f);
		// Beyond the exact range of the integer floor the fold is meaningless
		// anyway; reduce such inputs (and inf/NaN) into range first.
		if (!(u0 < 1073741824.0f)) {
			u0 = std::isnan(u0) ? 1.0f : std::fmod(u0, 4.0f);
			if (std::isnan(u0)) {
				u0 = 1.0f;
			}
		}
		const int k = basic::floor_int(u0);
		const float u = (u0 - static_cast<float>(k)) + static_cast<float>(k & 3);
		return (u <= 2.0f) ? u - 1.0f : (4.0f - u) - 1.0f;
	}

private:
	float _bias = 0.0f;
	float _pre_gain = 1.0f;
};
