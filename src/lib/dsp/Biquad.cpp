#include "lib/dsp/Biquad.h"

#include "lib/dsp/FilterDesign.h"

namespace dsp {

// The recursion runs in pairs of samples starting at phase 0; the first
// sample of each pair gets the anti-denormal offset on its input term. A
// sample run to bring the phase to 0 and a trailing odd sample get none.
void Biquad::process_block_nd(float* dst, const float* src, int32_t n)
{
	if (n <= 0) {
		return;
	}
	int32_t i = 0;
	if (phase == 1) {
		dst[0] = process_sample(src[0]);
		i = 1;
	}
	const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
	// Phase is 0 here: slot 0 holds the most recent values.
	float xn = mem_x[0], xo = mem_x[1];
	float yn = mem_y[0], yo = mem_y[1];
	for (; i + 1 < n; i += 2) {
		const float x0 = src[i];
		const float y0 = c0 * x0 + ANTI_DENORMAL + c1 * xn + c2 * xo - (d1 * yn + d2 * yo);
		const float x1 = src[i + 1];
		const float y1 = c0 * x1 + c1 * x0 + c2 * xn - (d1 * y0 + d2 * yn);
		dst[i] = y0;
		dst[i + 1] = y1;
		xo = x0;
		xn = x1;
		yo = y0;
		yn = y1;
	}
	mem_x[0] = xn;
	mem_x[1] = xo;
	mem_y[0] = yn;
	mem_y[1] = yo;
	if (i < n) {
		dst[i] = process_sample(src[i]);
	}
}

void BiquadS::transform_s_to_z()
{
	const double k = 1.0 / std::tan(double(freq) * PI / double(sample_freq));
	const double k2 = k * k;
	const double d = double(A0) + double(A1) * k + double(A2) * k2;
	b0 = float((double(B0) + double(B1) * k + double(B2) * k2) / d);
	b1 = float(2.0 * (double(B0) - double(B2) * k2) / d);
	b2 = float((double(B0) - double(B1) * k + double(B2) * k2) / d);
	a0 = 1.0f;
	a1 = float(2.0 * (double(A0) - double(A2) * k2) / d);
	a2 = float((double(A0) - double(A1) * k + double(A2) * k2) / d);
}

void BiquadS::transform_s_to_z_fast()
{
	const float k = 1.0f / tan_fast(float(double(freq) * PI / double(sample_freq)));
	const float k2 = k * k;
	const float d = A0 + A1 * k + A2 * k2;
	b0 = (B0 + B1 * k + B2 * k2) / d;
	b1 = 2.0f * (B0 - B2 * k2) / d;
	b2 = (B0 - B1 * k + B2 * k2) / d;
	a0 = 1.0f;
	a1 = 2.0f * (A0 - A2 * k2) / d;
	a2 = (A0 - A1 * k + A2 * k2) / d;
}

float BiquadS::wrap_freq_blt(float f) const
{
	const float w = float(PI / double(sample_freq));
	return std::tan(w * f) / std::tan(w * freq);
}

float BiquadS::wrap_freq_blt_fast(float f) const
{
	const float w = float(PI / double(sample_freq));
	return tan_fast(w * f) / tan_fast(w * freq);
}

}  // namespace dsp
