#pragma once

#include <cstdint>

namespace dsp {

// One exponential segment from a start value to a target in a known number
// of samples. The output is base + offset; the offset shrinks by the
// coefficient every sample. The base lies a tolerance beyond the target, so
// the output reaches the target exactly when the offset has fallen to the
// tolerance.
class EnvRCSection {
public:
	static constexpr int32_t NEVER = 2147483647;

	EnvRCSection();

	float offset = 1.0f;
	float tolerance = 1.0f / 256;
	float target = 0.0f;
	float coef = 255.0f / 256;
	float base = 0.0f;
	int32_t remaining;  // samples left before the target is reached; NEVER for never

	// Restarts from the current output toward target; returns the sample count.
	long setup(float target_, float coef_, float tol);
	void setup(float target_, float coef_, float tol, long count);
	void set_val(float v);
	void setup_and_set_val(float target_, float coef_, float tol, float v);

	void process_block(float* dst, int32_t n);
	void process_block_mul(float* buf, int32_t n);
	void skip_block(int32_t n);

	float get_val() const { return offset + base; }

private:
	void aim(float v);
	void compute_count();

	template <bool MUL>
	void render(float* buf, int32_t n);
};

}  // namespace dsp
