#pragma once

namespace dsp {

constexpr double PI = 3.141592653589793;

// Polynomial stand-in for tan(x) used by the fast designs: x·(1 + x²·(1/3 + x²·2/15)).
inline float tan_fast(float x)
{
	const float x2 = x * x;
	return x * (1.0f + x2 * (0.33333334f + x2 * 0.13333334f));
}

}  // namespace dsp
