// Helpers shared by the DSP tests: signals, responses and block splitting.
#pragma once

#include "support/BitEqual.h"
#include "support/Signals.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

namespace dsptest {

// Signals and bit equality come from the shared test support.
using testsupport::impulse;
using testsupport::noise;
using testsupport::PI;
using testsupport::same_bits;
using testsupport::sine;

// DFT of a finite response at the relative frequency f (cycles per sample).
inline std::complex<double> dft_at(const std::vector<float>& h, double f)
{
	std::complex<double> acc(0.0, 0.0);
	for (size_t i = 0; i < h.size(); ++i) {
		const double w = -2.0 * PI * f * double(i);
		acc += double(h[i]) * std::complex<double>(std::cos(w), std::sin(w));
	}
	return acc;
}

// Random split of n into blocks of 1 to max_len samples (odd sizes included).
inline std::vector<int32_t> random_split(int32_t n, unsigned seed, int32_t max_len = 37)
{
	std::mt19937 gen(seed);
	std::uniform_int_distribution<int32_t> dist(1, max_len);
	std::vector<int32_t> parts;
	int32_t pos = 0;
	while (pos < n) {
		int32_t len = dist(gen);
		if (pos + len > n) {
			len = n - pos;
		}
		parts.push_back(len);
		pos += len;
	}
	return parts;
}

// Runs fnc(dst, src, len) over the blocks of a split.
template <class F>
std::vector<float> run_split(const std::vector<float>& in, const std::vector<int32_t>& parts, F fnc)
{
	std::vector<float> out(in.size(), 0.0f);
	int32_t pos = 0;
	for (int32_t len : parts) {
		fnc(out.data() + pos, in.data() + pos, len);
		pos += len;
	}
	return out;
}

}  // namespace dsptest
