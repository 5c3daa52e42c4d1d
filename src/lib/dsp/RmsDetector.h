#pragma once

#include "lib/dsp/Denormal.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// x² through the first-order low-pass 1/(1 + s/ωc), ωc = 2π / analysis time,
// taken through the prewarped bilinear transform. The memories are doubles
// for precision over long analysis times.
class RmsDetector {
public:
	RmsDetector() { update_coefs(); }

	float sample_freq = 44100.0f;
	float analysis_time = 0.03f;
	float b;  // feed-forward coefficient
	float a;  // feedback coefficient
	double prev_x2 = 0.0;
	double mean_sq = 0.0;

	void set_sample_freq(float fs)
	{
		sample_freq = fs;
		update_coefs();
	}
	void set_analysis_time(float t)
	{
		analysis_time = t;
		update_coefs();
	}

	// One mean-square step; returns the new mean square.
	inline double process_sample_no_sqrt(float x)
	{
		const double x2 = double(x) * double(x);
		const double y = double(b) * (x2 + prev_x2) - double(a) * mean_sq;
		prev_x2 = x2;
		mean_sq = y;
		return y;
	}

	void process_block(float* dst, const float* src, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			dst[i] = float(std::sqrt(process_sample_no_sqrt(src[i])));
		}
	}
	void process_block_no_sqrt(float* dst, const float* src, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			dst[i] = float(process_sample_no_sqrt(src[i]));
		}
	}
	float analyse_block(const float* src, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			process_sample_no_sqrt(src[i]);
		}
		return float(std::sqrt(mean_sq));
	}
	void constant_block(float x, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			process_sample_no_sqrt(x);
		}
	}
	void clear_buffers()
	{
		prev_x2 = 0.0;
		mean_sq = 0.0;
	}
	bool check_denormal() const { return !is_denormal(float(mean_sq)); }

private:
	void update_coefs();
};

}  // namespace dsp
