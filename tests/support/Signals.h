// Test signals shared by the suites. Each maker is deterministic: the same call gives the same
// bits on every run and build.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

constexpr double PI = 3.141592653589793;

// amp * sin(2 pi rel_freq i), rel_freq = frequency / sample rate.
inline std::vector<float> sine(size_t n, double rel_freq, double amp = 1.0)
{
	std::vector<float> v(n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = float(amp * std::sin(2.0 * PI * rel_freq * double(i)));
	}
	return v;
}

// amp * sin(2 pi f i / fs), computed in that order.
inline std::vector<float> sine_hz(size_t n, double f, double fs, float amp)
{
	std::vector<float> v(n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = amp * float(std::sin(2.0 * PI * f * double(i) / fs));
	}
	return v;
}

// Uniform white noise in [-amp, amp) from std::mt19937.
inline std::vector<float> noise(size_t n, unsigned seed = 1, float amp = 1.0f)
{
	std::mt19937 gen(seed);
	std::uniform_real_distribution<float> dist(-amp, amp);
	std::vector<float> v(n);
	for (float& x : v) {
		x = dist(gen);
	}
	return v;
}

// Uniform white noise in [-amp, amp) from a 32-bit linear congruential generator of our own:
// the same bits whatever the standard library (for stored reference outputs).
inline std::vector<float> lcg_noise(size_t n, uint32_t seed = 1, float amp = 1.0f)
{
	std::vector<float> v(n);
	uint32_t x = seed;
	for (size_t i = 0; i < n; ++i) {
		x = x * 1664525u + 1013904223u;
		v[i] = amp * (float(x >> 8) * (2.0f / 16777216.0f) - 1.0f);
	}
	return v;
}

// 1 at the start, then zeros.
inline std::vector<float> impulse(size_t n, float amp = 1.0f)
{
	std::vector<float> v(n, 0.0f);
	if (n > 0) {
		v[0] = amp;
	}
	return v;
}

}  // namespace testsupport
