#pragma once

#include "lib/dsp/RmsDetector.h"

#include <cmath>
#include <cstdint>

namespace dsp {

// Limiter without look-ahead or gain memory: each sample is scaled by
// level / RMS whenever the running mean square is above the threshold.
class LimiterRms1p {
public:
	LimiterRms1p() = default;
	virtual ~LimiterRms1p() = default;

	RmsDetector detector;
	float level = 1.0f;  // the RMS the output is pulled down to
	float threshold = 1.0f;  // limit on the mean square; owners keep it at level²

	void set_sample_freq(float fs) { detector.set_sample_freq(fs); }
	void set_analysis_time(float t) { detector.set_analysis_time(t); }
	void clear_buffers() { detector.clear_buffers(); }
	bool check_denormal() const { return detector.check_denormal(); }

	void process_block(float* dst, const float* src, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			const float x = src[i];
			const double y = detector.process_sample_no_sqrt(x);
			if (y > double(threshold)) {
				dst[i] = x * float(double(level) / std::sqrt(y));
			} else {
				dst[i] = x;
			}
		}
	}

	// The first input feeds the detector; its gain scales both channels.
	void process_block_stereo(float* dst_1, float* dst_2, const float* src_1, const float* src_2, int32_t n)
	{
		for (int32_t i = 0; i < n; ++i) {
			const float x1 = src_1[i];
			const float x2 = src_2[i];
			const double y = detector.process_sample_no_sqrt(x1);
			if (y > double(threshold)) {
				const float g = float(double(level) / std::sqrt(y));
				dst_1[i] = x1 * g;
				dst_2[i] = x2 * g;
			} else {
				dst_1[i] = x1;
				dst_2[i] = x2;
			}
		}
	}
};

}  // namespace dsp
