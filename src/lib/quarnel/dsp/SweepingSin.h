// Test signal: an exponential sine sweep from a start to an end frequency, or a steady
// sine when both are equal, computable in pieces at any offset.
#pragma once

#include <cstdint>

namespace quarnel {
namespace dsp {

class SweepingSin {
public:
	SweepingSin() = default;
	SweepingSin(double sample_freq, double freq_beg, double freq_end);
	virtual ~SweepingSin() = default;

	// Writes the sweep's samples pos .. pos + len - 1, for a sweep that reaches the end
	// frequency after nbr_spl samples. Nothing is written when len <= 0.
	void generate(float* data_ptr, int32_t nbr_spl, int32_t pos, int32_t len) const;
	void generate(float* data_ptr, int32_t nbr_spl) const;

private:
	double _sample_freq = 44100.0;
	double _freq_beg = 20.0;
	double _freq_end = 20000.0;
};

}  // namespace dsp
}  // namespace quarnel
