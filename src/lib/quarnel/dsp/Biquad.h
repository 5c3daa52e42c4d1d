// A plain second-order recursive filter (direct form I) whose two-sample histories
// alternate between their slots instead of moving. The owner writes the coefficients
// directly; a0 stands for the implied 1 and is never read.
//
// Not dsp::Biquad (the designed filter of the DSP building blocks): this one sums the
// two older feed-forward terms first, so the two round differently.
#pragma once

#include <cstdint>

namespace quarnel {
namespace dsp {

class Biquad {
public:
	Biquad() = default;

	void clear_buffers();
	// dst_ptr may equal src_ptr.
	void process_block(float* dst_ptr, const float* src_ptr, int32_t nbr_spl);

	float _b[3] = {1, 0, 0};
	float _a[3] = {1, 0, 0};
	float _mem_x[2] = {0, 0};
	float _mem_y[2] = {0, 0};
	int _hist_pos = 0;  // slot of the newest values

private:
	inline float process_sample(float x);
};

}  // namespace dsp
}  // namespace quarnel
